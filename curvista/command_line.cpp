#include "curvista/command_line.h"

#include <getopt.h>

#include <array>
#include <filesystem>
#include <utility>
#include <vector>

namespace curvista {
namespace {

constexpr std::string_view plot_list_marker = "1";

parsed_command_line bad_usage(std::string problem) {
  return {command::bad_usage, {}, std::move(problem)};
}

struct option_scan {
  std::vector<std::string> positionals;
  std::optional<std::string> png_path;
  std::string problem;
  bool wants_help = false;
  bool wants_version = false;
};

enum option_code : int { non_option = 1, png_code = 256, version_code };

const std::array<option, 4> long_options = {{
    {"png", required_argument, nullptr, png_code},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version_code},
    {nullptr, 0, nullptr, 0},
}};

// "-" first: every argument is taken in order, a non-option one as code 1, whatever
// POSIXLY_CORRECT says; ":" next: a missing value is told apart from an unknown option.
constexpr const char* short_options = "-:h";

void take_png_value(const char* value, option_scan& scan) {
  if (scan.png_path) scan.problem = "--png is given twice";
  if (*value == '\0') scan.problem = "--png needs a file name";
  scan.png_path = value;
}

// The option getopt_long could not take, as the user wrote it, with a hint for a file name
// that begins with "-".
std::string unknown_option(const std::vector<char*>& argv, int next_index, int short_option) {
  const std::string word = argv[static_cast<std::size_t>(next_index - 1)];
  const std::string hint = " (write -- before a file name that begins with -)";
  if (short_option == 0 || word.starts_with("--") ||
      word == std::string("-") + static_cast<char>(short_option)) {
    return "unknown option " + word + hint;
  }
  return "unknown option -" + std::string(1, static_cast<char>(short_option)) + " in " + word +
         hint;
}

// getopt_long keeps its place in globals; they are set afresh for every scan, and the scan is
// over before anything else runs.
option_scan scan_arguments(std::span<const std::string_view> args) {
  std::vector<std::string> words{"curvista"};
  for (const std::string_view arg : args) words.emplace_back(arg);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  option_scan scan;
  optind = 0;  // 0, not 1: glibc starts afresh
  opterr = 0;  // the messages are ours
  for (int code = 0; scan.problem.empty();) {
    const int index_before = optind;
    code = ::getopt_long(argc, argv.data(), short_options, long_options.data(), nullptr);
    if (code == -1) break;
    switch (code) {
      case non_option:
        scan.positionals.emplace_back(optarg);
        break;
      case png_code:
        take_png_value(optarg, scan);
        break;
      case 'h':
        scan.wants_help = true;
        break;
      case version_code:
        scan.wants_version = true;
        break;
      case ':':
        scan.problem = "--png needs a file name";
        break;
      default:
        scan.problem =
            unknown_option(argv, optind > index_before ? optind : index_before + 1, optopt);
        break;
    }
  }
  if (scan.problem.empty()) {
    for (int at = optind; at < argc; ++at)
      scan.positionals.emplace_back(argv[static_cast<std::size_t>(at)]);
  }
  return scan;
}

}  // namespace

parsed_command_line parse_command_line(std::span<const std::string_view> args) {
  option_scan scan = scan_arguments(args);
  if (!scan.problem.empty()) return bad_usage(std::move(scan.problem));
  if (scan.wants_help) return {command::show_help, {}, {}};
  if (scan.wants_version) return {command::show_version, {}, {}};
  if (scan.positionals.empty()) return bad_usage("no file given");
  if (scan.positionals.size() > 2) return bad_usage("too many arguments");
  if (scan.positionals.front().empty()) return bad_usage("an empty file name");
  const bool is_plot_list = scan.positionals.size() == 2;
  if (is_plot_list && scan.positionals[1] != plot_list_marker) {
    return bad_usage("the argument after a plot list must be 1");
  }
  plot_options options{std::move(scan.positionals.front()), is_plot_list, std::move(scan.png_path)};
  return {command::plot, std::move(options), {}};
}

std::string usage_text() {
  return "usage: curvista [--png PNGFILE] [--] FILE\n"
         "       curvista [--png PNGFILE] [--] LIST 1\n"
         "       curvista --help | --version\n"
         "Draws a powder diffraction pattern file written by tamrix, or, with 1 after it, every\n"
         "file named in the plot list LIST on one set of axes. With a display and no --png it\n"
         "opens a window; otherwise it writes a PNG (by default beside FILE or LIST) and prints\n"
         "its path. Put -- before a file name that begins with -.\n";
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
