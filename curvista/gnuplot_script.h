#pragma once
// The gnuplot commands that draw the curves. The data travel inside the commands as inline data
// blocks, so gnuplot never opens an input file; the text of file names reaches gnuplot only in
// single-quoted string literals where it means nothing (see drawing_commands()).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/pattern_file.h"

namespace curvista {

inline constexpr int plot_width = 1000;
inline constexpr int plot_height = 600;

// `text` with every control character (a byte below 0x20, or 0x7f) replaced by '?'.
std::string printable_text(std::string_view text);

bool has_control_character(std::string_view text);

// `text` as a title shows it: printable_text(), and every byte that is not part of a valid UTF-8
// sequence replaced by '?' too (the titles are drawn as UTF-8, and gnuplot warns about any other
// byte).
std::string displayed_text(std::string_view text);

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

struct terminal_setup {
  std::string terminal;     // e.g. "pngcairo" or "qt"
  bool is_window = false;   // an interactive window that stays after gnuplot ends
  std::string output_path;  // the PNG to write, when not a window, as the user named it
};

// The name gnuplot is given for the output `path`: "./" is put before a path that begins with
// neither "/" nor ".", so that gnuplot never sees a leading "|", "<" or "~".
std::string gnuplot_output_name(std::string_view path);

// The data of the curve at `index` (from 0), as an inline data block named $curveN. Only
// numbers formatted here go into it.
std::string data_block(std::size_t index, const std::vector<data_point>& points);

// Every command after the data blocks: terminal, output, labels and one plot command drawing
// the blocks of `names.size()` curves, each in the legend under its file name. The title is the
// first name. `names` must not be empty.
std::string drawing_commands(const std::vector<std::string>& names, const terminal_setup& terminal);

}  // namespace curvista
