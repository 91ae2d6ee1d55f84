#include "curvista/gnuplot_script.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "curvista/page_layout.h"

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

// The font and, when not 1, the factor on every line's width.
std::string type_words(const picture& plan) {
  std::string words =
      " font " + gnuplot_string_literal(plan.font_family + "," + number(plan.text.font_points));
  if (plan.line_width != 1.0) words += " linewidth " + number(plan.line_width);
  return words;
}

std::string terminal_commands(const terminal_setup& terminal, const picture& plan) {
  if (terminal.is_window) {
    return "set terminal " + terminal.terminal + " persist noenhanced" + size_words(terminal) +
           type_words(plan) + " title " + quoted(plan.title) + "\n";
  }
  return "set terminal " + terminal.terminal + " noenhanced" + size_words(terminal) +
         type_words(plan) + "\nset output " +
         gnuplot_string_literal(gnuplot_output_name(terminal.output_path)) + "\n";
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

std::string screen(double fraction) { return "screen " + number(fraction); }

// The plot area's four sides, as fractions of the page.
std::string margin_commands(const page_layout& layout, const band& area) {
  return "set lmargin at " + screen(layout.left) + "\nset rmargin at " + screen(layout.right) +
         "\nset tmargin at " + screen(area.top) + "\nset bmargin at " + screen(area.bottom) +
         "\n";
}

std::string key_commands(const picture& plan, const page_layout& layout) {
  const std::string style = " vertical Left reverse samplen 2 noenhanced\n";
  switch (plan.key) {
    case key_place::outside:
      return "set key at " + screen(layout.key_left) + ", " + screen(layout.key_top) +
             " left top" + style;
    case key_place::inside:
      return "set key inside right top" + style;
    case key_place::below:
      return "set key at screen 0.5, screen 0 center bottom horizontal Left reverse samplen 2 "
             "noenhanced maxcols " +
             std::to_string(layout.key_columns) + "\n";
    case key_place::off:
      return "unset key\n";
  }
  return {};
}

std::string tic_commands(char axis, const tic_plan& tics) {
  return std::string("set ") + axis + "tics " + number(tics.first) + ", " + number(tics.step) +
         "\nset format " + axis + " '%." + std::to_string(tics.decimals) + "f'\n";
}

double pixels_of(const band& area, int height) { return (area.top - area.bottom) * height; }

tic_plan x_tics(const picture& plan, const page_layout& layout, const terminal_setup& terminal) {
  return plan_tics(plan.x_range.low, plan.x_range.high,
                   (layout.right - layout.left) * terminal.width, layout.text, true);
}

std::string style_words(const curve_style& style) {
  return " with lines linewidth " + number(style.line_width) + " dashtype " +
         std::to_string(style.dash_type) + " linecolor rgb '" + style.colour + "'";
}

std::string title_words(const plot_entry& entry) {
  return entry.title ? " title " + quoted(*entry.title) + " noenhanced" : " notitle";
}

// On a log scale a value at or below the axis's bottom, 0 and negative ones included, is drawn
// at the bottom.
std::string using_words(const picture& plan, const plot_entry& entry) {
  if (entry.on_y2) return " using 1:2 axes x1y2";
  if (plan.y != y_scale::log) return " using 1:2";
  const std::string bottom = number(plan.y_range.low);
  return " using 1:($2 > " + bottom + " ? $2 : " + bottom + ")";
}

std::string entry_words(const picture& plan, const plot_entry& entry) {
  return (entry.key_only ? "keyentry" : data_block_name(entry.block) + using_words(plan, entry)) +
         style_words(entry.style) + title_words(entry);
}

// The curves; in a picture file the difference, drawn in its own panel, is named here by a key
// entry alone.
std::string plot_command(const picture& plan, bool with_difference_curve) {
  std::string command = "plot";
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    command += (index == 0 ? " " : ", ") + entry_words(plan, plan.entries[index]);
  }
  if (plan.difference) {
    plot_entry entry = *plan.difference;
    entry.key_only = !with_difference_curve;
    command += ", " + entry_words(plan, entry);
  }
  return command + "\n";
}

// ---- reflection marks ----

constexpr double mark_line_width = 1.5;
constexpr double mark_fill = 0.7;  // of a row's height
// A window draws each mark as an arrow of its own, which gnuplot keeps in a list: beyond this
// many, it takes long to start. A picture file draws them as data, all of them.
constexpr std::size_t max_window_marks = 5000;

std::string marks_block_name(std::size_t index) { return "$marks" + std::to_string(index + 1); }

// The marks' x, one block per set; numbers only.
std::string mark_blocks(const picture& plan) {
  std::string blocks;
  for (std::size_t index = 0; index < plan.marks.size(); ++index) {
    blocks += marks_block_name(index) + " << EOD\n";
    for (const double x : plan.marks[index].x) {
      append_number(blocks, x);
      blocks += '\n';
    }
    blocks += "EOD\n";
  }
  return blocks;
}

// Of `labels` (strongest first), those that keep a character's width apart from every
// stronger one kept, in pixels along an axis of `length` pixels.
std::vector<const mark_label*> labels_apart(const picture& plan, double length,
                                            const text_metrics& text) {
  std::vector<std::pair<double, double>> taken;  // left and right edges of the labels kept
  std::vector<const mark_label*> kept;
  const double per_unit = length / (plan.x_range.high - plan.x_range.low);
  for (const mark_label& label : plan.labels) {
    const double centre = (label.x - plan.x_range.low) * per_unit;
    const double half = (static_cast<double>(shown_length(label.text)) + 1.0) * text.char_width / 2;
    const double left = centre - half;
    const double right = centre + half;
    const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const auto& edges) {
      return left < edges.second && right > edges.first;
    });
    if (overlaps) continue;
    taken.emplace_back(left, right);
    kept.push_back(&label);
  }
  return kept;
}

std::string label_commands(const picture& plan, const page_layout& layout,
                           const terminal_setup& terminal) {
  if (!layout.labels) return {};
  std::string commands;
  const double y = (layout.labels->bottom + layout.labels->top) / 2.0;
  for (const mark_label* label :
       labels_apart(plan, (layout.right - layout.left) * terminal.width, layout.text)) {
    commands += "set label " + quoted(label->text) + " at first " + number(label->x) + ", " +
                screen(y) + " centre noenhanced\n";
  }
  return commands;
}

// Row `row` (0 next to the curves) of `rows`, as the span it takes in a panel whose y runs from
// 0 at its bottom to `rows` at its top.
std::pair<double, double> row_span(std::size_t row, std::size_t rows) {
  const double bottom = static_cast<double>(rows - row - 1) + (1.0 - mark_fill) / 2.0;
  return {bottom, mark_fill};
}

std::string marks_plot(const picture& plan) {
  std::string command = "plot";
  for (std::size_t index = 0; index < plan.marks.size(); ++index) {
    const mark_set& set = plan.marks[index];
    const auto [bottom, height] = row_span(set.row, plan.mark_rows);
    command += (index == 0 ? " " : ", ") + marks_block_name(index) + " using 1:(" +
               number(bottom) + "):(0):(" + number(height) + ") with vectors nohead linewidth " +
               number(mark_line_width) + " linecolor rgb '" + set.colour + "' notitle";
  }
  return command + "\n";
}

std::string mark_arrows(const picture& plan, const band& strip) {
  std::string commands;
  std::size_t drawn = 0;
  const double per_row = (strip.top - strip.bottom) / static_cast<double>(plan.mark_rows);
  for (const mark_set& set : plan.marks) {
    const double top = strip.top - static_cast<double>(set.row) * per_row;
    const double margin = per_row * (1.0 - mark_fill) / 2.0;
    for (const double x : set.x) {
      if (++drawn > max_window_marks) return commands;
      commands += "set arrow from first " + number(x) + ", " + screen(top - per_row + margin) +
                  " to first " + number(x) + ", " + screen(top - margin) + " nohead linewidth " +
                  number(mark_line_width) + " linecolor rgb '" + set.colour + "'\n";
    }
  }
  return commands;
}

// ---- a picture file: panels, from the top down, of the curves, the marks and the difference

// Only the lowest panel labels its x axis.
std::string x_axis_commands(const picture& plan, const tic_plan& tics, bool is_lowest) {
  if (!is_lowest) {
    return "unset xlabel\nset xtics " + number(tics.first) + ", " + number(tics.step) +
           "\nset format x ''\n";
  }
  return "set xlabel '" + x_label(plan.x) + "'\n" + tic_commands('x', tics);
}

std::string curves_panel(const picture& plan, const page_layout& layout,
                         const terminal_setup& terminal, const tic_plan& x) {
  const bool is_lowest = !layout.marks && !layout.difference;
  std::string commands = "set title " + quoted(plan.title) + " noenhanced\n";
  commands += margin_commands(layout, layout.curves);
  commands += x_axis_commands(plan, x, is_lowest);
  commands += "set ylabel 'Intensity'\n" + key_commands(plan, layout) + "set grid\nset xrange " +
              range_words(plan.x_range) + "\nset yrange " + range_words(plan.y_range) + "\n" +
              y_scale_commands(plan.y);
  if (plan.y == y_scale::linear) {
    commands += tic_commands('y', plan_tics(plan.y_range.low, plan.y_range.high,
                                            pixels_of(layout.curves, terminal.height),
                                            layout.text, false));
  }
  return commands + plot_command(plan, false);
}

// The panels under the curves share their sides and x axis, and have neither title nor key.
std::string lower_panel_start(const picture& plan, const band& area, const page_layout& layout) {
  std::string commands = "unset title\nunset key\nunset ylabel\n";
  if (plan.y == y_scale::log) commands += "unset logscale y\n";
  if (plan.y == y_scale::sqrt) commands += "unset nonlinear y\n";
  return commands + margin_commands(layout, area);
}

std::string marks_panel(const picture& plan, const page_layout& layout,
                        const terminal_setup& terminal, const tic_plan& x) {
  std::string commands = lower_panel_start(plan, *layout.marks, layout);
  commands += x_axis_commands(plan, x, !layout.difference);
  commands += "set xtics scale 0\nunset grid\nunset ytics\nset yrange [0:" +
              std::to_string(plan.mark_rows) + "]\n";
  commands += label_commands(plan, layout, terminal);
  commands += marks_plot(plan);
  if (layout.labels) commands += "unset label\n";
  return commands;
}

std::string difference_panel(const picture& plan, const page_layout& layout,
                             const terminal_setup& terminal, const tic_plan& x) {
  const axis_limits& range = *plan.difference_range;
  std::string commands = lower_panel_start(plan, *layout.difference, layout);
  commands += x_axis_commands(plan, x, true);
  commands += "set xtics scale 1\nset grid\nset yrange " + range_words(range) + "\n";
  commands += tic_commands('y', plan_tics(range.low, range.high,
                                          pixels_of(*layout.difference, terminal.height),
                                          layout.text, false));
  commands +=
      "set arrow from graph 0, first 0 to graph 1, first 0 nohead dashtype 2 linecolor rgb "
      "'#808080'\n";
  plot_entry entry = *plan.difference;
  entry.on_y2 = false;
  entry.title.reset();
  return commands + "plot " + entry_words(plan, entry) + "\n";
}

std::string file_commands(const picture& plan, const page_layout& layout,
                          const terminal_setup& terminal) {
  const tic_plan x = x_tics(plan, layout, terminal);
  std::string commands = "set multiplot\n" + curves_panel(plan, layout, terminal, x);
  if (layout.marks) commands += marks_panel(plan, layout, terminal, x);
  if (layout.difference) commands += difference_panel(plan, layout, terminal, x);
  return commands + "unset multiplot\n";
}

// ---- a window: one plot, so that gnuplot's zoom, pan and autoscale work on it ----

// The frame holds the difference strip under the curves; the curves' range is made longer below
// by the strip's height, the strip's range longer above by the curves' height.
struct window_ranges {
  band frame;
  axis_limits y;
  std::optional<axis_limits> y2;
};

window_ranges ranges_in_window(const picture& plan, const page_layout& layout) {
  window_ranges ranges{layout.curves, plan.y_range, std::nullopt};
  if (!layout.difference) return ranges;
  const band& strip = *layout.difference;
  const double curves_height = layout.curves.top - layout.curves.bottom;
  const double strip_height = strip.top - strip.bottom;
  ranges.frame.bottom = strip.bottom;
  ranges.y = extended_below(plan.y_range, plan.y, (layout.curves.bottom - strip.bottom) /
                                                      curves_height);
  const axis_limits& d = *plan.difference_range;
  ranges.y2 = axis_limits{
      d.low, d.high + (d.high - d.low) * (layout.curves.top - strip.top) / strip_height};
  return ranges;
}

std::string window_difference_commands(const picture& plan, const page_layout& layout,
                                       const window_ranges& ranges,
                                       const terminal_setup& terminal) {
  const axis_limits& d = *plan.difference_range;
  const tic_plan tics = plan_tics(d.low, d.high, pixels_of(*layout.difference, terminal.height),
                                  layout.text, false);
  return "set ytics " + number(plan.y_tics->low) + ", " + number(plan.y_tics->high) +
         "\nset ytics nomirror\nset y2range " + range_words(*ranges.y2) + "\nset y2tics " +
         number(tics.first) + ", " + number(tics.step) + ", " + number(d.high) +
         "\nset format y2 '%." + std::to_string(tics.decimals) +
         "f'\nset arrow from graph 0, second " + number(d.high) + " to graph 1, second " +
         number(d.high) +
         " nohead\nset arrow from graph 0, second 0 to graph 1, second 0 nohead dashtype 2 "
         "linecolor rgb '#808080'\n";
}

// "a" (autoscale) brings back the whole view as first drawn, with the difference strip and the
// marks where they were; "u" (unzoom) and the zoom itself are gnuplot's.
std::string home_binding(const picture& plan, const window_ranges& ranges) {
  std::string view = "set xrange " + range_words(plan.x_range) + "; set yrange " +
                     range_words(ranges.y);
  if (ranges.y2) view += "; set y2range " + range_words(*ranges.y2);
  return "bind 'a' '" + view + "; replot'\n";
}

std::string window_commands(const picture& plan, const page_layout& layout,
                            const terminal_setup& terminal) {
  const window_ranges ranges = ranges_in_window(plan, layout);
  std::string commands = "set title " + quoted(plan.title) + " noenhanced\n";
  commands += margin_commands(layout, ranges.frame);
  commands += "set xlabel '" + x_label(plan.x) + "'\n";
  if (layout.tic_label_drop > 0.0) {
    const std::string drop = "offset 0, -" + number(layout.tic_label_drop) + "\n";
    commands += "set xtics " + drop + "set xlabel " + drop;
  }
  commands += "set ylabel 'Intensity'\n" + key_commands(plan, layout) + "set grid\nset xrange " +
              range_words(plan.x_range) + "\nset yrange " + range_words(ranges.y) + "\n" +
              y_scale_commands(plan.y);
  if (layout.difference) {
    commands += window_difference_commands(plan, layout, ranges, terminal);
  }
  if (layout.marks) commands += mark_arrows(plan, *layout.marks);
  commands += label_commands(plan, layout, terminal);
  commands += home_binding(plan, ranges);
  return commands + plot_command(plan, true) + "print '" + std::string(window_open_line) +
         "'\npause mouse close\n";
}

page_contents contents_of(const picture& plan, bool is_window) {
  page_contents contents;
  contents.text = plan.text;
  contents.mark_rows = plan.mark_rows;
  contents.has_labels = !plan.labels.empty();
  contents.has_difference = plan.difference.has_value();
  contents.key = plan.key;
  for (const plot_entry& entry : plan.entries) {
    if (entry.title) contents.key_titles.push_back(*entry.title);
  }
  if (plan.difference && plan.difference->title) {
    contents.key_titles.push_back(*plan.difference->title);
  }
  contents.is_window = is_window;
  return contents;
}

// The curves must have room of their own above everything else; the layout promises it, and a
// picture drawn without it would turn the y axis upside down, so it is checked in every build.
void check_layout(const page_layout& layout) {
  const bool curves_have_room = layout.curves.bottom < layout.curves.top &&
                                (!layout.marks || layout.marks->bottom < layout.marks->top) &&
                                layout.left < layout.right;
  if (!curves_have_room) throw std::logic_error("curvista: the picture's layout has no room");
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

std::optional<std::string> choose_window_terminal(std::string_view terminals,
                                                  const char* preferred) {
  if (preferred != nullptr) {
    for (const std::string_view name : {"qt", "wxt", "x11"}) {
      if (name == preferred && names_terminal(terminals, name)) return std::string(name);
    }
  }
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

// Outside text (file names, plot-list lines, the output name, --title) reaches gnuplot here
// only, and only as a single-quoted string literal made by gnuplot_string_literal(), in these
// places: the window title of `set terminal`, the font of `set terminal` (--font), `set output`,
// `set title`, each `title` of `plot` (a file name, or the difference's "A − B") and each
// `set label` of a reflection's label (--hkl, from a pattern file's header). Every other word of the script is ours:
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
// The window title of the window terminals is plain text; a font name holds no comma (it would
// start the size) and no control character, which --font refuses. Titles go through displayed_text()
// first, so that they hold valid UTF-8 only; the output name is passed byte for byte (one with a
// control character is refused before gnuplot starts).
std::string drawing_commands(const picture& plan, const terminal_setup& terminal) {
  const page_layout layout =
      lay_out_page(contents_of(plan, terminal.is_window), terminal.width, terminal.height);
  check_layout(layout);
  // gnuplot's x11 window shows no UTF-8 text whatever the encoding, and with utf8 set it ends
  // "pause mouse" at once, which would leave a window that cannot zoom.
  std::string script = terminal.terminal == "x11" ? "" : "set encoding utf8\n";
  if (terminal.is_window) {
    return script + terminal_commands(terminal, plan) + window_commands(plan, layout, terminal);
  }
  script += mark_blocks(plan);
  script += terminal_commands(terminal, plan);
  return script + file_commands(plan, layout, terminal) + "unset output\n";
}

}  // namespace curvista
