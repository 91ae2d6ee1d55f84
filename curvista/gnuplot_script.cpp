#include "curvista/gnuplot_script.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "curvista/pattern_file.h"

namespace curvista {
namespace {

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

constexpr std::array<const char*, 10> distinct_colours = {
    "#1f5fbf", "#e0301e", "#2a9d3a", "#8e44ad", "#f08c00",
    "#00a5b5", "#c2185b", "#5d4037", "#7f7f00", "#000000",
};

// Hue in [0, 1); saturation and value fixed at a level readable on white.
std::string colour_from_hue(double hue) {
  constexpr double saturation = 0.75;
  constexpr double value = 0.80;
  const double sector = hue * 6.0;
  const double fraction = sector - std::floor(sector);
  const double p = value * (1.0 - saturation);
  const double q = value * (1.0 - saturation * fraction);
  const double t = value * (1.0 - saturation * (1.0 - fraction));
  const std::array<std::array<double, 3>, 6> rgb_by_sector = {{
      {value, t, p},
      {q, value, p},
      {p, value, t},
      {p, q, value},
      {t, p, value},
      {value, p, q},
  }};
  const auto& rgb = rgb_by_sector[static_cast<std::size_t>(sector) % 6];
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02x%02x%02x",
                static_cast<unsigned>(std::lround(rgb[0] * 255.0)),
                static_cast<unsigned>(std::lround(rgb[1] * 255.0)),
                static_cast<unsigned>(std::lround(rgb[2] * 255.0)));
  return text.data();
}

bool names_terminal(std::string_view terminals, std::string_view name) {
  std::size_t pos = 0;
  while (pos < terminals.size()) {
    const std::size_t start = terminals.find_first_not_of(" \t\r\n", pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(terminals.find_first_of(" \t\r\n", start), terminals.size());
    if (terminals.substr(start, end - start) == name) return true;
    pos = end;
  }
  return false;
}

std::optional<std::string> first_available(std::string_view terminals,
                                           std::initializer_list<std::string_view> wanted) {
  for (const std::string_view name : wanted) {
    if (names_terminal(terminals, name)) return std::string(name);
  }
  return std::nullopt;
}

void append_number(std::string& out, double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  out.append(text.data(), result.ptr);
}

// The length of the valid UTF-8 sequence that `text` begins with (1 for an ASCII byte), or 0.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // no overlong form
    if (lead == 0xed) high = 0x9f;  // no surrogate
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t at = 2; at < length; ++at) {
    if (byte(at) < 0x80 || byte(at) > 0xbf) return 0;
  }
  return length;
}

std::string data_block_name(std::size_t index) { return "$curve" + std::to_string(index + 1); }

std::string terminal_commands(const terminal_setup& terminal, std::string_view title) {
  const std::string size =
      " size " + std::to_string(plot_width) + "," + std::to_string(plot_height);
  if (terminal.is_window) {
    return "set terminal " + terminal.terminal + " persist noenhanced" + size + " title " +
           gnuplot_string_literal(displayed_text(title)) + "\n";
  }
  return "set terminal " + terminal.terminal + " noenhanced" + size + "\nset output " +
         gnuplot_string_literal(gnuplot_output_name(terminal.output_path)) + "\n";
}

std::string axes_commands(std::string_view title) {
  return "set title " + gnuplot_string_literal(displayed_text(title)) +
         " noenhanced\n"
         "set xlabel '2theta (deg)'\n"
         "set ylabel 'Intensity'\n"
         "set key noenhanced\n"
         "set grid\n";
}

std::string plot_command(const std::vector<std::string>& names) {
  std::string command = "plot";
  for (std::size_t index = 0; index < names.size(); ++index) {
    command += index == 0 ? " " : ", ";
    command += data_block_name(index) + " using 1:2 with lines linewidth 1.5 linecolor rgb '" +
               curve_colour(index) + "' title " +
               gnuplot_string_literal(displayed_text(names[index])) + " noenhanced";
  }
  return command + "\n";
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (is_control(c)) c = '?';
  }
  return result;
}

bool has_control_character(std::string_view text) {
  for (const char c : text) {
    if (is_control(c)) return true;
  }
  return false;
}

std::string gnuplot_string_literal(std::string_view text) {
  std::string literal = "'";
  for (const char c : printable_text(text)) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  return literal + "'";
}

std::string curve_colour(std::size_t index) {
  if (index < distinct_colours.size()) return distinct_colours[index];
  constexpr double golden_ratio_conjugate = 0.6180339887498949;
  const double turns =
      static_cast<double>(index - distinct_colours.size()) * golden_ratio_conjugate;
  return colour_from_hue(turns - std::floor(turns));
}

std::optional<std::string> choose_window_terminal(std::string_view terminals) {
  return first_available(terminals, {"qt", "x11"});
}

std::optional<std::string> choose_png_terminal(std::string_view terminals) {
  return first_available(terminals, {"pngcairo", "png"});
}

std::string gnuplot_output_name(std::string_view path) {
  assert(!path.empty());
  if (path.front() == '/' || path.front() == '.') return std::string(path);
  return "./" + std::string(path);
}

std::string displayed_text(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence_length(text.substr(at));
    if (length == 0) {
      shown += '?';
      ++at;
      continue;
    }
    shown += printable_text(text.substr(at, length));
    at += length;
  }
  return shown;
}

std::string data_block(std::size_t index, const std::vector<data_point>& points) {
  std::string block = data_block_name(index) + " << EOD\n";
  for (const data_point& point : points) {
    append_number(block, point.two_theta);
    block += ' ';
    append_number(block, point.intensity);
    block += '\n';
  }
  block += "EOD\n";
  return block;
}

// Outside text (file names, plot-list lines, the --png value) reaches gnuplot here only, and
// only as a single-quoted string literal made by gnuplot_string_literal(), in four places: the
// window title of `set terminal`, `set output`, `set title` and each `title` of `plot`. What
// gnuplot would interpret in such text, and why it cannot:
// - quotes: a single-quoted literal ends at a lone ', so every ' is doubled. Double quotes, which
//   expand backslash escapes (\n, \", \ooo), are never used for outside text; in single quotes
//   \ and " are plain characters.
// - line ends: a LF (or the ; of a command list, or a # comment) would end the command, but the
//   literal keeps ; and # as text and every control character becomes '?'. A \ at the very end of
//   an input line joins the next line even inside quotes, so every line ends with text of ours
//   (a closing quote or "noenhanced"), never with outside text.
// - backquotes: `command` is run by the shell and replaced by its output anywhere on a command
//   line except inside single quotes.
// - macros: @name is replaced by the string variable's value except inside quotes.
// - enhanced text: ^ _ { } @ & ~ \ mark up superscripts, subscripts, overprinting, spaces and
//   escapes in titles and labels; the terminal and every title are set `noenhanced`.
// - file names: gnuplot opens "|command" in `set output` as a pipe to a shell, runs "<command"
//   for a data file, and expands a leading "~/" to the home directory. The output name begins
//   with "/" or "." ("./" is put before any other, gnuplot_output_name()), and no data file is
//   named: the data come as the inline blocks of data_block(), holding only numbers formatted
//   here, and their end marker EOD never comes from outside.
// The window title of the qt and x11 terminals is plain text. Titles go through displayed_text()
// first, so that they hold valid UTF-8 only; the output name is passed byte for byte (one with a
// control character is refused before gnuplot starts).
std::string drawing_commands(const std::vector<std::string>& names,
                             const terminal_setup& terminal) {
  assert(!names.empty());
  std::string script = "set encoding utf8\n";
  script += terminal_commands(terminal, names.front());
  script += axes_commands(names.front());
  script += plot_command(names);
  if (!terminal.is_window) script += "unset output\n";
  return script;
}

}  // namespace curvista
