#include "run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>

#include "command_line.h"
#include "crystal.h"
#include "list_file.h"
#include "list_stop.h"
#include "reflection_lines.h"

#ifndef TAMRIX_LIST_VERSION
#define TAMRIX_LIST_VERSION "unknown"
#endif

namespace tamrix_list {

namespace {

double sin_half(double tth) { return std::sin(tth / 2.0 * std::numbers::pi / 180.0); }

std::string angstroms(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.5f A", value);
  return text;
}

// Every reflection that some emission line can put in the range: the shortest wavelength
// reaches the smallest d at the range's end, the longest the largest d at its start.
std::vector<hkl_reflection> candidate_reflections(const crystal& structure,
                                                  const list_options& options) {
  double shortest = std::numeric_limits<double>::infinity();
  double longest = 0.0;
  for (const emission_line& line : options.radiation) {
    shortest = std::min(shortest, line.wavelength);
    longest = std::max(longest, line.wavelength);
  }
  const double d_min = shortest / (2.0 * sin_half(options.tth_max));
  const double d_max = options.tth_min > 0.0 ? longest / (2.0 * sin_half(options.tth_min))
                                             : std::numeric_limits<double>::infinity();
  std::vector<hkl_reflection> reflections =
      structure.reflections(d_min, d_max, scattering_of(options));
  if (reflections.empty() &&
      structure.reflections(d_min, std::numeric_limits<double>::infinity()).empty())
    stop_listing(exit_status::nothing_to_list,
                 options.cif_path +
                     ": the wavelength is too long for the range: no reflection "
                     "has a spacing of lambda / (2 sin(theta_max)) = " +
                     angstroms(d_min) + " or more");
  return reflections;
}

void check_something_in_range(const std::vector<list_line>& lines, const list_options& options) {
  if (!lines.empty()) return;
  char range[80];
  std::snprintf(range, sizeof range, "%g to %g", options.tth_min, options.tth_max);
  stop_listing(exit_status::nothing_to_list,
               options.cif_path + ": no reflection in the range " + range + " degrees 2theta");
}

// True when `a` and `b` name one existing file (after following links), however written.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void write_list(const std::string& text, const list_options& options, std::ostream& out) {
  if (options.output_path.empty() || options.output_path == "-") {
    out << text << std::flush;
    if (!out) stop_listing(exit_status::file_failure, "cannot write the list to standard output");
    return;
  }
  // Writing the list would truncate the structure it was computed from.
  if (same_file(options.output_path, options.cif_path)) {
    stop_listing(exit_status::file_failure,
                 options.output_path + ": is the CIF file read; the list is not written over it");
  }
  std::ofstream file(options.output_path, std::ios::binary | std::ios::trunc);
  if (!file)
    stop_listing(exit_status::file_failure,
                 options.output_path + ": cannot create the list (" + std::strerror(errno) + ")");
  file << text;
  file.close();
  if (!file)
    stop_listing(exit_status::file_failure, options.output_path + ": cannot write the list");
}

void list_reflections(const list_options& options, std::ostream& out, std::ostream& err) {
  const crystal structure = crystal::from_cif_file(options.cif_path, {options.block});
  for (const std::string& warning : structure.summary().warnings)
    err << "tamrix-list: warning: " << warning << '\n';
  const std::vector<list_line> lines =
      lines_in_range(candidate_reflections(structure, options), options);
  check_something_in_range(lines, options);
  const tamrix_selection selection = select_for_tamrix(lines, options.all);
  write_list(list_file_text(structure.summary(), options, selection), options, out);
  const std::string warning = selection_warning(selection, options.all);
  if (!warning.empty())
    err << "tamrix-list: warning: " << options.cif_path << ": " << warning << '\n';
}

}  // namespace

int run_tamrix_list(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  try {
    const list_options options = parse_command_line(args);
    if (options.help) {
      out << usage_text();
      return 0;
    }
    if (options.version) {
      out << "tamrix-list " TAMRIX_LIST_VERSION "\n";
      return 0;
    }
    list_reflections(options, out, err);
    return 0;
  } catch (const list_stop& stop) {
    err << "tamrix-list: " << stop.what() << '\n';
    if (stop.status() == exit_status::bad_usage) err << "Try 'tamrix-list --help'.\n";
    return static_cast<int>(stop.status());
  }
}

}  // namespace tamrix_list
