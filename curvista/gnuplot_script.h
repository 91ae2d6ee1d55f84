#pragma once
// The gnuplot commands that draw the curves. The data travel inside the commands as inline data
// blocks, so gnuplot never opens an input file, and every text taken from a file name goes into
// a quoted string literal that cannot end early.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pattern_file.h"

namespace curvista {

inline constexpr int plot_width = 1000;
inline constexpr int plot_height = 600;

// `text` with every control character (a byte below 0x20, or 0x7f) replaced by '?'.
std::string printable_text(std::string_view text);

bool has_control_character(std::string_view text);

// A single-quoted gnuplot string that stands for `text`: a quote is doubled, and control
// characters, which would end the command, are replaced as printable_text() does. Inside single
// quotes gnuplot expands neither backslash escapes, nor macros (@), nor backquoted commands.
std::string gnuplot_string_literal(std::string_view text);

// The colour of the curve at `index` (from 0), as "#rrggbb". Curves close in the list get
// colours far apart.
std::string curve_colour(std::size_t index);

// The terminals named in gnuplot's GPVAL_TERMINALS, searched for a window terminal (qt, then
// x11) or a PNG one (pngcairo, then png).
std::optional<std::string> choose_window_terminal(std::string_view terminals);
std::optional<std::string> choose_png_terminal(std::string_view terminals);

struct curve {
  std::string name;  // the file it comes from; shown in the legend
  std::vector<data_point> points;
};

struct terminal_setup {
  std::string terminal;     // e.g. "pngcairo" or "qt"
  bool is_window = false;   // an interactive window that stays after gnuplot ends
  std::string output_path;  // the PNG to write, when not a window
};

// The whole command stream: terminal, labels, one data block per curve and one plot command.
std::string build_script(const std::vector<curve>& curves, std::string_view title,
                         const terminal_setup& terminal);

}  // namespace curvista
