// curvista: draws the powder diffraction patterns that tamrix writes, through gnuplot.

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "command_line.h"
#include "gnuplot_script.h"
#include "input_files.h"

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

loaded_curves load_curves(const plot_options& options) {
  return options.is_plot_list ? load_plot_list(options.input) : load_pattern_file(options.input);
}

// The terminals this gnuplot offers, as GPVAL_TERMINALS lists them; empty if it cannot say.
std::string available_terminals(const std::string& gnuplot) {
  const run_outcome outcome = run_and_wait(
      gnuplot, gnuplot_args, "set print '-'\nprint GPVAL_TERMINALS\n", output_handling::captured);
  if (!outcome.succeeded()) report(outcome.describe_failure());
  return outcome.succeeded() ? outcome.output : std::string();
}

int show_window(const std::string& gnuplot, const std::vector<curve>& curves,
                const std::string& terminal) {
  const terminal_setup setup{terminal, true, {}};
  std::vector<std::string> args = gnuplot_args;
  args.emplace_back("-persist");
  const std::string problem =
      start_detached(gnuplot, args, build_script(curves, curves.front().name, setup));
  if (problem.empty()) return exit_success;
  report(problem);
  return exit_failure;
}

bool is_nonempty_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

int write_png(const std::string& gnuplot, const std::vector<curve>& curves,
              const std::string& terminal, const std::string& png_path) {
  if (has_control_character(png_path)) {
    report("the PNG path " + printable_text(png_path) +
           " holds a control character; name another with --png");
    return exit_failure;
  }
  const terminal_setup setup{terminal, false, png_path};
  const run_outcome outcome =
      run_and_wait(gnuplot, gnuplot_args, build_script(curves, curves.front().name, setup),
                   output_handling::discarded);
  if (!outcome.succeeded()) {
    report(outcome.describe_failure());
    return exit_failure;
  }
  if (!is_nonempty_file(png_path)) {
    report("gnuplot wrote no PNG at " + printable_text(png_path));
    return exit_failure;
  }
  std::cout << png_path << '\n';
  return exit_success;
}

int draw(const plot_options& options, const std::vector<curve>& curves, const std::string& gnuplot,
         bool wants_window) {
  const std::string terminals = available_terminals(gnuplot);
  if (wants_window) {
    if (const auto window = choose_window_terminal(terminals)) {
      return show_window(gnuplot, curves, *window);
    }
    report("gnuplot has no window terminal (install gnuplot-qt); writing a PNG instead");
  }
  const auto png = choose_png_terminal(terminals);
  if (!png) {
    report("gnuplot cannot write PNG files");
    return exit_failure;
  }
  const std::string png_path =
      options.png_path.value_or(default_png_path(options.input, options.is_plot_list));
  return write_png(gnuplot, curves, *png, png_path);
}

int plot(const plot_options& options, const environment& env) {
  const loaded_curves loaded = load_curves(options);
  for (const std::string& warning : loaded.warnings) report(warning);
  if (!loaded.error.empty()) {
    report(loaded.error);
    return exit_failure;
  }
  const std::optional<std::string> gnuplot = find_on_path("gnuplot", env.path);
  if (!gnuplot) {
    report(
        "gnuplot is not installed (install the Debian package gnuplot-nox, or gnuplot-qt for "
        "a window)");
    return exit_usage;
  }
  const bool wants_window = !options.png_path && has_display(env.display, env.wayland_display);
  return draw(options, loaded.curves, *gnuplot, wants_window);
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
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const curvista::environment env{std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                  std::getenv("PATH")};
  return curvista::run(args, env);
}
