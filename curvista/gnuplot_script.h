#pragma once
// The gnuplot commands that draw the curves. The data travel inside the commands as inline data
// blocks, so gnuplot never opens an input file; the text of file names reaches gnuplot only in
// single-quoted string literals where it means nothing (see drawing_commands()).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/command_line.h"
#include "curvista/pattern_file.h"
#include "curvista/picture.h"

namespace curvista {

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

// The terminals named in gnuplot's GPVAL_TERMINALS, searched for a window terminal (`preferred`,
// the value of GNUTERM, when it names one of them that gnuplot has; else qt, wxt, then x11) or
// one that writes `format` (pngcairo, then png; svg; pdfcairo).
std::optional<std::string> choose_window_terminal(std::string_view terminals,
                                                  const char* preferred = nullptr);
std::optional<std::string> choose_file_terminal(std::string_view terminals, output_format format);

struct terminal_setup {
  std::string terminal;     // e.g. "pngcairo" or "qt"
  bool is_window = false;   // an interactive window that stays after gnuplot ends
  std::string output_path;  // the file to write, when not a window, as the user named it
  int width = 1000;         // pixels; a PDF page is width / 100 by height / 100 inches
  int height = 600;
};

// The name gnuplot is given for the output `path`: "./" is put before a path that begins with
// neither "/" nor ".", so that gnuplot never sees a leading "|", "<" or "~".
std::string gnuplot_output_name(std::string_view path);

// The data of the curve at `index` (from 0), as an inline data block named $curveN. Only
// numbers formatted here go into it.
std::string data_block(std::size_t index, const std::vector<data_point>& points);

// Every command after the curves' data blocks. A picture file: the marks' data blocks, the
// terminal and output, then a multiplot of panels sharing the x axis, from the top down: the
// curves with the title and the key, the marks (one row per file, their --hkl labels above
// them), the difference strip with its own y axis and a zero line. A window: one plot, which
// gnuplot can zoom, with the difference strip on the y2 axis under the curves and the marks
// under the frame; gnuplot then stays until the window is closed, so that it can redraw.
std::string drawing_commands(const picture& plan, const terminal_setup& terminal);

// The line a window's gnuplot writes to its standard error once the window shows the picture;
// it then stays until the window is closed.
inline constexpr std::string_view window_open_line = "curvista: the window is open";

}  // namespace curvista
