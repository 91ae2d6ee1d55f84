// curvista: draws the powder diffraction patterns that tamrix writes, through gnuplot.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/child_process.h"
#include "curvista/command_line.h"
#include "curvista/difference.h"
#include "curvista/gnuplot_messages.h"
#include "curvista/gnuplot_script.h"
#include "curvista/input_files.h"
#include "curvista/picture.h"
#include "curvista/picture_delivery.h"
#include "curvista/private_folder.h"
#include "files/temporary_files.h"

#ifndef CURVISTA_VERSION
#define CURVISTA_VERSION "unknown"
#endif

namespace curvista {
namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// gnuplot without the user's start-up file, so that every run draws the same way.
const std::vector<std::string> gnuplot_args = {"--default-settings"};

struct environment {
  const char* display = nullptr;
  const char* wayland_display = nullptr;
  const char* path = nullptr;
};

void report(std::string_view message) { std::cerr << "curvista: " << message << '\n'; }

int report_bad_usage(std::string_view problem) {
  report(problem);
  std::cerr << usage_text();
  return exit_usage;
}

// The terminals this gnuplot offers, as GPVAL_TERMINALS lists them; empty if it cannot say.
std::string available_terminals(const std::string& gnuplot) {
  const run_outcome outcome = run_and_wait(
      gnuplot, gnuplot_args, "set print '-'\nprint GPVAL_TERMINALS\n", output_handling::captured);
  if (!outcome.succeeded()) report(outcome.describe_failure());
  return outcome.succeeded() ? outcome.output : std::string();
}

// gnuplot's standard error: a file of our own in the private folder, read once it has ended.
// A file, not a pipe: a window's gnuplot keeps its standard error open as long as the window
// lives, and a pipe that nobody reads while we write the commands would stop both processes.
class message_file {
 public:
  explicit message_file(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)) {}
  message_file(const message_file&) = delete;
  message_file& operator=(const message_file&) = delete;
  ~message_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

  std::string text() const {
    std::string text(max_message_bytes, '\0');
    const ssize_t got = fd_ < 0 ? -1 : ::pread(fd_, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
  }

 private:
  int fd_;
};

// Reports gnuplot's warnings in our words and returns its error, if any.
std::string reported_messages(std::string_view text, const message_context& context) {
  const explained_messages explained = explain_gnuplot_messages(text, context);
  for (const std::string& warning : explained.warnings) report(warning);
  return explained.error;
}

std::string format_name(output_format format) {
  switch (format) {
    case output_format::png:
      return "PNG";
    case output_format::svg:
      return "SVG";
    case output_format::pdf:
      return "PDF";
  }
  return {};
}

// Why the picture cannot be written at `path`, or nothing. Checked before gnuplot draws.
std::optional<std::string> output_path_problem(const std::string& path, output_format format,
                                               const input_files& inputs) {
  if (has_control_character(path)) {
    return "the " + format_name(format) + " path " + printable_text(path) +
           " holds a control character; name another with -o";
  }
  if (auto problem = output_overwrites_input(path, format_name(format), inputs)) return problem;
  return picture_path_problem(path, format_name(format));
}

std::string extension_of(output_format format) {
  switch (format) {
    case output_format::png:
      return "png";
    case output_format::svg:
      return "svg";
    case output_format::pdf:
      return "pdf";
  }
  return {};
}

// Streams the curve of every file into gnuplot as a data block, then the commands that draw
// them. On a problem with a file, gnuplot's input ends before any command that opens an output
// or a window, so gnuplot ends without drawing; the problem is returned.
std::string send_drawing(started_program& gnuplot, const input_files& inputs,
                         const plot_options& options, const terminal_setup& terminal) {
  std::vector<curve_data> curves;
  for (std::size_t index = 0; index < inputs.files.size(); ++index) {
    read_curve curve = read_pattern_curve(inputs.files[index], inputs.plot_list, view_of(options));
    for (const std::string& warning : curve.warnings) report(warning);
    if (!curve.error.empty()) return curve.error;
    curves.push_back(
        {inputs.files[index].name, std::move(curve.points), std::move(curve.reflections)});
    if (!gnuplot.write(data_block(index, curves.back().points))) return {};  // it stopped reading
  }
  std::optional<std::vector<data_point>> difference;
  if (options.difference) {
    difference_curve computed =
        compute_difference(inputs.files[0], inputs.files[1], view_of(options));
    if (!computed.error.empty()) return computed.error;
    difference = std::move(computed.points);
    if (!gnuplot.write(data_block(curves.size(), *difference))) return {};
  }
  gnuplot.write(drawing_commands(plan_picture(curves, difference, options), terminal));
  return {};
}

// The window's gnuplot is waited for: it ends as soon as the window is open (the window lives on
// in a process of its own), or at once with a message when no display can be used.
int show_window(const std::string& gnuplot, const input_files& inputs, const plot_options& options,
                const std::string& terminal, const std::string& display) {
  private_folder folder;
  if (!folder.problem().empty()) {
    report(folder.problem());
    return exit_failure;
  }
  const message_file messages(folder.file("gnuplot-messages.txt"));
  std::vector<std::string> args = gnuplot_args;
  args.emplace_back("-persist");
  started_program started(gnuplot, args, {output_handling::discarded, true, messages.fd()});
  if (!started.problem().empty()) {
    report(started.problem());
    return exit_failure;
  }
  note_drawing_process(started.pid());
  const std::string problem =
      send_drawing(started, inputs, options, {terminal, true, {}, options.width, options.height});
  // gnuplot stays while the window is open, so that it can redraw it as it is zoomed: once it
  // says that the window is open, it is left running; the messages before that are reported.
  const auto window_open = [&messages] {
    return messages.text().find(window_open_line) != std::string::npos;
  };
  const std::optional<run_outcome> outcome =
      problem.empty() ? started.finish_unless(window_open) : started.finish();
  note_drawing_process(-1);
  if (!problem.empty()) {
    report(problem);
    return exit_failure;
  }
  const std::string text = messages.text();
  const std::string error = reported_messages(text.substr(0, text.find(window_open_line)),
                                              {display, options.width, options.height});
  if (!error.empty() || (outcome && !outcome->succeeded())) {
    report(error.empty() ? outcome->describe_failure() : error);
    return exit_failure;
  }
  return exit_success;
}

// gnuplot draws into a private folder under a name of our own; the picture is then checked and
// put in its place (picture_delivery.h). gnuplot never opens a path the user named.
int write_picture(const std::string& gnuplot, const input_files& inputs,
                  const plot_options& options, const std::string& terminal,
                  const std::string& path) {
  private_folder folder;
  if (!folder.problem().empty()) {
    report(folder.problem());
    return exit_failure;
  }
  const message_file messages(folder.file("gnuplot-messages.txt"));
  const std::string drawn = folder.file("picture." + extension_of(options.format));
  started_program started(gnuplot, gnuplot_args, {output_handling::discarded, false, messages.fd()});
  if (!started.problem().empty()) {
    report(started.problem());
    return exit_failure;
  }
  note_drawing_process(started.pid());
  const std::string problem = send_drawing(started, inputs, options,
                                           {terminal, false, drawn, options.width, options.height});
  const run_outcome outcome = started.finish();
  note_drawing_process(-1);
  if (!problem.empty()) {
    report(problem);
    return exit_failure;
  }
  const std::string error = reported_messages(messages.text(), {{}, options.width, options.height});
  if (!error.empty() || !outcome.succeeded()) {
    report(error.empty() ? outcome.describe_failure() : error);
    return exit_failure;
  }
  if (const std::string failed = deliver_picture(drawn, path, format_name(options.format));
      !failed.empty()) {
    report(failed);
    return exit_failure;
  }
  if (!is_standard_output(path)) std::cout << path << '\n';
  return exit_success;
}

int draw(const std::string& gnuplot, const input_files& inputs, const plot_options& options,
         const std::string& display, const std::string& path) {
  const std::string terminals = available_terminals(gnuplot);
  if (!display.empty()) {
    if (const auto window = choose_window_terminal(terminals, std::getenv("GNUTERM"))) {
      return show_window(gnuplot, inputs, options, *window, display);
    }
    report("gnuplot has no window terminal (install gnuplot-x11); writing a PNG instead");
    if (const auto problem = output_path_problem(path, options.format, inputs)) {
      report(*problem);
      return exit_failure;
    }
  }
  const auto terminal = choose_file_terminal(terminals, options.format);
  if (!terminal) {
    report("gnuplot cannot write " + format_name(options.format) + " files");
    return exit_failure;
  }
  return write_picture(gnuplot, inputs, options, *terminal, path);
}

int plot(const plot_options& options, const environment& env) {
  const input_files inputs = find_input_files(options);
  if (!inputs.error.empty()) {
    report(inputs.error);
    return exit_failure;
  }
  const bool wants_window = !options.output_path && has_display(env.display, env.wayland_display);
  const std::string path = options.output_path.value_or(
      default_picture_path(options.inputs.front(), options.is_plot_list));
  if (!wants_window) {
    if (const auto problem = output_path_problem(path, options.format, inputs)) {
      report(*problem);
      return exit_failure;
    }
  }
  const std::optional<std::string> gnuplot = find_on_path("gnuplot", env.path);
  if (!gnuplot) {
    report(
        "gnuplot is not installed (install the Debian package gnuplot-x11, or gnuplot-nox for "
        "picture files only)");
    return exit_usage;
  }
  std::string display;
  if (wants_window) display = env.display != nullptr && *env.display != '\0' ? env.display : env.wayland_display;
  return draw(*gnuplot, inputs, options, display, path);
}

int run(std::span<const std::string_view> args, const environment& env) {
  const parsed_command_line parsed = parse_command_line(args);
  switch (parsed.what) {
    case command::show_help:
      std::cout << usage_text();
      return exit_success;
    case command::show_version:
      std::cout << "curvista " << CURVISTA_VERSION << '\n';
      return exit_success;
    case command::bad_usage:
      return report_bad_usage(parsed.problem);
    case command::plot:
      break;
  }
  return plot(parsed.options, env);
}

}  // namespace
}  // namespace curvista

int main(int argc, char** argv) {
  // A write to a pipe whose reader has gone fails with EPIPE and is reported.
  std::signal(SIGPIPE, SIG_IGN);
  tamrix::remove_temporaries_on_interrupt();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const curvista::environment env{std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                  std::getenv("PATH")};
  return curvista::run(args, env);
}
