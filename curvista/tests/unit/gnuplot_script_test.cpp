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

// ---- terminals and colours ----

TEST(choose_terminal, prefers_qt_then_x11_and_pngcairo_then_png_matching_whole_names) {
  const std::string_view full = " canvas dumb png pngcairo qt svg x11 \n";
  EXPECT_EQ(choose_window_terminal(full), "qt");
  EXPECT_EQ(choose_png_terminal(full), "pngcairo");
  EXPECT_EQ(choose_window_terminal(" dumb x11 png"), "x11");
  EXPECT_EQ(choose_png_terminal(" dumb png x11"), "png");
  EXPECT_EQ(choose_window_terminal(" qtx xx11 pngcairo"), std::nullopt);
  EXPECT_EQ(choose_png_terminal(" epscairo pngx apng"), std::nullopt);
  EXPECT_EQ(choose_png_terminal(""), std::nullopt);
}

TEST(curve_colour, gives_many_curves_distinct_valid_colours) {
  const auto is_hex_colour = [](const std::string& c) {
    return c.size() == 7 && c[0] == '#' &&
           c.find_first_not_of("0123456789abcdef", 1) == std::string::npos;
  };
  std::set<std::string> seen;
  for (std::size_t index = 0; index < 60; ++index) {
    const std::string colour = curve_colour(index);
    EXPECT_TRUE(is_hex_colour(colour)) << colour;
    EXPECT_TRUE(seen.insert(colour).second) << "colour " << index << " repeats " << colour;
  }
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

TEST(drawing_commands, write_a_png_with_labels_and_a_legend_per_file) {
  const std::string hostile = "x\";system(\"touch PWNED\")\"'\nname.xy";
  const std::string script =
      drawing_commands({"tamrix.xy", hostile}, {"pngcairo", false, "|out dir/it's.png"});
  const std::vector<std::string> expected = {
      "set encoding utf8",
      "set terminal pngcairo noenhanced size 1000,600",
      "set output './|out dir/it''s.png'",
      "set title 'tamrix.xy' noenhanced",
      "set xlabel '2theta (deg)'",
      "set ylabel 'Intensity'",
      "set key noenhanced",
      "set grid",
      "plot $curve1 using 1:2 with lines linewidth 1.5 linecolor rgb '" + curve_colour(0) +
          "' title 'tamrix.xy' noenhanced, $curve2 using 1:2 with lines linewidth 1.5 "
          "linecolor rgb '" +
          curve_colour(1) + "' title 'x\";system(\"touch PWNED\")\"''?name.xy' noenhanced",
      "unset output",
  };
  EXPECT_EQ(split_at_newlines(script), expected);
}

TEST(drawing_commands, open_a_persistent_window_titled_after_the_first_file) {
  const std::string script = drawing_commands({"it's.xy", "b.xy"}, {"qt", true, {}});
  const std::vector<std::string> lines = split_at_newlines(script);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "set terminal qt persist noenhanced size 1000,600 title 'it''s.xy'");
  EXPECT_EQ(script.find("set output"), std::string::npos);
  EXPECT_EQ(script.find("unset output"), std::string::npos);
  EXPECT_NE(script.find("\nplot $curve1 "), std::string::npos);
}

}  // namespace
}  // namespace curvista
