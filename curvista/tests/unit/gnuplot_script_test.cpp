// Unit tests of curvista: the gnuplot commands and their string literals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/gnuplot_script.h"
#include "curvista/picture.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// ---- gnuplot string literals ----

// The text that a single-quoted gnuplot literal stands for, or nothing if `literal` is not one
// whole literal (a lone quote inside would end it early).
std::optional<std::string> read_back_literal(std::string_view literal) {
  // The size is checked first: it keeps front() and back() off an empty view, and a single quote,
  // whose front and back are the same character, from passing as a literal.
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::string text;
  for (std::size_t at = 0; at < body.size(); ++at) {
    if (body[at] == '\'') {
      // Inside the body a quote counts only as the first of a pair. In 'a'b' the quote is followed
      // by b, so the literal would end there and the rest would be read as commands; a quote at
      // the very end of the body has no partner either, and the size check keeps the look ahead
      // within bounds.
      if (at + 1 >= body.size() || body[at + 1] != '\'') return std::nullopt;
      // Steps to the second quote of the pair, which is then appended below, so that two quotes in
      // the literal give one in the text.
      ++at;
    }
    text += body[at];
  }
  return text;
}

TEST(gnuplot_string_literal, quotes_doubles_quotes_and_replaces_control_characters) {
  // In a single-quoted literal the quote is the one character that needs care, so backslashes,
  // backticks, @, $ and double quotes stay as they are. Two quotes become four, and six with the
  // enclosing pair. A control character turns into one question mark, so a name with a newline
  // cannot spread a command over two lines, while the bytes of UTF-8 letters are kept.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"tamrix.xy", "'tamrix.xy'"},
      {"", "''"},
      {"a'b;c.xy", "'a''b;c.xy'"},
      {"x\";system(\"touch PWNED\")\"'.xy", "'x\";system(\"touch PWNED\")\"''.xy'"},
      {"''", "''''''"},
      {"back\\slash\\", "'back\\slash\\'"},
      {"at@macro `touch PWNED` $d", "'at@macro `touch PWNED` $d'"},
      {"new\nline", "'new?line'"},
      {"cr\r tab\t del\x7f", "'cr? tab? del?'"},
      {"caf\xc3\xa9.xy", "'caf\xc3\xa9.xy'"},
  };
  for (const auto& [text, literal] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(gnuplot_string_literal(text), literal);
  }
}

TEST(gnuplot_string_literal, every_byte_value_gives_one_whole_literal_on_one_line) {
  std::string every_byte;
  // The counter is an int because an unsigned char would wrap round to 0 after 255 and the loop
  // would not end. The zero byte is added last, so code that stopped at it would give a text one
  // character short.
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  every_byte += '\0';
  const std::string literal = gnuplot_string_literal(every_byte);
  EXPECT_FALSE(has_control_character(literal));
  const std::optional<std::string> read_back = read_back_literal(literal);
  ASSERT_TRUE(read_back.has_value());
  // The text read back equals the printable form and not the input, because the control characters
  // were replaced on the way in.
  EXPECT_EQ(*read_back, printable_text(every_byte));
}

TEST(displayed_text, keeps_valid_utf8_and_replaces_other_bytes_and_control_characters) {
  // A bad sequence gives one question mark for each of its bytes, not one for the whole, so three
  // bytes of a surrogate show as three marks. The first row has good characters of two, three and
  // four bytes, which pass unchanged.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.xy",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.xy"},
      {"\xff\xfe.xy", "??.xy"},
      {"\xc3", "?"},                        // cut short
      {"\xc0\xaf \xe0\x80\xaf", "?? ???"},  // overlong forms
      {"\xed\xa0\x80", "???"},              // a surrogate
      {"\xf4\x90\x80\x80", "????"},         // above U+10FFFF
      {"\xc3\xa9\n\x7f", "\xc3\xa9??"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(displayed_text(text), shown);
  }
}

TEST(printable_text, replaces_control_characters_only) {
  // Where char is signed the two bytes of é are negative, so a plain comparison with the blank
  // would wrongly take them for control characters.
  EXPECT_EQ(printable_text("a\nb\rc\x01\x1f\x7f d'e\xc3\xa9"), "a?b?c??? d'e\xc3\xa9");
  EXPECT_TRUE(has_control_character("a\nb"));
  // The length is given because a view made from the bare literal would end at the zero byte and
  // hold the "a" alone.
  EXPECT_TRUE(has_control_character(std::string_view("a\0b", 3)));
  EXPECT_FALSE(has_control_character("a'b;c \xc3\xa9.xy"));
}

// ---- terminals ----

TEST(choose_terminal, prefers_qt_wxt_x11_and_the_cairo_terminals_matching_whole_names) {
  // The names are separated by blanks, with a newline at the end as part of the list.
  const std::string_view full = " canvas dumb pdfcairo png pngcairo qt svg wxt x11 \n";
  EXPECT_EQ(choose_window_terminal(full), "qt");
  // The order of preference is fixed and does not follow the list: x11 stands before wxt here, yet
  // wxt is chosen.
  EXPECT_EQ(choose_window_terminal(" dumb x11 wxt png"), "wxt");
  EXPECT_EQ(choose_window_terminal(" dumb x11 png"), "x11");
  EXPECT_EQ(choose_window_terminal(" qtx xx11 wxtx pngcairo"), std::nullopt);
  EXPECT_EQ(choose_file_terminal(full, output_format::png), "pngcairo");
  EXPECT_EQ(choose_file_terminal(full, output_format::svg), "svg");
  EXPECT_EQ(choose_file_terminal(full, output_format::pdf), "pdfcairo");
  // PNG falls back on the plain png terminal when pngcairo is missing, whereas PDF has no such
  // second choice: a list with pdf alone gives none.
  EXPECT_EQ(choose_file_terminal(" dumb png x11", output_format::png), "png");
  EXPECT_EQ(choose_file_terminal(" epscairo pngx apng pdf svgx", output_format::png), std::nullopt);
  EXPECT_EQ(choose_file_terminal(" pdf", output_format::pdf), std::nullopt);
  EXPECT_EQ(choose_file_terminal("", output_format::svg), std::nullopt);
}

// ---- the gnuplot commands ----

std::vector<std::string> split_at_newlines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each round takes the text from start up to the next newline, without the newline itself. Text
  // after the last newline is not returned; it leaves start short of the size and fails the check
  // below. For "a\nb" the result is "a" alone, with start at 2 and a size of 3.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the last command is not ended";
  return lines;
}

TEST(data_block, holds_the_numbers_alone_in_their_shortest_form) {
  // The index counts from 0 but the block names from 1, so index 0 gives $curve1 and index 11
  // gives $curve12. The numbers lose trailing zeros and keep their full value: 30.0 becomes 30.
  EXPECT_EQ(data_block(0, {{29.875, 757.82483}, {-1.5, 1e-300}, {30.0, 0.0}}),
            "$curve1 << EOD\n29.875 757.82483\n-1.5 1e-300\n30 0\nEOD\n");
  EXPECT_EQ(data_block(11, {{1.0, 2.0}}), "$curve12 << EOD\n1 2\nEOD\n");
}

TEST(gnuplot_output_name, gives_relative_paths_a_leading_dot_slash) {
  // gnuplot takes an output name that opens with | as a command to pipe into and expands a leading
  // ~, so a name that starts with neither a slash nor a dot gets "./" in front and is then just a
  // file.
  EXPECT_EQ(gnuplot_output_name("out.png"), "./out.png");
  EXPECT_EQ(gnuplot_output_name("|touch X.png"), "./|touch X.png");
  EXPECT_EQ(gnuplot_output_name("<x.png"), "./<x.png");
  EXPECT_EQ(gnuplot_output_name("~/x.png"), "./~/x.png");
  EXPECT_EQ(gnuplot_output_name("-o.png"), "./-o.png");
  EXPECT_EQ(gnuplot_output_name("/tmp/x.png"), "/tmp/x.png");
  EXPECT_EQ(gnuplot_output_name("./-h.png"), "./-h.png");
  EXPECT_EQ(gnuplot_output_name(".hidden.png"), ".hidden.png");
}

// A pattern of 900 counts from 20 to 40 degrees, with two labelled reflections in its header.
curve_data sample_curve(std::string name) {
  // The height of 900 explains the y range found in several tests. The data fill 92 % of the
  // frame, 900 / 0.92 = 978.26, with 3 % of that left below and 5 % above, which gives -29.35 and
  // 948.91.
  return {std::move(name),
          {{20.0, 0.0}, {30.0, 900.0}, {40.0, 0.0}},
          {{1, 25.0, 900.0, "1 1 1"}, {2, 35.5, 400.0, "2 2 0"}}};
}

// The false marks a terminal that writes a file; the window terminals further down have true and
// no file name.
const terminal_setup png_terminal = {"pngcairo", false, "out.png", 1000, 600};
// The largest size is 90 and the difference axis reaches 1.25 times that, hence the 112.5 on both
// sides of zero in the tests that use it.
const std::vector<data_point> sample_difference = {{20.0, -90.0}, {30.0, 0.0}, {40.0, 90.0}};

std::string script_for(const std::vector<curve_data>& curves, const plot_options& options,
                       const terminal_setup& terminal = png_terminal,
                       const std::optional<std::vector<data_point>>& difference = {}) {
  // The layout is planned from the options and then written out for the terminal, so the tests
  // below cover both steps, and a changed number may come from either.
  return drawing_commands(plan_picture(curves, difference, options), terminal);
}

// Each of `wanted` is a whole line of `script`.
void expect_lines(const std::string& script, const std::vector<std::string>& wanted) {
  const std::vector<std::string> lines = split_at_newlines(script);
  for (const std::string& line : wanted) {
    // The place of a line in the script is not checked, so tests that rely on this helper say
    // nothing about the order of the commands.
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << script;
  }
}

TEST(drawing_commands, draw_a_pattern_over_a_panel_of_its_reflection_marks) {
  // The one test that fixes the whole script and its order. $curve1 is plotted but not defined
  // here, since data_block writes that block. The strip of marks begins at 0.1344, where the frame
  // of the curves ends, so the two touch. A mark is 0.7 of its row high and starts at (1 - 0.7) /
  // 2, which in doubles is 0.15000000000000002. Numbers are compared as text, so even a reordered
  // calculation can change the last digits and fail the test.
  const std::vector<std::string> expected = {
      "set encoding utf8",
      "$marks1 << EOD",
      "25",
      "35.5",
      "EOD",
      "set terminal pngcairo noenhanced size 1000,600 font ',12'",
      "set output './out.png'",
      "set multiplot",
      // The curves: title, key right of the plot, no x labels (the panel below has them).
      "set title 'a.xy' noenhanced",
      "set lmargin at screen 0.12528",
      "set rmargin at screen 0.88912",
      "set tmargin at screen 0.936",
      "set bmargin at screen 0.1344",
      "unset xlabel",
      "set xtics 20, 2",
      "set format x ''",
      "set ylabel 'Intensity'",
      "set key at screen 0.8992, screen 0.936 left top vertical Left reverse samplen 2 noenhanced",
      "set grid",
      "set xrange [20:40]",
      "set yrange [-29.347826086956523:948.9130434782609]",
      "set ytics 0, 100",
      "set format y '%.0f'",
      "plot $curve1 using 1:2 with lines linewidth 1.5 dashtype 1 linecolor rgb '#000000' "
      "title 'a.xy' noenhanced",
      // The marks, in a strip of their own under the curves, as data.
      "unset title",
      "unset key",
      "unset ylabel",
      "set lmargin at screen 0.12528",
      "set rmargin at screen 0.88912",
      "set tmargin at screen 0.1344",
      "set bmargin at screen 0.10880000000000001",
      "set xlabel '2θ (°)'",
      "set xtics 20, 2",
      "set format x '%.0f'",
      "set xtics scale 0",
      "unset grid",
      "unset ytics",
      "set yrange [0:1]",
      "plot $marks1 using 1:(0.15000000000000002):(0):(0.7) with vectors nohead linewidth 1.5 "
      "linecolor rgb '#000000' notitle",
      "unset multiplot",
      "unset output",
  };
  EXPECT_EQ(split_at_newlines(script_for({sample_curve("a.xy")}, plot_options{})), expected);
}

TEST(drawing_commands, follow_the_axis_options) {
  struct option_case {
    std::string what;
    plot_options options;
    std::vector<std::string> lines;  // each found whole in the script
    // The default lets a row leave this out when there is nothing that must be missing.
    std::vector<std::string> absent = {};
  };
  plot_options no_ticks;
  no_ticks.ticks = false;
  plot_options zoomed;
  zoomed.range = axis_limits{30.0, 36.0};
  plot_options square_root;
  square_root.y = y_scale::sqrt;
  plot_options logarithmic;
  logarithmic.y = y_scale::log;
  plot_options titled;
  titled.title = "Si 'at' 2θ `id`";
  plot_options in_d;
  in_d.x = x_quantity::d;
  in_d.wavelength = 1.5405929;
  // Starts from the d options to keep their wavelength, which Q needs as well.
  plot_options in_q = in_d;
  in_q.x = x_quantity::q;
  // The margins of 3 % and 5 % are taken on the scale as drawn. For sqrt, the root of 900 is 30,
  // 30 / 0.92 = 32.61, and the top is 31.63 squared, about 1000.48. For log, the single positive
  // value 900 is first widened by half a decade each way, which gives 264 to 3225 with the
  // margins; points of zero have no logarithm and are lifted to the lower edge. In d the ends
  // change places: 40 degrees gives the small end, 2.25. The zoomed range keeps the mark at 35.5
  // and drops the one at 25.
  const std::vector<option_case> cases = {
      {"--no-ticks",
       no_ticks,
       {"set yrange [-29.347826086956523:948.9130434782609]", "set xlabel '2θ (°)'"},
       {"$marks", "unset multiplot\nunset output\n" + std::string("x")}},
      {"--range", zoomed, {"set xrange [30:36]", "set xtics 30, 0.5", "$marks1 << EOD\n35.5\nEOD"}},
      {"--y sqrt",
       square_root,
       {"set yrange [-0.9569943289224953:1000.484404536862]",
        "set nonlinear y via sgn(y)*sqrt(abs(y)) inverse sgn(y)*y*y", "unset nonlinear y"},
       {"set ytics 0"}},
      {"--y log",
       logarithmic,
       {"set logscale y", "set yrange [264.01816835809854:3225.4501600671047]",
        "unset logscale y",
        "plot $curve1 using 1:($2 > 264.01816835809854 ? $2 : 264.01816835809854) with lines "
        "linewidth 1.5 dashtype 1 linecolor rgb '#000000' title 'a.xy' noenhanced"}},
      {"--title", titled, {"set title 'Si ''at'' 2θ `id`' noenhanced"}},
      {"--x d", in_d, {"set xlabel 'd (Å)'", "set xrange [2.252196149940006:4.435960459530326]"}},
      {"--x q",
       in_q,
       {"set xlabel 'Q (Å⁻¹)'", "set xrange [1.4164204943893577:2.789803768800048]"}},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<curve_data> curves = {sample_curve("a.xy")};
    for (data_point& p : curves[0].points) {
      // The points of a curve are expected in the quantity of the x axis already, so the test
      // converts them before planning. The reflections keep their angles in degrees.
      p.two_theta = axis_x(p.two_theta, c.options.x, c.options.wavelength).value();
    }
    const std::string script = script_for(curves, c.options);
    std::vector<std::string> whole_lines;
    for (const std::string& line : c.lines) {
      // A wanted text that spans several lines, such as the block of marks, can equal no single
      // line and is looked for in the whole script instead.
      if (line.find('\n') == std::string::npos) {
        whole_lines.push_back(line);
      } else {
        EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;
      }
    }
    expect_lines(script, whole_lines);
    for (const std::string& text : c.absent) EXPECT_EQ(script.find(text), std::string::npos);
  }
}

TEST(drawing_commands, name_the_terminal_its_size_and_its_type_for_every_output) {
  plot_options options;
  plot_options typed;
  typed.font_family = "Latin Modern Roman's";
  typed.font_size = 9.5;
  typed.line_width = 1.5;
  struct terminal_case {
    terminal_setup terminal;
    plot_options options;
    std::vector<std::string> lines;
  };
  // Without a size of its own the type follows the picture: 12 points at 1000 by 600, 8 at 640 by
  // 480. The sizes of a PDF are hundredths of an inch, so 350 by 250 becomes 3.5in by 2.5in.
  // Quotes are doubled in the file name, the font family and the window title alike.
  const std::vector<terminal_case> cases = {
      {{"pngcairo", false, "|out dir/it's.png", 640, 480},
       options,
       {"set terminal pngcairo noenhanced size 640,480 font ',8'",
        "set output './|out dir/it''s.png'"}},
      {{"svg", false, "/tmp/x.svg", 1000, 600},
       options,
       {"set terminal svg noenhanced size 1000,600 font ',12'", "set output '/tmp/x.svg'"}},
      // A column-width PDF: 3.5 by 2.5 inches, 8 point type.
      {{"pdfcairo", false, "p.pdf", 350, 250},
       options,
       {"set terminal pdfcairo noenhanced size 3.5in,2.5in font ',8'", "set output './p.pdf'"}},
      {{"pngcairo", false, "t.png", 1000, 600},
       typed,
       {"set terminal pngcairo noenhanced size 1000,600 font 'Latin Modern Roman''s,9.5' "
        "linewidth 1.5"}},
      {{"qt", true, {}, 1000, 600},
       options,
       {"set terminal qt persist noenhanced size 1000,600 font ',12' title 'it''s.xy'"}},
  };
  for (const terminal_case& c : cases) {
    SCOPED_TRACE(c.terminal.terminal);
    plot_options sized = c.options;  // as the command line gives them
    // The size goes in twice, because the plan reads it from the options and the terminal command
    // from the setup; if they differed, the margins would be worked out for another picture than
    // the one drawn.
    sized.width = c.terminal.width;
    sized.height = c.terminal.height;
    if (c.terminal.terminal == "pdfcairo") sized.format = output_format::pdf;
    const std::string script = script_for({sample_curve("it's.xy")}, sized, c.terminal);
    expect_lines(script, c.lines);
    const std::vector<std::string> lines = split_at_newlines(script);
    // A file is finished by unset output, which closes it, while a window needs gnuplot to stay
    // alive until the user closes it.
    if (c.terminal.is_window) {
      EXPECT_EQ(lines.back(), "pause mouse close");  // gnuplot stays to redraw the window
    } else {
      EXPECT_EQ(lines.back(), "unset output");
    }
  }
}

TEST(drawing_commands, draw_a_plot_list_background_first_and_the_pattern_last_and_strong) {
  plot_options options;
  options.is_plot_list = true;
  const std::vector<curve_data> curves = {
      sample_curve("tamrix.xy"),
      {"tamrix.bac", {{20.0, 0.0}, {40.0, 0.0}}, {}},
      {"tamrix_01.xy", {{20.0, 0.0}, {25.0, 900.0}, {40.0, 0.0}}, {{1, 25.0, 900.0, "1 1 1"}}},
      {"tamrix_02.xy", {{20.0, 0.0}, {35.5, 400.0}, {40.0, 0.0}}, {{2, 35.5, 400.0, ""}}},
  };
  const std::string style = " with lines linewidth ";
  // gnuplot draws the curves of one plot command in their order, later ones on top, so the pattern
  // $curve1 comes last. The keyentry at the front keeps its name first in the key all the same,
  // and notitle keeps it from being listed twice. A part is named by the number, indices and
  // position of its reflection, and an empty index text drops the brackets: "#2  35.50".
  expect_lines(script_for(curves, options),
               {
                   "set title 'tamrix.xy' noenhanced",
                   "plot keyentry" + style +
                       "2 dashtype 1 linecolor rgb '#000000' title 'tamrix.xy' "
                       "noenhanced, $curve2 using 1:2" +
                       style +
                       "1.5 dashtype 2 linecolor rgb '#808080' "
                       "title 'background' noenhanced, $curve3 using 1:2" +
                       style +
                       "1 dashtype 1 linecolor "
                       "rgb '#e6194b' title '#1 (1 1 1)  25.00' noenhanced, $curve4 using 1:2" +
                       style +
                       "1 dashtype 1 "
                       "linecolor rgb '#3cb44b' title '#2  35.50' noenhanced, $curve1 using 1:2" +
                       style + "2 dashtype 1 linecolor rgb '#000000' notitle",
                   // One row, each reflection in its curve's colour.
                   "plot $marks1 using 1:(0.15000000000000002):(0):(0.7) with vectors nohead "
                   "linewidth 1.5 linecolor rgb '#e6194b' notitle, $marks2 using "
                   "1:(0.15000000000000002):(0):(0.7) with vectors nohead linewidth 1.5 "
                   "linecolor rgb '#3cb44b' notitle",
               });
}

TEST(drawing_commands, draw_the_difference_in_a_panel_with_its_own_scale_and_zero_line) {
  plot_options options;
  options.difference = true;
  const std::string script = script_for({sample_curve("a.xy"), sample_curve("b'.xy")}, options,
                                        png_terminal, sample_difference);
  // The two patterns take $curve1 and $curve2, so the difference becomes $curve3. The range of 0
  // to 2 belongs to the strip of marks, one row for each pattern. The panel's range is the same on
  // both sides, which puts the dashed zero line in its middle.
  expect_lines(script, {
                           // Named in the curves' key, drawn in its own panel at the bottom.
                           "plot $curve1 using 1:2 with lines linewidth 1.5 dashtype 1 linecolor "
                           "rgb '#000000' title 'a.xy' noenhanced, $curve2 using 1:2 with lines "
                           "linewidth 1.5 dashtype 1 linecolor rgb '#e6194b' title 'b''.xy' "
                           "noenhanced, keyentry with lines linewidth 1 dashtype 1 linecolor rgb "
                           "'#4363d8' title 'a.xy − b''.xy' noenhanced",
                           "set yrange [0:2]",
                           "set tmargin at screen 0.27424000000000004",
                           "set bmargin at screen 0.10880000000000001",
                           "set yrange [-112.5:112.5]",
                           "set ytics -100, 100",
                           "set arrow from graph 0, first 0 to graph 1, first 0 nohead dashtype 2 "
                           "linecolor rgb '#808080'",
                           "plot $curve3 using 1:2 with lines linewidth 1 dashtype 1 linecolor "
                           "rgb '#4363d8' notitle",
                       });
}

TEST(drawing_commands, keep_a_window_zoomable_with_its_marks_under_the_frame) {
  plot_options options;
  options.difference = true;
  options.hkl_labels = 1;
  const std::string script = script_for({sample_curve("a.xy"), sample_curve("b'.xy")}, options,
                                        {"wxt", true, {}, 1000, 600}, sample_difference);
  // A window has a single plot, because zooming with the mouse does not carry over to the other
  // panels of a multiplot. The marks are therefore arrows, not a plotted block.
  EXPECT_EQ(script.find("multiplot"), std::string::npos);
  EXPECT_EQ(script.find("$marks"), std::string::npos);
  // The difference shares the frame on a second y axis and gets the bottom fifth: its 225 units
  // from -112.5 to 112.5 are a fifth of the 1125 up to 1012.5. The curves make room for it: 978.26
  // / 0.8 = 1222.83 units below the same top put the lower end at -273.91. The arrows take x from
  // the axis and y from the screen, so they follow a zoom sideways but stay under the frame. The
  // key 'a' sets the three ranges again. With one label asked for, it goes to the stronger
  // reflection.
  expect_lines(
      script,
      {
          "set bmargin at screen 0.20479999999999998",  // the frame's bottom, over the marks
          "set xtics offset 0, -3",  // the tic labels under them and the labels
          "set yrange [-273.91304347826093:948.9130434782609]",
          "set ytics 0, 200",
          "set y2range [-112.5:1012.4999999999999]",
          "set y2tics -100, 100, 112.5",
          "set arrow from graph 0, second 0 to graph 1, second 0 nohead dashtype 2 linecolor "
          "rgb '#808080'",
          "set arrow from first 25, screen 0.13824000000000003 to first 25, screen 0.15616 "
          "nohead linewidth 1.5 linecolor rgb '#000000'",
          "set arrow from first 35.5, screen 0.11264000000000002 to first 35.5, screen 0.13056 "
          "nohead linewidth 1.5 linecolor rgb '#e6194b'",
          "set label '1 1 1' at first 25, screen 0.1824 centre noenhanced",
          "bind 'a' 'set xrange [20:40]; set yrange [-273.91304347826093:948.9130434782609]; set "
          "y2range [-112.5:1012.4999999999999]; replot'",
          "pause mouse close",
      });
  EXPECT_NE(script.find("$curve3 using 1:2 axes x1y2 with lines"), std::string::npos);
}

TEST(drawing_commands, place_the_key_as_asked) {
  // Outside, the key is pinned at 0.8992 of the screen, just right of the frame that ends at
  // 0.88912. Below, it is laid out in rows, which is why a limit on columns appears there alone.
  const std::vector<std::pair<key_place, std::string>> cases = {
      {key_place::outside,
       "set key at screen 0.8992, screen 0.936 left top vertical Left reverse samplen 2 "
       "noenhanced"},
      {key_place::inside, "set key inside right top vertical Left reverse samplen 2 noenhanced"},
      {key_place::below,
       "set key at screen 0.5, screen 0 center bottom horizontal Left reverse samplen 2 "
       "noenhanced maxcols 7"},
      {key_place::off, "unset key"},
  };
  for (const auto& [place, line] : cases) {
    plot_options options;
    options.key = place;
    const std::string script = script_for({sample_curve("a.xy")}, options);
    SCOPED_TRACE(line);
    expect_lines(script, {line});
    // Inside, below or off, the plot takes the width the key would have taken.
    if (place != key_place::outside) expect_lines(script, {"set rmargin at screen 0.96976"});
  }
}

TEST(drawing_commands, label_the_strongest_marks_leaving_out_labels_that_would_overlap) {
  curve_data crowded = sample_curve("a.xy");
  // The frame is about 764 pixels wide for 20 degrees, some 38 for each degree, so 30.0 and 30.5
  // lie about 4 and 15 pixels from 30.1, too close for text. Labels go to the strongest first, so
  // the 900 at 30.1 wins over its neighbours. With four asked for, the last reflection is the
  // fifth by intensity and gets none.
  crowded.reflections = {{1, 30.0, 500.0, "1 1 1"},
                         {2, 30.1, 900.0, "2 0 0"},   // strongest: kept
                         {3, 30.5, 800.0, "2 2 0"},   // overlaps #2 at 1000 pixels: left out
                         {4, 36.0, 100.0, "3 1 1"},   // far off: kept
                         {5, 37.0, 50.0, "2 2 2"}};   // not among the three strongest
  plot_options options;
  options.hkl_labels = 4;
  const std::string script = script_for({crowded}, options);
  std::vector<std::string> labels;
  for (const std::string& line : split_at_newlines(script)) {
    // Searching backwards from position 0 can match at the very start alone, so this picks the
    // lines that begin with the command.
    if (line.rfind("set label ", 0) == 0) labels.push_back(line);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "set label '2 0 0' at first 30.1, screen 0.1568 centre noenhanced",
                        "set label '3 1 1' at first 36, screen 0.1568 centre noenhanced",
                    }));
  // gnuplot keeps labels from one plot to the next, so they have to be removed before another
  // panel is drawn.
  expect_lines(script, {"unset label"});
}

TEST(drawing_commands, keep_the_curves_most_of_the_height_with_a_hundred_rows_of_marks) {
  std::vector<curve_data> curves;
  // A hundred rows at the usual 0.0256 of the screen would need 2.56 screens. The strip is held to
  // a quarter of the height instead: from 0.1088 to 0.936 there is 0.8272, a quarter of it is
  // 0.2068, and so the curves begin at 0.3156.
  for (int k = 0; k < 100; ++k) curves.push_back(sample_curve("f" + std::to_string(k) + ".xy"));
  plot_options options;
  const std::string script = script_for(curves, options);
  expect_lines(script, {"set yrange [0:100]", "set yrange [-29.347826086956523:948.9130434782609]",
                        "set tmargin at screen 0.936", "set bmargin at screen 0.31560000000000005"});
  // However thin the rows get, no curve loses its marks: the last one still has a block with both
  // positions.
  EXPECT_NE(script.find("$marks100 << EOD\n25\n35.5\nEOD\n"), std::string::npos);
}

}  // namespace
}  // namespace curvista
