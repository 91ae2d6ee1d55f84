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

std::string number(double value) {
  std::string text;
  append_number(text, value);
  return text;
}

std::string quoted(std::string_view text) { return gnuplot_string_literal(displayed_text(text)); }

std::string size_words(const terminal_setup& terminal) {
  if (terminal.terminal == "pdfcairo") {
    return " size " + number(terminal.width / 100.0) + "in," + number(terminal.height / 100.0) +
           "in";
  }
  return " size " + std::to_string(terminal.width) + "," + std::to_string(terminal.height);
}

std::string terminal_commands(const terminal_setup& terminal, std::string_view title) {
  if (terminal.is_window) {
    return "set terminal " + terminal.terminal + " persist noenhanced" + size_words(terminal) +
           " title " + quoted(title) + "\n";
  }
  return "set terminal " + terminal.terminal + " noenhanced" + size_words(terminal) +
         "\nset output " + gnuplot_string_literal(gnuplot_output_name(terminal.output_path)) + "\n";
}

std::string x_label(x_quantity x) {
  switch (x) {
    case x_quantity::two_theta:
      return "2θ (°)";
    case x_quantity::d:
      return "d (Å)";
    case x_quantity::q:
      return "Q (Å⁻¹)";
  }
  return {};
}

std::string range_words(const axis_limits& range) {
  return "[" + number(range.low) + ":" + number(range.high) + "]";
}

std::string y_scale_commands(y_scale scale) {
  switch (scale) {
    case y_scale::linear:
      return {};
    case y_scale::sqrt:
      return "set nonlinear y via sgn(y)*sqrt(abs(y)) inverse sgn(y)*y*y\n";
    case y_scale::log:
      return "set logscale y\n";
  }
  return {};
}

std::string axes_commands(const picture& plan) {
  std::string commands = "set title " + quoted(plan.title) +
                         " noenhanced\n"
                         "set xlabel '" +
                         x_label(plan.x) +
                         "'\n"
                         "set ylabel 'Intensity'\n"
                         "set key outside right top vertical Left reverse noenhanced\n"
                         "set grid\n"
                         "set xrange " +
                         range_words(plan.x_range) + "\nset yrange " + range_words(plan.y_range) +
                         "\n" + y_scale_commands(plan.y);
  if (plan.y_tics) {
    commands += "set ytics " + number(plan.y_tics->low) + ", " + number(plan.y_tics->high) + "\n";
  }
  if (plan.difference_range) {
    commands += "set ytics nomirror\nunset y2tics\nset y2range " +
                range_words(*plan.difference_range) + "\n";
    commands += "set arrow from graph 0, graph " + number(difference_strip_top / 1000.0) +
                " to graph 1, graph " + number(difference_strip_top / 1000.0) + " nohead\n";
  }
  return commands;
}

// One short vertical line per reflection, from the bottom to the top of its row: x in the
// axis's unit, y in fractions of the plot area's height.
std::string tick_commands(const picture& plan) {
  std::string commands;
  for (const tick_mark& tick : plan.ticks) {
    const band& row = plan.tick_rows[tick.row];
    commands += "set arrow from first " + number(tick.x) + ", graph " +
                number(row.bottom / 1000.0) + " to first " + number(tick.x) + ", graph " +
                number(row.top / 1000.0) + " nohead linewidth 1.5 linecolor rgb '" + tick.colour +
                "'\n";
  }
  return commands;
}

std::string style_words(const curve_style& style) {
  return " with lines linewidth " + number(style.line_width) + " dashtype " +
         std::to_string(style.dash_type) + " linecolor rgb '" + style.colour + "'";
}

// On a log scale a value at or below the axis's bottom, 0 and negative ones included, is drawn
// at the bottom.
std::string using_words(const picture& plan, const plot_entry& entry) {
  if (entry.on_y2) return " using 1:2 axes x1y2";
  if (plan.y != y_scale::log) return " using 1:2";
  const std::string bottom = number(plan.y_range.low);
  return " using 1:($2 > " + bottom + " ? $2 : " + bottom + ")";
}

std::string plot_command(const picture& plan) {
  std::string command = "plot";
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    const plot_entry& entry = plan.entries[index];
    command += index == 0 ? " " : ", ";
    command +=
        entry.key_only ? "keyentry" : data_block_name(entry.block) + using_words(plan, entry);
    command += style_words(entry.style);
    command += entry.title ? " title " + quoted(*entry.title) + " noenhanced" : " notitle";
    if (entry.error_bars) {
      command += ", " + data_block_name(entry.block) +
                 " using 1:2:3 with yerrorbars pointtype 0 linewidth 1 linecolor rgb '" +
                 entry.style.colour + "' notitle";
    }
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

std::optional<std::string> choose_window_terminal(std::string_view terminals) {
  return first_available(terminals, {"qt", "wxt", "x11"});
}

std::optional<std::string> choose_file_terminal(std::string_view terminals, output_format format) {
  switch (format) {
    case output_format::png:
      return first_available(terminals, {"pngcairo", "png"});
    case output_format::svg:
      return first_available(terminals, {"svg"});
    case output_format::pdf:
      return first_available(terminals, {"pdfcairo"});
  }
  return std::nullopt;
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

std::string data_block(std::size_t index, const std::vector<data_point>& points,
                       bool with_errors) {
  std::string block = data_block_name(index) + " << EOD\n";
  for (const data_point& point : points) {
    append_number(block, point.two_theta);
    block += ' ';
    append_number(block, point.intensity);
    if (with_errors) {
      block += ' ';
      append_number(block, point.error);
    }
    block += '\n';
  }
  block += "EOD\n";
  return block;
}

// Outside text (file names, plot-list lines, the output name, --title) reaches gnuplot here
// only, and only as a single-quoted string literal made by gnuplot_string_literal(), in these
// places: the window title of `set terminal`, `set output`, `set title` and each `title` of
// `plot` (a file name, or the difference's "A − B"). Every other word of the script is ours:
// numbers formatted here, colours of our palette, labels and key texts written here. What
// gnuplot would interpret in outside text, and why it cannot:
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
// The window title of the window terminals is plain text. Titles go through displayed_text()
// first, so that they hold valid UTF-8 only; the output name is passed byte for byte (one with a
// control character is refused before gnuplot starts).
std::string drawing_commands(const picture& plan, const terminal_setup& terminal) {
  std::string script = "set encoding utf8\n";
  script += terminal_commands(terminal, plan.title);
  script += axes_commands(plan);
  script += tick_commands(plan);
  script += plot_command(plan);
  if (!terminal.is_window) script += "unset output\n";
  return script;
}

}  // namespace curvista
