#pragma once
// The command line: `curvista [--png PNGFILE] FILE` or `curvista [--png PNGFILE] LIST 1`.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace curvista {

enum class command { plot, show_help, show_version, bad_usage };

struct plot_options {
  std::string input;  // a pattern file, or a plot list
  bool is_plot_list = false;
  std::optional<std::string> png_path;  // --png: write this PNG even with a display
};

struct parsed_command_line {
  command what = command::bad_usage;
  plot_options options;
  std::string problem;  // why the usage is bad
};

// `args` are the arguments after the program name.
parsed_command_line parse_command_line(std::span<const std::string_view> args);

std::string usage_text();

// Where the PNG goes when --png does not say: beside the input, "tamrix.png" for a pattern file
// "tamrix.xy" (the extension replaced), "tamrix.buf.png" for a plot list "tamrix.buf". A name that
// would be the input itself gets ".png" appended instead.
std::string default_png_path(std::string_view input, bool is_plot_list);

// Whether a window can be shown, given the values of DISPLAY and WAYLAND_DISPLAY (null if unset).
bool has_display(const char* display, const char* wayland_display);

}  // namespace curvista
