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
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::string text;
  for (std::size_t at = 0; at < body.size(); ++at) {
    if (body[at] == '\'') {
      if (at + 1 >= body.size() || body[at + 1] != '\'') return std::nullopt;
      ++at;
    }
    text += body[at];
  }
  return text;
}

TEST(gnuplot_string_literal, quotes_doubles_quotes_and_replaces_control_characters) {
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
  for (int byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  every_byte += '\0';
  const std::string literal = gnuplot_string_literal(every_byte);
  EXPECT_FALSE(has_control_character(literal));
  const std::optional<std::string> read_back = read_back_literal(literal);
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ(*read_back, printable_text(every_byte));
}

TEST(displayed_text, keeps_valid_utf8_and_replaces_other_bytes_and_control_characters) {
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
  EXPECT_EQ(printable_text("a\nb\rc\x01\x1f\x7f d'e\xc3\xa9"), "a?b?c??? d'e\xc3\xa9");
  EXPECT_TRUE(has_control_character("a\nb"));
  EXPECT_TRUE(has_control_character(std::string_view("a\0b", 3)));
  EXPECT_FALSE(has_control_character("a'b;c \xc3\xa9.xy"));
}

// ---- terminals ----

TEST(choose_terminal, prefers_qt_wxt_x11_and_the_cairo_terminals_matching_whole_names) {
  const std::string_view full = " canvas dumb pdfcairo png pngcairo qt svg wxt x11 \n";
  EXPECT_EQ(choose_window_terminal(full), "qt");
  EXPECT_EQ(choose_window_terminal(" dumb x11 wxt png"), "wxt");
  EXPECT_EQ(choose_window_terminal(" dumb x11 png"), "x11");
  EXPECT_EQ(choose_window_terminal(" qtx xx11 wxtx pngcairo"), std::nullopt);
  EXPECT_EQ(choose_file_terminal(full, output_format::png), "pngcairo");
  EXPECT_EQ(choose_file_terminal(full, output_format::svg), "svg");
  EXPECT_EQ(choose_file_terminal(full, output_format::pdf), "pdfcairo");
  EXPECT_EQ(choose_file_terminal(" dumb png x11", output_format::png), "png");
  EXPECT_EQ(choose_file_terminal(" epscairo pngx apng pdf svgx", output_format::png), std::nullopt);
  EXPECT_EQ(choose_file_terminal(" pdf", output_format::pdf), std::nullopt);
  EXPECT_EQ(choose_file_terminal("", output_format::svg), std::nullopt);
}

// ---- the gnuplot commands ----

std::vector<std::string> split_at_newlines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the last command is not ended";
  return lines;
}

TEST(data_block, holds_the_numbers_alone_in_their_shortest_form) {
  EXPECT_EQ(data_block(0, {{29.875, 757.82483}, {-1.5, 1e-300}, {30.0, 0.0}}),
            "$curve1 << EOD\n29.875 757.82483\n-1.5 1e-300\n30 0\nEOD\n");
  EXPECT_EQ(data_block(11, {{1.0, 2.0}}), "$curve12 << EOD\n1 2\nEOD\n");
}

TEST(gnuplot_output_name, gives_relative_paths_a_leading_dot_slash) {
  EXPECT_EQ(gnuplot_output_name("out.png"), "./out.png");
  EXPECT_EQ(gnuplot_output_name("|touch X.png"), "./|touch X.png");
  EXPECT_EQ(gnuplot_output_name("<x.png"), "./<x.png");
  EXPECT_EQ(gnuplot_output_name("~/x.png"), "./~/x.png");
  EXPECT_EQ(gnuplot_output_name("-o.png"), "./-o.png");
  EXPECT_EQ(gnuplot_output_name("/tmp/x.png"), "/tmp/x.png");
  EXPECT_EQ(gnuplot_output_name("./-h.png"), "./-h.png");
  EXPECT_EQ(gnuplot_output_name(".hidden.png"), ".hidden.png");
}

// A pattern of 900 counts from 20 to 40 degrees, with two reflections in its header.
curve_data sample_curve(std::string name) {
  return {std::move(name), {{20.0, 0.0}, {30.0, 900.0}, {40.0, 0.0}}, {{1, 25.0}, {2, 35.5}}};
}

std::string script_for(const std::vector<curve_data>& curves, const plot_options& options,
                       const terminal_setup& terminal = {"pngcairo", false, "out.png", 1000, 600},
                       const std::optional<std::vector<data_point>>& difference = {}) {
  return drawing_commands(plan_picture(curves, difference, options), terminal);
}

// The commands every picture of sample_curve() begins with, up to and including the y range.
std::vector<std::string> common_lines(const std::string& yrange) {
  return {
      "set encoding utf8",
      "set terminal pngcairo noenhanced size 1000,600",
      "set output './out.png'",
      "set title 'a.xy' noenhanced",
      "set xlabel '2θ (°)'",
      "set ylabel 'Intensity'",
      "set key outside right top vertical Left reverse noenhanced",
      "set grid",
      "set xrange [20:40]",
      "set yrange " + yrange,
  };
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(drawing_commands, draw_a_pattern_with_its_reflection_ticks_under_the_curve) {
  plot_options options;
  const std::vector<std::string> expected = joined(
      common_lines("[-50:950]"),
      {
          "set arrow from first 25, graph 0.01 to first 25, graph 0.04 nohead linewidth 1.5 "
          "linecolor rgb '#000000'",
          "set arrow from first 35.5, graph 0.01 to first 35.5, graph 0.04 nohead linewidth 1.5 "
          "linecolor rgb '#000000'",
          "plot $curve1 using 1:2 with lines linewidth 1.5 dashtype 1 linecolor rgb '#000000' "
          "title 'a.xy' noenhanced",
          "unset output",
      });
  EXPECT_EQ(split_at_newlines(script_for({sample_curve("a.xy")}, options)), expected);
}

TEST(drawing_commands, follow_the_axis_options) {
  struct option_case {
    std::string what;
    plot_options options;
    std::vector<std::string> lines;  // each found whole in the script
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
  plot_options in_q = in_d;
  in_q.x = x_quantity::q;
  const std::vector<option_case> cases = {
      {"--no-ticks",
       no_ticks,
       {"set yrange [-19.35483870967742:948.3870967741935]"},
       {"set arrow"}},
      {"--range",
       zoomed,
       {"set xrange [30:36]",
        "set arrow from first 35.5, graph 0.01 to first 35.5, graph 0.04 nohead linewidth 1.5 "
        "linecolor rgb '#000000'"},
       {"first 25,"}},
      {"--y sqrt",
       square_root,
       {"set yrange [-2.777777777777778:1002.7777777777778]",
        "set nonlinear y via sgn(y)*sqrt(abs(y)) inverse sgn(y)*y*y"}},
      {"--y log",
       logarithmic,
       {"set logscale y", "set yrange [250.43034619864127:3234.4322974241622]",
        "plot $curve1 using 1:($2 > 250.43034619864127 ? $2 : 250.43034619864127) with lines "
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
      p.two_theta = axis_x(p.two_theta, c.options.x, c.options.wavelength).value();
    }
    const std::string script = script_for(curves, c.options);
    const std::vector<std::string> lines = split_at_newlines(script);
    for (const std::string& line : c.lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << script;
    }
    for (const std::string& text : c.absent) EXPECT_EQ(script.find(text), std::string::npos);
  }
}

TEST(drawing_commands, name_the_terminal_and_its_size_for_every_output) {
  const plot_options options;
  const std::vector<std::pair<terminal_setup, std::vector<std::string>>> cases = {
      {{"pngcairo", false, "|out dir/it's.png", 640, 480},
       {"set terminal pngcairo noenhanced size 640,480", "set output './|out dir/it''s.png'"}},
      {{"svg", false, "/tmp/x.svg", 1000, 600},
       {"set terminal svg noenhanced size 1000,600", "set output '/tmp/x.svg'"}},
      {{"pdfcairo", false, "p.pdf", 850, 1100},
       {"set terminal pdfcairo noenhanced size 8.5in,11in", "set output './p.pdf'"}},
      {{"qt", true, {}, 1000, 600},
       {"set terminal qt persist noenhanced size 1000,600 title 'it''s.xy'"}},
  };
  for (const auto& [terminal, lines] : cases) {
    SCOPED_TRACE(terminal.terminal);
    const std::vector<std::string> script =
        split_at_newlines(script_for({sample_curve("it's.xy")}, options, terminal));
    ASSERT_GE(script.size(), 3u);
    EXPECT_EQ(script[1], lines[0]);
    if (terminal.is_window) {
      EXPECT_EQ(script[2], "set title 'it''s.xy' noenhanced");
      EXPECT_EQ(script.back().rfind("plot ", 0), 0u);
    } else {
      EXPECT_EQ(script[2], lines[1]);
      EXPECT_EQ(script.back(), "unset output");
    }
  }
}

TEST(drawing_commands, draw_a_plot_list_background_first_and_the_pattern_last_and_strong) {
  plot_options options;
  options.is_plot_list = true;
  const std::vector<curve_data> curves = {
      sample_curve("tamrix.xy"),
      {"tamrix.bac", {{20.0, 0.0}, {40.0, 0.0}}, {}},
      {"tamrix_01.xy", {{20.0, 0.0}, {25.0, 900.0}, {40.0, 0.0}}, {{1, 25.0}}},
      {"tamrix_02.xy", {{20.0, 0.0}, {35.5, 400.0}, {40.0, 0.0}}, {{2, 35.5}}},
  };
  const std::string style = " with lines linewidth ";
  const std::vector<std::string> expected = joined(
      common_lines("[-50:950]"),
      {
          "set arrow from first 25, graph 0.01 to first 25, graph 0.04 nohead linewidth 1.5 "
          "linecolor rgb '#e6194b'",
          "set arrow from first 35.5, graph 0.01 to first 35.5, graph 0.04 nohead linewidth 1.5 "
          "linecolor rgb '#3cb44b'",
          "plot keyentry" + style +
              "2 dashtype 1 linecolor rgb '#000000' title 'tamrix.xy' "
              "noenhanced, $curve2 using 1:2" +
              style +
              "1.5 dashtype 2 linecolor rgb '#808080' "
              "title 'background' noenhanced, $curve3 using 1:2" +
              style +
              "1 dashtype 1 linecolor "
              "rgb '#e6194b' title '#1  25.00' noenhanced, $curve4 using 1:2" +
              style +
              "1 dashtype 1 "
              "linecolor rgb '#3cb44b' title '#2  35.50' noenhanced, $curve1 using 1:2" +
              style + "2 dashtype 1 linecolor rgb '#000000' notitle",
          "unset output",
      });
  std::vector<std::string> lines = split_at_newlines(script_for(curves, options));
  lines[3] = "set title 'a.xy' noenhanced";  // the title is the plot list's first file
  EXPECT_EQ(lines, expected);
}

TEST(drawing_commands, draw_the_difference_in_a_strip_on_its_own_axis) {
  plot_options options;
  options.difference = true;
  const std::vector<data_point> difference = {{20.0, -90.0}, {30.0, 0.0}, {40.0, 90.0}};
  const std::string script = script_for({sample_curve("a.xy"), sample_curve("b'.xy")}, options,
                                        {"pngcairo", false, "out.png", 1000, 600}, difference);
  const std::vector<std::string> lines = split_at_newlines(script);
  const std::vector<std::string> wanted = {
      "set ytics 0, 200",
      "set ytics nomirror",
      "unset y2tics",
      "set y2range [-100:900]",
      "set arrow from graph 0, graph 0.2 to graph 1, graph 0.2 nohead",
      "set arrow from first 25, graph 0.21 to first 25, graph 0.24 nohead linewidth 1.5 "
      "linecolor rgb '#000000'",
      "set arrow from first 35.5, graph 0.25 to first 35.5, graph 0.28 nohead linewidth 1.5 "
      "linecolor rgb '#e6194b'",
      "set yrange [-395.45454545454544:968.1818181818181]",
  };
  for (const std::string& line : wanted) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << script;
  }
  EXPECT_NE(script.find(", $curve3 using 1:2 axes x1y2 with lines linewidth 1 dashtype 1 "
                        "linecolor rgb '#4363d8' title 'a.xy − b''.xy' noenhanced\n"),
            std::string::npos)
      << script;
}

}  // namespace
}  // namespace curvista
