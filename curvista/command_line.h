#pragma once
// The command line: `curvista [OPTION]... FILE...` or `curvista [OPTION]... LIST 1`.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace curvista {

enum class command { plot, show_help, show_version, bad_usage };

enum class y_scale { linear, sqrt, log };
enum class x_quantity { two_theta, d, q };
enum class output_format { png, svg, pdf };

// Where the key stands: right of the plot, in its top right corner, under it, or nowhere.
enum class key_place { outside, inside, below, off };

struct axis_limits {
  double low = 0.0;
  double high = 0.0;
};

struct plot_options {
  std::vector<std::string> inputs;  // the pattern files, or the plot list alone
  bool is_plot_list = false;
  std::optional<std::string> output_path;  // -o or --png: write this file even with a display
  output_format format = output_format::png;
  bool ticks = true;
  std::optional<axis_limits> range;  // --range, in the unit of the x axis
  y_scale y = y_scale::linear;
  x_quantity x = x_quantity::two_theta;
  double wavelength = 0.0;  // in angstrom; set (above 0) exactly when x is d or q
  std::optional<std::string> title;
  bool difference = false;  // --diff: the first file minus the second, in a strip
  int width = 1000;         // --size, in pixels (a PDF page: hundredths of an inch)
  int height = 600;
  // The picture's layout: --key, --font, --linewidth and --hkl.
  key_place key = key_place::outside;
  std::string font_family;           // empty: the terminal's own
  std::optional<double> font_size;   // in points; none: from the picture's size
  double line_width = 1.0;           // a factor on every line's width
  std::size_t hkl_labels = 0;        // label the marks of this many strongest reflections
};

struct parsed_command_line {
  command what = command::bad_usage;
  plot_options options;
  std::string problem;  // why the usage is bad
};

// `args` are the arguments after the program name.
parsed_command_line parse_command_line(std::span<const std::string_view> args);

std::string usage_text();

// The wavelength that --lambda names: a number of angstrom above 0, or a named X-ray line.
std::optional<double> parse_wavelength(std::string_view text);

// Where the PNG goes when no output is named: beside the input, "tamrix.png" for a pattern file
// "tamrix.xy" (the extension replaced), "tamrix.buf.png" for a plot list "tamrix.buf". A name
// that would be the input itself gets ".png" appended instead.
std::string default_png_path(std::string_view input, bool is_plot_list);

// The format an output name asks for by its extension (.png, .svg or .pdf, in any letter case).
std::optional<output_format> format_of_name(std::string_view path);

// Whether a window can be shown, given the values of DISPLAY and WAYLAND_DISPLAY (null if unset).
bool has_display(const char* display, const char* wayland_display);

}  // namespace curvista
