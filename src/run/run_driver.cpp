#include "run/run_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>

#include "base/file_status.h"
#include "base/run_stop.h"
#include "base/system_io.h"
#include "base/terminal.h"
#include "base/unique_fd.h"
#include "compute/grid.h"
#include "files/run_files.h"
#include "input/background_points.h"
#include "input/reflection_list.h"
#include "output/block_writer.h"
#include "output/free_space.h"
#include "output/leftover_files.h"
#include "output/output_guard.h"
#include "output/output_locks.h"
#include "output/plot_list.h"
#include "output/report.h"
#include "output/viewer.h"
#include "records/fixed_text.h"
#include "records/run_settings.h"
#include "run/banner.h"
#include "run/command_line.h"
#include "run/file_naming.h"
#include "run/narrow_peaks.h"
#include "run/usage.h"
#include "text/console.h"
#include "text/line_reader.h"
#include "text/printable.h"
#include "text/record.h"
#include "text/shortest_number.h"
#include "text/stop_lines.h"
#include "text/warnings.h"

namespace tamrix {

namespace {

// Everything a run holds, in one place, so that every path can close it. Its tables are large
// (over 100 KiB), so it lives on the heap: a run short of memory then stops with a message,
// where a stack too large to grow would end it by a fault.
struct run_state {
  output_locks locks;  // the directories written into, held to the end, let go last
  run_settings settings;
  reflection_table table;
  background_point_table points;
  run_files files;
  warnings notices;  // what the inputs hold that the run does not use
};

unique_fd open_input(const run_settings& settings) {
  const std::string name(trimmed(settings.input_name));
  unique_fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) stop_on_file_error("open", name, errno);
  return fd;
}

void report_no_reflection(const run_settings& settings, console& con) {
  con.write_record(list_line({" "}));
  con.write_record(
      list_line({" No reflexions founded in the ", trimmed(settings.input_name), " file !!"}));
}

// "tamrix: LIST:LINE: MESSAGE", without the line when none is to blame.
std::string stop_diagnostic(const run_settings& settings, std::int64_t line,
                            std::string_view message) {
  std::string out = "tamrix: " + printable(trimmed(settings.input_name), false);
  if (line > 0) out += ":" + std::to_string(line);
  out += ": ";
  out += message;
  return out;
}

void add_piece(std::string& diagnostic, const std::string& piece) {
  if (!diagnostic.empty()) diagnostic += '\n';
  diagnostic += piece;
}

// The checks made before anything is computed; each failed one writes its message, and one
// block of stop lines follows them all, with the same reasons on standard error. A reversed
// range is the one reason given about the grid: the step is checked only over a true range.
void check_run(const run_settings& settings, bool run_ok, console& con) {
  std::string diagnostic;
  if (!run_ok) add_piece(diagnostic, stop_diagnostic(settings, 0, "holds no reflection line"));
  if (settings.tth_min > settings.tth_max) {
    con.write_record(list_line({""}));
    con.write_record(list_line({"  !! 2theta_min > 2theta_max !!"}));
    add_piece(
        diagnostic,
        stop_diagnostic(settings, std::max(settings.tth_min_line, settings.tth_max_line),
                        "2theta_min (" + shortest_number(settings.tth_min) +
                            ") is above 2theta_max (" + shortest_number(settings.tth_max) + ")"));
    run_ok = false;
  } else if (!(settings.step > 0.0f)) {
    // A step of zero, below zero or not a number gives no grid: the console's stop lines
    // follow with nothing of their own before them, and standard error says why.
    add_piece(diagnostic,
              stop_diagnostic(settings, settings.step_line,
                              "the step must be above 0, found " + shortest_number(settings.step)));
    run_ok = false;
  } else if (!npts_fits(settings.tth_min, settings.tth_max, settings.step)) {
    // A count of 2^31 points or more cannot be held in the point counter.
    con.write_record(list_line({"  !! too many grid points !!"}));
    add_piece(diagnostic, stop_diagnostic(settings, 0,
                                          "too many grid points (2^31 or more) from 2theta " +
                                              shortest_number(settings.tth_min) + " to " +
                                              shortest_number(settings.tth_max) + " by " +
                                              shortest_number(settings.step)));
    run_ok = false;
  }
  if (!run_ok) stop_with_stop_lines(con, diagnostic);
}

// Above fifty reflections the per-reflection files are written only on request: say what was
// left out and how to ask for it.
void warn_of_unwritten_per_reflection_files(const run_settings& settings,
                                            const reflection_table& table, warnings& notices) {
  if (table.n_refl <= 1 || writes_per_reflection_files(settings, table)) return;
  const std::string n = std::to_string(table.n_refl);
  notices.add(trimmed(settings.input_name), 0,
              "the " + n + " per-reflection files of its " + n +
                  " reflections are not written; a line \"COMPONENTS = ALL\" in the list asks "
                  "for them");
}

// Standard output is itself an output file (a name linked to /dev/stdout): the console then
// follows the file's bytes, as it always has, instead of going before them.
bool console_is_an_output(int out_fd, const run_files& files) {
  struct stat st {};
  if (::fstat(out_fd, &st) != 0) return false;
  const file_identity console = identity_from(st);
  const auto same = [&](const output_file& file) { return file.identity() == console; };
  return same(files.pattern) || same(files.background_curve) || same(files.plot_list) ||
         std::any_of(files.per_reflection.begin(), files.per_reflection.end(), same);
}

// An output file that is a terminal (a name linked to /dev/stdout or /dev/tty at a terminal)
// receives its lines during the grid, where they would mix with the progress line.
bool an_output_is_a_terminal(const run_files& files) {
  const auto terminal = [](const output_file& file) {
    return file.is_character_device() && file.descriptor() >= 0 && is_terminal(file.descriptor());
  };
  return terminal(files.pattern) || terminal(files.background_curve) ||
         std::any_of(files.per_reflection.begin(), files.per_reflection.end(), terminal);
}

// The plot list goes last: it takes its place only once every file it names is in place. The
// old contents of the replaced files are freed once all are in place, two at a time.
void close_run_files(run_state& state) {
  replacements replaced;
  state.files.pattern.close(&replaced);
  for (output_file& file : state.files.per_reflection) file.close(&replaced);
  state.files.background_curve.close(&replaced);
  state.files.plot_list.close(&replaced);
  replaced.put_in_place();
  replaced.free_old_contents();
}

// The warnings follow the console lines written before them, on a line of their own.
void write_warnings(warnings& notices, console& con, int err_fd) {
  if (notices.empty()) return;
  con.end_line();
  con.flush();
  notices.flush(err_fd);
}

void run_sequence(std::span<const std::string> words, run_state& state, console& con,
                  const run_io& io) {
  run_settings& settings = state.settings;
  settings.nprof = nprof_pseudo_voigt;
  const command_line cmd = lecture_ligne_de_commande(words, settings);
  write_banner(con);
  choix_des_fichiers(cmd, settings, con);

  const std::string outputs[] = {std::string(background_curve_name),
                                 std::string(trimmed(settings.output_name))};
  state.locks.take(outputs, con, io.err_fd);
  output_guard guard(con);
  unique_fd input_fd = open_input(settings);
  guard.add_input(identity_of_fd(input_fd.get(), trimmed(settings.input_name)));
  state.files.background_curve.open(background_curve_name);
  guard.add_output(state.files.background_curve);
  state.files.pattern.open(trimmed(settings.output_name));
  guard.add_output(state.files.pattern);

  line_reader input(input_fd.get());
  lecture_fichier_reflexions(input, trimmed(settings.input_name), settings, state.table, con,
                             state.notices);
  const bool run_ok = state.table.n_refl > 0;
  if (!run_ok) report_no_reflection(settings, con);
  con.write_record(list_line(" back_type : ", settings.back_type));
  if (settings.back_type == back_type_points) {
    guard.add_input(identity_of_path(settings.back_file_path));
    lecture_fichier_background(settings.back_file_path, state.points, state.notices);
  }
  if (state.table.n_refl > 1) ecriture_liste_trace(settings, state.table, state.files, guard);
  check_run(settings, run_ok, con);
  warn_of_unwritten_per_reflection_files(settings, state.table, state.notices);
  warn_of_leftover_per_reflection_files(
      trimmed(settings.output_name), static_cast<std::int32_t>(state.files.per_reflection.size()),
      state.notices);
  warn_of_narrow_peaks(trimmed(settings.input_name), settings, state.table, state.notices);

  settings.npts = calcul_npts(settings.tth_min, settings.tth_max, settings.step);
  ecriture_entetes(settings, state.table, state.files, con);
  const std::uint64_t output_bytes = check_free_space(settings.npts, state.files);
  reserve_free_space(settings.npts, state.files);
  // The banner and the report stay on screen while the grid is computed, and after an interrupt;
  // the report's last line is ended, so that nothing on standard error joins it. The warnings
  // go before it too; a console that is itself an output file is not flushed early.
  con.end_line();
  if (!console_is_an_output(io.out_fd, state.files)) {
    write_warnings(state.notices, con, io.err_fd);
    con.flush();
  }
  state.notices.flush(io.err_fd);
  if (const std::string note = large_output_note(output_bytes); !note.empty()) {
    static_cast<void>(write_all(io.err_fd, note + "\n"));
  }
  const bool show_progress = io.error_is_terminal && !an_output_is_a_terminal(state.files);
  calcul_diagramme(settings, state.table, state.points, state.files,
                   show_progress ? io.err_fd : no_progress_line);
  message_final(settings, con);

  input_fd.reset();
  close_run_files(state);
  lancement_visualiseur(settings, con, io.err_fd);
}

void write_diagnostic(const std::string& diagnostic, console& con, int err_fd) {
  if (diagnostic.empty()) return;
  // The open console line is ended first, so the two never share a screen line.
  con.end_line();
  con.flush();
  static_cast<void>(write_all(err_fd, diagnostic + "\n"));
}

// After a failure to write, every output file is left as it was: the files this run created
// go, so that no later run takes them for the files of an earlier one.
void remove_created_files(run_files& files) noexcept {
  files.pattern.remove_if_created();
  for (output_file& file : files.per_reflection) file.remove_if_created();
  files.background_curve.remove_if_created();
  files.plot_list.remove_if_created();
}

// After a stop: files that received records keep them by the close rule; after a failure to
// write, every output file is left as it was, since a half-written pattern helps nobody.
int finish_after_stop(run_state& state, const run_stop& stop, console& con, int err_fd) {
  write_warnings(state.notices, con, err_fd);
  write_diagnostic(stop.diagnostic, con, err_fd);
  if (stop.status == exit_file_error) {
    remove_created_files(state.files);
    return stop.status;
  }
  try {
    close_run_files(state);
  } catch (const run_stop& close_failure) {
    write_diagnostic(close_failure.diagnostic, con, err_fd);
    remove_created_files(state.files);
    return close_failure.status;
  }
  return stop.status;
}

}  // namespace

int run_tamrix(std::span<const std::string> words, const run_io& io) {
  if (const std::string text = informational_text(words); !text.empty()) {
    static_cast<void>(write_all(io.out_fd, text));
    return exit_ok;
  }
  console con(io.out_fd, io.in_fd,
              console_terminals{io.input_is_terminal, io.output_is_terminal, io.same_terminal});
  std::unique_ptr<run_state> state;
  int status = exit_ok;
  try {
    state = std::make_unique<run_state>();
    run_sequence(words, *state, con, io);
  } catch (const run_stop& stop) {
    // Only run_sequence stops a run, so the state exists.
    status = finish_after_stop(*state, stop, con, io.err_fd);
  } catch (const std::bad_alloc&) {
    // Like a failure to write: every output file is left as it was.
    status = exit_out_of_memory;
    if (state) remove_created_files(state->files);
    con.end_line();
    con.flush();
    static_cast<void>(write_all(io.err_fd, "tamrix: out of memory\n"));
  }
  // Files not closed by now (after a failure to write) are discarded when `state` goes.
  con.end_line();
  con.flush();
  return status;
}

}  // namespace tamrix
