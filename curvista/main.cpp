// curvista: draws the powder diffraction patterns that tamrix writes, through gnuplot.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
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
#include "curvista/data_export.h"
#include "curvista/difference.h"
#include "curvista/gnuplot_messages.h"
#include "curvista/gnuplot_script.h"
#include "curvista/input_files.h"
#include "curvista/picture.h"
#include "curvista/picture_delivery.h"
#include "curvista/private_folder.h"
#include "curvista/transforms.h"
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

std::string number_text(double value) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "%g", value);
  return std::string(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

std::string range_text(const axis_limits& range) {
  return number_text(range.low) + " to " + number_text(range.high);
}

void widen(std::optional<axis_limits>& extent, const axis_limits& more) {
  if (!extent) {
    extent = more;
    return;
  }
  extent->low = std::min(extent->low, more.low);
  extent->high = std::max(extent->high, more.high);
}

bool has_positive_point(const std::vector<curve_data>& curves) {
  for (const curve_data& curve : curves) {
    for (const data_point& point : curve.points) {
      if (point.intensity > 0.0) return true;
    }
  }
  return false;
}

// Why the picture's axes cannot be drawn, or nothing: gnuplot takes no range that is not a
// finite number (values near the largest double give an infinite span).
std::optional<std::string> unreachable_range(const picture& plan,
                                             const std::vector<curve_data>& curves) {
  const auto finite = [](const axis_limits& range) {
    return std::isfinite(range.low) && std::isfinite(range.high) &&
           std::isfinite(range.high - range.low);
  };
  if (finite(plan.x_range) && finite(plan.y_range) &&
      (!plan.difference_range || finite(*plan.difference_range))) {
    return std::nullopt;
  }
  std::optional<axis_limits> values;
  for (const curve_data& curve : curves) {
    for (const data_point& point : curve.points) widen(values, {point.intensity, point.intensity});
  }
  return "the intensities run from " + range_text(values.value_or(axis_limits{})) +
         ", a span too wide to draw; scale the data down";
}

// The files as read, once each, in order, and what the picture needs of them.
struct read_files {
  std::vector<curve_data> curves;
  // With --diff, --fit-scale or --export, each file with every point as read.
  std::vector<read_curve> whole;
  std::vector<bool> has_errors;  // a file gave a third column
  plot_options options;          // with the wavelength of the header, where none was given
  std::string error;
};

read_files read_all(const input_files& inputs, const plot_options& given) {
  read_files read;
  read.options = given;
  plot_options& options = read.options;
  const bool keep_all = options.difference || options.fit_scale || options.export_path;
  std::optional<axis_limits> extent;
  std::vector<std::string> empty_files;
  for (std::size_t index = 0; index < inputs.files.size(); ++index) {
    const input_file& file = inputs.files[index];
    read_curve curve = read_pattern_curve(file, inputs.plot_list, view_of(options), keep_all);
    for (const std::string& warning : curve.warnings) report(warning);
    if (!curve.error.empty()) {
      read.error = curve.error;
      return read;
    }
    if (options.x != x_quantity::two_theta && options.wavelength == 0.0 && curve.wavelength) {
      options.wavelength = *curve.wavelength;
    }
    if (curve.extent) widen(extent, *curve.extent);
    if (curve.points.empty()) empty_files.push_back(file.name);
    if (options.error_bars && !curve.has_errors) {
      report(printable_text(file.name) + " has no third column of errors to draw as error bars");
    }
    read.has_errors.push_back(options.error_bars && curve.has_errors);
    read.curves.push_back({file.name, std::move(curve.points), std::move(curve.reflections)});
    if (keep_all) read.whole.push_back(std::move(curve));
  }
  if (options.range && empty_files.size() == read.curves.size()) {
    read.error = "--range " + range_text(*options.range) + " holds no point: the data run from " +
                 range_text(extent.value_or(axis_limits{}));
    return read;
  }
  for (const std::string& name : empty_files) {
    report(printable_text(name) + " has no point in the range shown and is not drawn");
  }
  if (options.y == y_scale::log && !has_positive_point(read.curves)) {
    report("no intensity in the range shown is above 0: on the log scale every curve lies along "
           "the bottom");
  }
  return read;
}

// The transforms of the curves (transforms.h), applied to them; the fitted scales and warnings
// reported. Empty when done, otherwise the problem.
std::string transform_curves(read_files& read, std::vector<curve_transform>& transforms) {
  std::vector<const std::vector<data_point>*> whole;
  std::vector<std::optional<std::size_t>> out_of_order;
  for (const read_curve& curve : read.whole) {
    whole.push_back(&curve.all_points);
    out_of_order.push_back(curve.backward_line);
  }
  transform_plan plan = plan_transforms(read.curves, whole, out_of_order, read.options);
  if (!plan.error.empty()) return plan.error;
  for (const std::string& warning : plan.warnings) report(warning);
  for (const std::string& note : plan.notes) report(note);
  for (std::size_t index = 0; index < read.curves.size(); ++index) {
    apply_transform(plan.transforms[index], read.curves[index].points);
  }
  transforms = std::move(plan.transforms);
  return {};
}

std::string export_drawn(const read_files& read, const std::vector<curve_transform>& transforms) {
  std::vector<exported_curve> curves;
  for (std::size_t index = 0; index < read.curves.size(); ++index) {
    curves.push_back({read.curves[index].name,
                      points_as_drawn(read.whole[index].all_points, view_of(read.options),
                                      transforms[index]),
                      read.whole[index].has_errors});
  }
  return export_curves(*read.options.export_path, curves, read.options.x);
}

// Reads every file once, then streams the curves into gnuplot as data blocks and the commands
// that draw them. On a problem with a file, gnuplot's input ends before any command that opens
// an output or a window, so gnuplot ends without drawing; the problem is returned.
std::string send_drawing(started_program& gnuplot, const input_files& inputs,
                         const plot_options& given, const terminal_setup& terminal) {
  read_files read = read_all(inputs, given);
  if (!read.error.empty()) return read.error;
  const plot_options& options = read.options;
  std::vector<curve_transform> transforms;
  if (std::string problem = transform_curves(read, transforms); !problem.empty()) return problem;
  std::optional<std::vector<data_point>> difference;
  if (options.difference) {
    difference_curve computed =
        difference_of(read.whole[0], inputs.files[0].name, read.whole[1], inputs.files[1].name,
                      view_of(options), transforms[0], transforms[1]);
    if (!computed.error.empty()) return computed.error;
    difference = std::move(computed.points);
  }
  picture plan = plan_picture(read.curves, difference, options);
  if (auto problem = unreachable_range(plan, read.curves)) return *problem;
  for (plot_entry& entry : plan.entries) {
    entry.error_bars = !entry.key_only && !entry.on_y2 && entry.block < read.has_errors.size() &&
                       read.has_errors[entry.block];
  }
  if (options.export_path) {
    if (std::string problem = export_drawn(read, transforms); !problem.empty()) return problem;
  }
  for (std::size_t index = 0; index < read.curves.size(); ++index) {
    if (!gnuplot.write(data_block(index, read.curves[index].points, read.has_errors[index]))) {
      return {};  // it stopped reading
    }
  }
  if (difference && !gnuplot.write(data_block(read.curves.size(), *difference))) return {};
  gnuplot.write(drawing_commands(plan, terminal));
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
  if (options.export_path) {
    auto problem = output_overwrites_input(*options.export_path, "export", inputs);
    if (!problem) problem = picture_path_problem(*options.export_path, "export");
    if (problem) {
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
