#include "command_line.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace curvista {
namespace {

constexpr std::string_view png_option = "--png";
constexpr std::string_view plot_list_marker = "1";

parsed_command_line bad_usage(std::string problem) {
  return {command::bad_usage, {}, std::move(problem)};
}

struct option_scan {
  std::vector<std::string_view> positionals;
  std::optional<std::string> png_path;
  std::string problem;
  bool wants_help = false;
  bool wants_version = false;
};

// Reads the value of --png, given as "--png=VALUE" or as the next argument. Returns how many
// arguments were used, 0 when the value is missing.
std::size_t take_png_value(std::span<const std::string_view> args, std::size_t at,
                           option_scan& scan) {
  const std::string_view arg = args[at];
  std::string_view value;
  std::size_t used = 1;
  if (arg.size() > png_option.size()) {
    value = arg.substr(png_option.size() + 1);
  } else if (at + 1 < args.size()) {
    value = args[at + 1];
    used = 2;
  } else {
    scan.problem = "--png needs a file name";
    return 0;
  }
  if (value.empty()) scan.problem = "--png needs a file name";
  if (scan.png_path) scan.problem = "--png is given twice";
  scan.png_path = std::string(value);
  return used;
}

bool is_png_option(std::string_view arg) {
  return arg == png_option || (arg.starts_with(png_option) && arg[png_option.size()] == '=');
}

bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

option_scan scan_arguments(std::span<const std::string_view> args) {
  option_scan scan;
  bool options_ended = false;
  for (std::size_t at = 0; at < args.size() && scan.problem.empty();) {
    const std::string_view arg = args[at];
    if (options_ended || !looks_like_option(arg)) {
      scan.positionals.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      scan.wants_help = true;
    } else if (arg == "--version") {
      scan.wants_version = true;
    } else if (is_png_option(arg)) {
      const std::size_t used = take_png_value(args, at, scan);
      at += used == 0 ? 1 : used;
      continue;
    } else {
      scan.problem = "unknown option " + std::string(arg);
    }
    ++at;
  }
  return scan;
}

}  // namespace

parsed_command_line parse_command_line(std::span<const std::string_view> args) {
  option_scan scan = scan_arguments(args);
  if (scan.wants_help) return {command::show_help, {}, {}};
  if (scan.wants_version) return {command::show_version, {}, {}};
  if (!scan.problem.empty()) return bad_usage(std::move(scan.problem));
  if (scan.positionals.empty()) return bad_usage("no file given");
  if (scan.positionals.size() > 2) return bad_usage("too many arguments");
  if (scan.positionals.front().empty()) return bad_usage("an empty file name");
  const bool is_plot_list = scan.positionals.size() == 2;
  if (is_plot_list && scan.positionals[1] != plot_list_marker) {
    return bad_usage("the argument after a plot list must be 1");
  }
  plot_options options{std::string(scan.positionals.front()), is_plot_list,
                       std::move(scan.png_path)};
  return {command::plot, std::move(options), {}};
}

std::string usage_text() {
  return "usage: curvista [--png PNGFILE] FILE\n"
         "       curvista [--png PNGFILE] LIST 1\n"
         "       curvista --help | --version\n"
         "Draws a powder diffraction pattern file written by tamrix, or, with 1 after it, every\n"
         "file named in the plot list LIST on one set of axes. With a display and no --png it\n"
         "opens a window; otherwise it writes a PNG (by default beside FILE or LIST) and prints\n"
         "its path.\n";
}

std::string default_png_path(std::string_view input, bool is_plot_list) {
  const std::string appended = std::string(input) + ".png";
  if (is_plot_list) return appended;
  std::filesystem::path path{std::string(input)};
  path.replace_extension(".png");
  if (path.native() == input) return appended;
  return path.native();
}

bool has_display(const char* display, const char* wayland_display) {
  const auto is_set = [](const char* value) { return value != nullptr && *value != '\0'; };
  return is_set(display) || is_set(wayland_display);
}

}  // namespace curvista
