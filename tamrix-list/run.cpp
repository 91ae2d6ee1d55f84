/*
 * Drives a run from arguments to exit status: the options are parsed, the CIF file is read into a
 * structure, its reflections become lines, and the selected lines are formatted and written. Steps
 * that cannot go on throw, and the outer function turns the exceptions it handles into a message
 * and a status. The progress line shares the error stream with warnings and messages, so it has to
 * be erased before any of them is printed.
 */
#include "run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <numbers>
#include <string_view>

#include "base/run_stop.h"
#include "cell_shape.h"
#include "cif_file.h"
#include "command_line.h"
#include "crystal.h"
#include "list_file.h"
#include "list_output.h"
#include "list_stop.h"
#include "progress.h"
#include "reflection_lines.h"

#ifndef TAMRIX_LIST_VERSION
// Must be a string literal, since the version message joins it to its neighbours at compile time.
#define TAMRIX_LIST_VERSION "unknown"
#endif

namespace tamrix_list {

namespace {

// Takes 2theta in degrees and returns sin(theta): 60 gives 0.5.
double sin_half(double tth) { return std::sin(tth / 2.0 * std::numbers::pi / 180.0); }

std::string angstroms(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.5f A", value);
  return text;
}

// The reflections of the sphere d >= d_min are counted from the cell's volume before any is
// computed: a = 100 angstroms in P1 holds 8 million, which would take a minute and a gigabyte.
void check_reflection_count(const crystal_summary& summary, double d_min,
                            const list_options& options) {
  // An estimate, hence "about" in the message. A count equal to the limit still passes.
  const double count = reflections_in_sphere(summary.cell, d_min);
  if (count <= options.max_reflections) return;
  stop_listing(exit_status::nothing_to_list,
               options.cif_path + ": about " + count_text(count) +
                   " reflections lie in the sphere d >= " + angstroms(d_min) +
                   ", more than the limit of " + count_text(options.max_reflections) +
                   " (a smaller range, or --max-reflections " + count_text(count) +
                   ", lists them)");
}

// Every reflection that some emission line can put in the range: the shortest wavelength
// reaches the smallest d at the range's end, the longest the largest d at its start.
std::vector<hkl_reflection> candidate_reflections(const crystal& structure,
                                                  const list_options& options,
                                                  progress_line& progress) {
  double shortest = std::numeric_limits<double>::infinity();
  double longest = 0.0;
  for (const emission_line& line : options.radiation) {
    shortest = std::min(shortest, line.wavelength);
    longest = std::max(longest, line.wavelength);
  }
  // Bragg's law solved for d: a wavelength of 1.54 and a range ending at 60 degrees give 1.54 / (2
  // x 0.5) = 1.54 angstroms.
  const double d_min = shortest / (2.0 * sin_half(options.tth_max));
  // A range starting at 0 has no largest spacing, and the formula would divide by zero.
  const double d_max = options.tth_min > 0.0 ? longest / (2.0 * sin_half(options.tth_min))
                                             : std::numeric_limits<double>::infinity();
  // Has to come before the reflections are computed, as it exists to avoid that cost.
  check_reflection_count(structure.summary(), d_min, options);
  std::vector<hkl_reflection> reflections =
      structure.reflections(d_min, d_max, scattering_of(options), [&](double fraction_done) {
        progress.report_search(fraction_done);
      });
  // An empty result has two causes. The second search drops the upper limit on d: if it too finds
  // nothing, the wavelength is to blame and the run stops here. Otherwise the empty list is
  // returned, and check_something_in_range later reports that the range holds nothing.
  if (reflections.empty() &&
      structure.reflections(d_min, std::numeric_limits<double>::infinity()).empty())
    stop_listing(exit_status::nothing_to_list,
                 options.cif_path +
                     ": the wavelength is too long for the range: no reflection "
                     "has a spacing of lambda / (2 sin(theta_max)) = " +
                     angstroms(d_min) + " or more");
  // With several emission lines the window covers them all together, so a reflection in it may
  // still miss the range for one of them; lines_in_range tests each pair again.
  return reflections;
}

// The list can be empty although there were candidates, because lines_in_range also drops
// reflections with a negligible |F|^2.
void check_something_in_range(const std::vector<list_line>& lines, const list_options& options) {
  if (!lines.empty()) return;
  char range[80];
  std::snprintf(range, sizeof range, "%g to %g", options.tth_min, options.tth_max);
  stop_listing(exit_status::nothing_to_list,
               options.cif_path + ": no reflection in the range " + range + " degrees 2theta");
}

// An empty string means there is nothing to warn about, so callers can pass a result on without a
// test.
void warn(std::ostream& err, const std::string& warning) {
  if (!warning.empty()) err << "tamrix-list: warning: " << warning << '\n';
}

// A legacy list holds the 50 strongest lines (or, with --all, every line but tamrix reads
// 50); an extended list every line.
tamrix_selection lines_to_write(std::vector<list_line> lines, const list_options& options,
                                std::string& warning) {
  // Only the legacy branch ranks lines by intensity. `warning` is handed back rather than printed,
  // because the progress line may still be on the screen.
  if (options.legacy) {
    tamrix_selection selection = select_for_tamrix(std::move(lines), options.all);
    warning = selection_warning(selection, options.all);
    return selection;
  }
  tamrix_selection selection;
  // The size is read before the lines are moved away. The other counts keep their zero defaults,
  // since nothing is left out here.
  selection.in_range = lines.size();
  selection.lines = std::move(lines);
  warning = extended_list_warning(selection.lines.size());
  return selection;
}

// The order of steps matters for the error stream: the structure's warnings go out before the
// progress line exists, and the warning about the selection waits until the list is written and
// the line erased.
void list_reflections(const list_options& options, const run_streams& streams) {
  const cif_file cif = read_cif_file(options.cif_path);
  const crystal structure = crystal::from_cif_text(cif.text, options.cif_path, {options.block});
  for (const std::string& warning : structure.summary().warnings) warn(streams.err, warning);
  // If a later step throws, unwinding destroys this object, which erases the line before the
  // handler in run_tamrix_list prints its message.
  progress_line progress(streams.err, streams.err_is_terminal);
  const std::vector<hkl_reflection> reflections =
      candidate_reflections(structure, options, progress);
  progress.show("computing the lines of " + std::to_string(reflections.size()) + " reflections");
  std::vector<list_line> lines = lines_in_range(reflections, options);
  check_something_in_range(lines, options);
  std::string warning;
  const tamrix_selection selection = lines_to_write(std::move(lines), options, warning);
  progress.show("writing the list");
  // The whole list is built in memory first, so a failure while formatting comes before any output
  // is written.
  const std::string text = list_file_text(structure.summary(), options, selection);
  // The list may go to the terminal the line is on.
  if (options.output_path.empty() || options.output_path == "-") progress.erase();
  write_list(text, options.output_path, options.cif_path, cif.identity, streams.out);
  // Does nothing if the line was already erased above; needed when the list went to a file and the
  // line is still shown.
  progress.erase();
  if (!warning.empty()) warn(streams.err, options.cif_path + ": " + warning);
}

// The shared file plumbing stops with messages in tamrix's name.
std::string in_our_name(const std::string& diagnostic) {
  // "tamrix: cannot read x" becomes "cannot read x", to which the caller adds this program's own
  // prefix. Text without the prefix passes unchanged.
  constexpr std::string_view theirs = "tamrix: ";
  if (diagnostic.starts_with(theirs)) return diagnostic.substr(theirs.size());
  return diagnostic;
}

}  // namespace

// Passes false for the terminal flag, so no progress line is ever shown through this overload.
int run_tamrix_list(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return run_tamrix_list(args, run_streams{out, err, false});
}

// Stops of both kinds and a lack of memory become a message and a nonzero-purpose status taken
// from the stop itself or from exit_status; other exceptions pass through to the caller.
int run_tamrix_list(std::span<const std::string> args, const run_streams& streams) {
  std::ostream& out = streams.out;
  std::ostream& err = streams.err;
  try {
    const list_options options = parse_command_line(args);
    // Help and version return before any file is touched, and help wins when both are asked for.
    if (options.help) {
      out << usage_text();
      return 0;
    }
    if (options.version) {
      out << "tamrix-list " TAMRIX_LIST_VERSION "\n";
      return 0;
    }
    list_reflections(options, streams);
    return 0;
  } catch (const list_stop& stop) {
    err << "tamrix-list: " << stop.what() << '\n';
    // Only mistakes in the arguments get the pointer to --help; it would not help with a faulty
    // structure or an empty range.
    if (stop.status() == exit_status::bad_usage) err << "Try 'tamrix-list --help'.\n";
    return static_cast<int>(stop.status());
  } catch (const tamrix::run_stop& stop) {
    err << "tamrix-list: " << in_our_name(stop.diagnostic) << '\n';
    return stop.status;
  } catch (const std::bad_alloc&) {
    err << "tamrix-list: out of memory: the structure or the range needs more memory than the "
           "system gives (a smaller range, or a lower --max-reflections, stops sooner)\n";
    return static_cast<int>(exit_status::out_of_memory);
  }
}

}  // namespace tamrix_list
