// Unit tests of curvista's parts that need no gnuplot: reading tamrix's files, the command line,
// the default PNG name, the gnuplot commands and their string literals, and the child process
// plumbing (with /bin/cat and /bin/sh standing in for gnuplot).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "child_process.h"
#include "command_line.h"
#include "curve_reducer.h"
#include "gnuplot_script.h"
#include "input_files.h"
#include "line_reader.h"
#include "pattern_file.h"

namespace curvista {
namespace {

namespace fs = std::filesystem;

// The sample pattern file as tamrix writes it, CR LF line ends included.
constexpr std::string_view sample_pattern =
    "! Simulated pattern: \r\n"
    "!  2theta_min =        29.87500 deg.\r\n"
    "!  step       =         0.06250 deg.\r\n"
    "!  2theta_max =        30.12500 deg.\r\n"
    "!  Background =         10.00000         0.00000         0.00000         0.00000       "
    "  0.00000         0.00000\r\n"
    "!  Npts       =      5\r\n"
    "!\r\n"
    "!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\r\n"
    "!\r\n"
    "!    1    30.00000  1000.00000     0.12500     0.50000\r\n"
    "!    2    30.06250   250.00000     0.12500     0.00000\r\n"
    "!\r\n"
    "!------------------------------------------------------------------------\r\n"
    "         29.87500        757.82483\r\n"
    "         29.93750       3279.54395\r\n"
    "         30.00000       7253.66602\r\n"
    "         30.06250       5040.98877\r\n"
    "         30.12500       1693.59253\r\n";

// A fresh directory, removed with its content when dropped.
class temporary_directory {
 public:
  // mkdtemp replaces the six X in place with characters that make the name unique, so it needs a
  // writable string.
  temporary_directory() {
    std::string pattern = (fs::temp_directory_path() / "curvista_unit_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // A copy would remove the same directory a second time, and while the first owner still used it.
  temporary_directory(const temporary_directory&) = delete;
  temporary_directory& operator=(const temporary_directory&) = delete;
  ~temporary_directory() { fs::remove_all(path_); }

  // Writes `content` to the file `name` in this directory and returns its path.
  std::string write(const std::string& name, std::string_view content,
                    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) const {
    // `name` may hold a subdirectory, as in "plain/gnuplot", but that directory must exist
    // already: opening the file does not create it.
    const fs::path file = path_ / name;
    // Binary mode keeps the CR LF ends and NUL bytes of the samples as they are. The stream is a
    // temporary, so the file is flushed and closed by the end of this statement, before its mode
    // is changed or a test reads it.
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, mode);
    return file.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// ---- data lines ----

struct line_case {
  // The two numbers are compared for lines of kind point alone; the other cases leave them at 0.
  std::string_view line;
  line_kind kind;
  double two_theta = 0.0;
  double intensity = 0.0;
};

// Covers a line with and without its CR, and near misses of each kind. NaN, Inf and a field of
// asterisks are unplottable, in either column, while "NaNa", "**x", a hexadecimal number and a
// line with one or three fields are malformed.
TEST(parse_line, classifies_every_kind_of_line_tamrix_writes) {
  const std::vector<line_case> cases = {
      {"         29.87500        757.82483\r", line_kind::point, 29.875, 757.82483},
      {"         29.87500        757.82483", line_kind::point, 29.875, 757.82483},
      {"         -1.50000         -0.00010\r", line_kind::point, -1.5, -0.0001},
      {"  123456789.12345  123456789.12345\r", line_kind::point, 123456789.12345, 123456789.12345},
      {"!  2theta_min =        29.87500 deg.\r", line_kind::blank_or_comment},
      {"!    1    30.00000  1000.00000\r", line_kind::blank_or_comment},
      {"!\r", line_kind::blank_or_comment},
      {"", line_kind::blank_or_comment},
      {"   \r", line_kind::blank_or_comment},
      {"  NaN                    757.82483\r", line_kind::unplottable},
      {"         29.87500  -NaN           \r", line_kind::unplottable},
      {"  Inf                    757.82483\r", line_kind::unplottable},
      {"         29.87500  -Inf           \r", line_kind::unplottable},
      {"  ***************        757.82483\r", line_kind::unplottable},
      {"         29.87500  ***************\r", line_kind::unplottable},
      {"  ***************  ***************\r", line_kind::unplottable},
      {"         29.87500\r", line_kind::malformed},
      {"         29.87500        757.82483  1.0\r", line_kind::malformed},
      {"         29.8750x        757.82483\r", line_kind::malformed},
      {"  two_theta  intensity\r", line_kind::malformed},
      {"  NaNa                   757.82483\r", line_kind::malformed},
      {"  **x                    757.82483\r", line_kind::malformed},
      {"  0x1p3                  757.82483\r", line_kind::malformed},
  };
  for (const line_case& c : cases) {
    // Names the line in the failure message, since all cases share the same expectations.
    SCOPED_TRACE(std::string(c.line));
    const parsed_line parsed = parse_line(c.line);
    EXPECT_EQ(parsed.kind, c.kind);
    if (c.kind == line_kind::point) {
      EXPECT_DOUBLE_EQ(parsed.point.two_theta, c.two_theta);
      EXPECT_DOUBLE_EQ(parsed.point.intensity, c.intensity);
    }
  }
}

// ---- gnuplot string literals ----

// The text that a single-quoted gnuplot literal stands for, or nothing if `literal` is not one
// whole literal (a lone quote inside would end it early).
std::optional<std::string> read_back_literal(std::string_view literal) {
  // The length is tested first, so that a lone quote is not counted as both the opening and the
  // closing one.
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::string text;
  for (std::size_t at = 0; at < body.size(); ++at) {
    if (body[at] == '\'') {
      // Inside the literal a quote must be followed by another, and the pair stands for one:
      // 'a''b' reads back as a'b, while 'a'b' gives nothing because the literal would end after
      // the a.
      if (at + 1 >= body.size() || body[at + 1] != '\'') return std::nullopt;
      ++at;
    }
    text += body[at];
  }
  return text;
}

// Within single quotes gnuplot leaves backslashes, backquotes, @ and $ alone, so the cases expect
// them unchanged. A quote is doubled, so two quotes become four plus the enclosing pair, six in
// all. A control character becomes one question mark, and bytes of UTF-8 pass through.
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
  // NUL is added apart from the loop, which starts at 1, so the text holds all 256 byte values
  // once.
  every_byte += '\0';
  const std::string literal = gnuplot_string_literal(every_byte);
  // No control character means no newline, so the literal cannot spill into a second command line.
  EXPECT_FALSE(has_control_character(literal));
  const std::optional<std::string> read_back = read_back_literal(literal);
  ASSERT_TRUE(read_back.has_value());
  // Reading the literal back gives the text with its control characters replaced, so quoting
  // itself loses nothing.
  EXPECT_EQ(*read_back, printable_text(every_byte));
}

// One question mark is expected for each bad byte and not for each bad sequence: the three bytes
// of an overlong form or a surrogate give three. A valid character beside a bad one is kept.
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
  // Seven characters are replaced here or kept on purpose: newline, CR, 0x01, 0x1f and 0x7f go,
  // while the blank, the quote and the two bytes of the accented letter stay.
  EXPECT_EQ(printable_text("a\nb\rc\x01\x1f\x7f d'e\xc3\xa9"), "a?b?c??? d'e\xc3\xa9");
  EXPECT_TRUE(has_control_character("a\nb"));
  // The length is given because a string_view made from the bare literal would end at the NUL and
  // never show it to the function.
  EXPECT_TRUE(has_control_character(std::string_view("a\0b", 3)));
  EXPECT_FALSE(has_control_character("a'b;c \xc3\xa9.xy"));
}

// ---- default PNG names ----

TEST(default_png_path, replaces_a_pattern_extension_and_appends_to_a_plot_list) {
  // One input name, whether it is a plot list, and the picture name expected for it.
  struct png_case {
    std::string_view input;
    bool is_plot_list;
    std::string_view png;
  };
  // Only the last extension is replaced, so "a.b.xy" gives "a.b.png". A dot in a directory name or
  // at the start of a file name is no extension, so "sub.dir/noext" and ".hidden" just gain
  // ".png".
  const std::vector<png_case> cases = {
      {"tamrix.xy", false, "tamrix.png"},
      {"tamrix.bac", false, "tamrix.png"},
      {"tamrix.buf", true, "tamrix.buf.png"},
      {"plots", true, "plots.png"},
      {"sub.dir/tamrix_01.xy", false, "sub.dir/tamrix_01.png"},
      {"sub.dir/noext", false, "sub.dir/noext.png"},
      {"a.b.xy", false, "a.b.png"},
      {"my pattern.xy", false, "my pattern.png"},
      {"a'b;c.xy", false, "a'b;c.png"},
      {".hidden", false, ".hidden.png"},
      {"picture.png", false, "picture.png.png"},  // never the input itself
  };
  for (const png_case& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(default_png_path(c.input, c.is_plot_list), c.png);
  }
}

// ---- command line ----

struct command_case {
  // What comes after `what` matters for command::plot alone; help and version cases leave it at
  // its defaults.
  std::vector<std::string_view> args;
  command what;
  std::string_view input = {};
  bool is_plot_list = false;
  std::optional<std::string> png_path = std::nullopt;
};

// The marker 1 is recognised with options before, between or after the two names. A lone "-" is a
// name, and after "--" even "--help" is one.
TEST(parse_command_line, accepts_both_forms_with_or_without_png) {
  const std::vector<command_case> cases = {
      {{"tamrix.xy"}, command::plot, "tamrix.xy"},
      {{"tamrix.buf", "1"}, command::plot, "tamrix.buf", true},
      {{"--png", "out.png", "tamrix.xy"}, command::plot, "tamrix.xy", false, "out.png"},
      {{"tamrix.buf", "1", "--png", "o.png"}, command::plot, "tamrix.buf", true, "o.png"},
      {{"--png=out.png", "tamrix.xy"}, command::plot, "tamrix.xy", false, "out.png"},
      {{"--", "-odd.xy"}, command::plot, "-odd.xy"},
      {{"--", "-h.xy"}, command::plot, "-h.xy"},
      {{"--", "--help", "1"}, command::plot, "--help", true},
      {{"--png", "-o.png", "--", "-h.xy"}, command::plot, "-h.xy", false, "-o.png"},
      {{"-"}, command::plot, "-"},
      {{"tamrix.buf", "--png=o.png", "1"}, command::plot, "tamrix.buf", true, "o.png"},
      {{"my file.xy"}, command::plot, "my file.xy"},
      {{"--help"}, command::show_help},
      {{"-h"}, command::show_help},
      {{"tamrix.xy", "--help"}, command::show_help},
      {{"--version"}, command::show_version},
  };
  for (const command_case& c : cases) {
    // Reads the first argument, so a case in this table needs at least one.
    SCOPED_TRACE(std::string(c.args.front()));
    const parsed_command_line parsed = parse_command_line(c.args);
    ASSERT_EQ(parsed.what, c.what) << parsed.problem;
    // Help and version carry no options worth comparing.
    if (c.what != command::plot) continue;
    EXPECT_EQ(parsed.options.input, c.input);
    EXPECT_EQ(parsed.options.is_plot_list, c.is_plot_list);
    EXPECT_EQ(parsed.options.png_path, c.png_path);
  }
}

TEST(parse_command_line, rejects_bad_usage_with_a_reason) {
  // "-h.xy" is read as a cluster: h is taken as -h, then the dot is the unknown letter that the
  // message names. "--help --bogus" shows that a bad option wins over a request for help.
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{}, "no file given"},
      {{"tamrix.buf", "2"}, "the argument after a plot list must be 1"},
      {{"tamrix.buf", "1", "extra"}, "too many arguments"},
      {{"--png"}, "--png needs a file name"},
      {{"tamrix.xy", "--png"}, "--png needs a file name"},
      {{"--png=", "tamrix.xy"}, "--png needs a file name"},
      {{"--png", "", "tamrix.xy"}, "--png needs a file name"},
      {{"--png", "a.png", "--png", "b.png", "tamrix.xy"}, "--png is given twice"},
      {{"--pngx", "tamrix.xy"},
       "unknown option --pngx (write -- before a file name that begins with -)"},
      {{"-x", "tamrix.xy"}, "unknown option -x (write -- before a file name that begins with -)"},
      {{"-h.xy"}, "unknown option -. in -h.xy (write -- before a file name that begins with -)"},
      {{"--help", "--bogus"},
       "unknown option --bogus (write -- before a file name that begins with -)"},
      {{"--help=yes"},
       "unknown option --help=yes (write -- before a file name that begins with -)"},
      {{""}, "an empty file name"},
      {{"--", ""}, "an empty file name"},
  };
  for (const auto& [args, problem] : cases) {
    // One case has no arguments at all, and front() of an empty vector is undefined.
    SCOPED_TRACE(args.empty() ? std::string("(none)") : std::string(args.front()));
    const parsed_command_line parsed = parse_command_line(args);
    EXPECT_EQ(parsed.what, command::bad_usage);
    EXPECT_EQ(parsed.problem, problem);
  }
}

// With POSIXLY_CORRECT set, getopt_long would by default stop at the first name and leave --png
// unread. The leading "-" in the option string overrides that, and this test fails if it is
// dropped.
TEST(parse_command_line, takes_options_after_names_even_when_posixly_correct_is_set) {
  ::setenv("POSIXLY_CORRECT", "1", 1);
  // The vector of arguments is a temporary that lives until the end of this statement. That is
  // long enough, because the result holds strings of its own.
  const parsed_command_line parsed =
      parse_command_line(std::vector<std::string_view>{"tamrix.buf", "1", "--png", "o.png"});
  ::unsetenv("POSIXLY_CORRECT");
  // Checked after the variable has been unset, so a failure that ends the test here does not leave
  // it set for later ones.
  ASSERT_EQ(parsed.what, command::plot) << parsed.problem;
  EXPECT_EQ(parsed.options.png_path, "o.png");
}

TEST(has_display, needs_a_non_empty_display_or_wayland_display) {
  EXPECT_FALSE(has_display(nullptr, nullptr));
  EXPECT_FALSE(has_display("", ""));
  EXPECT_TRUE(has_display(":0", nullptr));
  EXPECT_TRUE(has_display(nullptr, "wayland-0"));
  // An empty DISPLAY must not hide a Wayland display that is set.
  EXPECT_TRUE(has_display("", "wayland-0"));
}

// ---- terminals and colours ----

TEST(choose_terminal, prefers_qt_then_x11_and_pngcairo_then_png_matching_whole_names) {
  // In this list png stands before pngcairo, yet pngcairo is expected: the choice follows a fixed
  // preference and not the order of the list.
  const std::string_view full = " canvas dumb png pngcairo qt svg x11 \n";
  EXPECT_EQ(choose_window_terminal(full), "qt");
  EXPECT_EQ(choose_png_terminal(full), "pngcairo");
  // With qt and pngcairo absent, the second choices are x11 and png.
  EXPECT_EQ(choose_window_terminal(" dumb x11 png"), "x11");
  EXPECT_EQ(choose_png_terminal(" dumb png x11"), "png");
  // These names contain qt, x11 or png as a part, at the front or the back, so a plain substring
  // search would wrongly find a terminal.
  EXPECT_EQ(choose_window_terminal(" qtx xx11 pngcairo"), std::nullopt);
  EXPECT_EQ(choose_png_terminal(" epscairo pngx apng"), std::nullopt);
  EXPECT_EQ(choose_png_terminal(""), std::nullopt);
}

TEST(curve_colour, gives_many_curves_distinct_valid_colours) {
  // Accepts a # and six lowercase hexadecimal digits. The length is tested before the first
  // character is read.
  const auto is_hex_colour = [](const std::string& c) {
    return c.size() == 7 && c[0] == '#' &&
           c.find_first_not_of("0123456789abcdef", 1) == std::string::npos;
  };
  std::set<std::string> seen;
  for (std::size_t index = 0; index < 60; ++index) {
    const std::string colour = curve_colour(index);
    EXPECT_TRUE(is_hex_colour(colour)) << colour;
    // insert reports false in `second` when the set already holds the colour, which catches a
    // palette that starts over within 60 curves.
    EXPECT_TRUE(seen.insert(colour).second) << "colour " << index << " repeats " << colour;
  }
}

// ---- the gnuplot commands ----

std::vector<std::string> split_at_newlines(const std::string& text) {
  // Returns the lines without their newlines, so that the expected commands can be listed as plain
  // strings.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // After the loop `start` stands just past the last newline, which is the end of the text exactly
  // when the last command is ended. The failure is recorded and the caller still gets the lines.
  EXPECT_EQ(start, text.size()) << "the last command is not ended";
  return lines;
}

// Block names count from 1, so index 0 is $curve1 and index 11 is $curve12. Numbers appear in
// their shortest form: 30.0 becomes 30 and 1e-300 keeps its exponent.
TEST(data_block, holds_the_numbers_alone_in_their_shortest_form) {
  EXPECT_EQ(data_block(0, {{29.875, 757.82483}, {-1.5, 1e-300}, {30.0, 0.0}}),
            "$curve1 << EOD\n29.875 757.82483\n-1.5 1e-300\n30 0\nEOD\n");
  EXPECT_EQ(data_block(11, {{1.0, 2.0}}), "$curve12 << EOD\n1 2\nEOD\n");
}

// gnuplot takes an output name that starts with "|" as a command to pipe into. The "./" in front
// turns such a name into an ordinary path. Names that already begin with a slash or a dot are
// expected unchanged.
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
  // Holds double quotes, a semicolon, a single quote and a newline. Quoted wrongly, it would end
  // its literal early or start a command of its own.
  const std::string hostile = "x\";system(\"touch PWNED\")\"'\nname.xy";
  const std::string script =
      drawing_commands({"tamrix.xy", hostile}, {"pngcairo", false, "|out dir/it's.png"});
  // The whole script in order. The single quote of the second name appears doubled and its newline
  // as a question mark, and the output path gets "./" in front of its "|". "unset output" comes
  // last, so that gnuplot finishes and closes the picture.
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
  // The lists are compared whole, so an extra, missing or moved command fails the test.
  EXPECT_EQ(split_at_newlines(script), expected);
}

TEST(drawing_commands, open_a_persistent_window_titled_after_the_first_file) {
  const std::string script = drawing_commands({"it's.xy", "b.xy"}, {"qt", true, {}});
  const std::vector<std::string> lines = split_at_newlines(script);
  // Stops the test before lines[1] is read from a script that is too short.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "set terminal qt persist noenhanced size 1000,600 title 'it''s.xy'");
  // A window has no output file, so neither the command that opens one nor the one that closes it
  // may appear.
  EXPECT_EQ(script.find("set output"), std::string::npos);
  EXPECT_EQ(script.find("unset output"), std::string::npos);
  // The newline in the search text makes sure that plot starts a line of its own.
  EXPECT_NE(script.find("\nplot $curve1 "), std::string::npos);
}

// ---- reading the files ----

input_file file_named(const std::string& name) { return {name, 0, 0}; }

// The sample's five points and one more after three bad lines make six. The bad lines are counted
// by kind: NaN and asterisks together give one warning for 2 lines, and "junk" gives another for
// 1.
TEST(read_pattern_curve, reads_data_past_the_header_and_warns_once_per_kind_of_skipped_line) {
  const temporary_directory dir;
  const std::string path = dir.write(
      "tamrix_02.xy", std::string(sample_pattern) +
                          "  NaN  1.0\r\n  2.0  ****\r\n  junk\r\n         31.00000  5.00000");
  const read_curve curve = read_pattern_curve(file_named(path), std::nullopt);
  EXPECT_EQ(curve.error, "");
  ASSERT_EQ(curve.points.size(), 6u);
  EXPECT_DOUBLE_EQ(curve.points.front().two_theta, 29.875);
  EXPECT_DOUBLE_EQ(curve.points.front().intensity, 757.82483);
  // The third data line of the sample, at 30 degrees; the header lines before it must not count as
  // points.
  EXPECT_DOUBLE_EQ(curve.points[2].intensity, 7253.66602);
  EXPECT_DOUBLE_EQ(curve.points.back().two_theta, 31.0);  // the last line has no line end
  ASSERT_EQ(curve.warnings.size(), 2u);
  EXPECT_EQ(curve.warnings[0], path + ": skipped 2 lines holding NaN, Inf or asterisks");
  EXPECT_EQ(curve.warnings[1], path + ": skipped 1 line that is not a data line");
}

// The cases are a file of comments, a line one byte over the limit, an endless device and a
// missing file named by a plot list.
TEST(read_pattern_curve, fails_on_a_file_without_data_or_with_an_endless_line) {
  const temporary_directory dir;
  const std::string headers_only = dir.write("empty.xy", "! Simulated pattern:\r\n!\r\n");
  EXPECT_EQ(read_pattern_curve(file_named(headers_only), std::nullopt).error,
            headers_only + " holds no data line");
  // Two good data lines come first, so the test also shows that points already read do not save
  // the file, and that the message counts lines from 1.
  const std::string long_line =
      dir.write("long.xy", "  1 2\r\n  3 4\r\n" + std::string(max_line_length + 1, ' ') + "\n");
  EXPECT_EQ(
      read_pattern_curve(file_named(long_line), std::nullopt).error,
      long_line + ": line 3 has no line end within its first 1 MiB; this is not a pattern file");
  // /dev/zero gives NUL bytes without end and never a newline, so the read finishes only if the
  // length limit stops it.
  EXPECT_EQ(read_pattern_curve(file_named("/dev/zero"), std::nullopt).error,
            "/dev/zero: line 1 has no line end within its first 1 MiB; this is not a pattern file");
  const std::string missing = (dir.path() / "gone.xy").string();
  // The second argument is the plot list that named the file. With it the message blames the
  // list's entry, so the user knows where the name came from.
  EXPECT_EQ(read_pattern_curve(file_named(missing), file_named("tamrix.buf")).error,
            "the plot list tamrix.buf names " + missing +
                ", which cannot be read: No such file or directory");
}

TEST(find_input_files, finds_the_pattern_file_or_every_file_of_the_plot_list_in_order) {
  const temporary_directory dir;
  const std::string first = dir.write("tamrix.xy", sample_pattern);
  const std::string second = dir.write("tamrix 01.xy", "         30.00000          1.00000\r\n");
  // A name with a leading blank, a quote and a semicolon, none of which may be trimmed or split.
  const std::string third = dir.write(" lead'ing;blank.xy", "  1 2\n");
  // The list mixes CR LF ends, a blank line, a blank and a tab after a name, and a last line
  // without an end. The first file is named twice.
  const std::string list =
      dir.write("tamrix.buf", first + "\r\n\r\n" + second + "  \t\r\n" + third + "\r\n" + first);
  const input_files inputs = find_input_files({list, true, {}});
  EXPECT_EQ(inputs.error, "");
  ASSERT_TRUE(inputs.plot_list.has_value());
  EXPECT_EQ(inputs.plot_list->name, list);
  std::vector<std::string> names;
  for (const input_file& file : inputs.files) names.push_back(file.name);
  // Names come out in list order with the trailing blanks gone, and the repeated file is kept as a
  // fourth entry.
  EXPECT_EQ(names, (std::vector<std::string>{first, second, third, first}));
  // The same file named twice has the same inode, and two files that exist side by side have
  // different ones.
  EXPECT_EQ(inputs.files[0].inode, inputs.files[3].inode);
  EXPECT_NE(inputs.files[0].inode, inputs.files[1].inode);

  const input_files single = find_input_files({first, false, {}});
  EXPECT_EQ(single.error, "");
  // A single pattern file leaves the plot list unset, which is how the two forms can be told apart
  // later.
  EXPECT_FALSE(single.plot_list.has_value());
  ASSERT_EQ(single.files.size(), 1u);
}

TEST(find_input_files, names_the_list_and_the_file_that_cannot_be_read) {
  const temporary_directory dir;
  const std::string present = dir.write("tamrix.xy", sample_pattern);
  const std::string missing = (dir.path() / "tamrix_03.xy").string();
  const std::string directory = dir.path().string();
  // Both forms of input go through this helper, which keeps the error text alone.
  const auto error_of = [](const std::string& input, bool is_list) {
    return find_input_files({input, is_list, {}}).error;
  };
  EXPECT_EQ(error_of(missing, false), "cannot read " + missing + ": No such file or directory");
  // A directory exists and can often be opened for reading, so it needs an error of its own.
  EXPECT_EQ(error_of(directory, false), "cannot read " + directory + ": Is a directory");

  const std::string list = dir.write("tamrix.buf", present + "\r\n" + missing + "\r\n");
  EXPECT_EQ(error_of(list, true), "the plot list " + list + " names " + missing +
                                      ", which cannot be read: No such file or directory");
  // Blank lines are skipped, so a list of nothing else names no file, which is an error and not an
  // empty plot.
  const std::string empty_list = dir.write("empty.buf", "\r\n  \r\n");
  EXPECT_EQ(error_of(empty_list, true), "the plot list " + empty_list + " names no file");
  const std::string no_list = (dir.path() / "none.buf").string();
  EXPECT_EQ(error_of(no_list, true),
            "cannot read the plot list " + no_list + ": No such file or directory");
  // The length 15 is nine characters of "tamrix.xy", the NUL and five of ".evil"; without it the
  // string would end at the NUL. Cut there, the entry would name a different file from the one
  // written in the list.
  const std::string nul_list =
      dir.write("nul.buf", present + "\n" + std::string("tamrix.xy\0.evil", 15) + "\n");
  EXPECT_EQ(error_of(nul_list, true),
            "the plot list " + nul_list + ": line 2 holds a NUL byte, which no file name can hold");
  EXPECT_EQ(error_of("/dev/zero", true),
            "the plot list /dev/zero: line 1 has no line end within its first 1 MiB; this is not "
            "a plot list");
  std::string many;
  // The loop runs up to and including the limit, so the list holds one name too many.
  for (std::size_t i = 0; i <= max_plot_list_files; ++i) many += present + "\n";
  const std::string long_list = dir.write("long.buf", many);
  EXPECT_EQ(error_of(long_list, true), "the plot list " + long_list + " names more than 100 files");
}

// Compares files and not paths: an output reached through a symbolic or a hard link is still found
// to be an input.
TEST(output_overwrites_input, finds_the_output_among_the_inputs_through_links) {
  const temporary_directory dir;
  const std::string first = dir.write("a.xy", sample_pattern);
  const std::string second = dir.write("b.xy", sample_pattern);
  const std::string list = dir.write("l.buf", first + "\n" + second + "\n");
  const input_files inputs = find_input_files({list, true, {}});
  ASSERT_EQ(inputs.error, "");
  const std::string symlink = (dir.path() / "sym.png").string();
  const std::string hard_link = (dir.path() / "hard.png").string();
  // The symbolic link leads to the second file and the hard link to the first, so the messages
  // also show that the right input is named.
  fs::create_symlink(second, symlink);
  fs::create_hard_link(first, hard_link);
  const std::string advice = "; name another with --png";
  EXPECT_EQ(output_overwrites_input(second, inputs),
            "the PNG " + second + " is the same file as " + second + ", which it draws" + advice);
  EXPECT_EQ(output_overwrites_input(symlink, inputs),
            "the PNG " + symlink + " is the same file as " + second + ", which it draws" + advice);
  // A hard link is a second name with no trace of the first in its path, so comparing resolved
  // paths would miss this case.
  EXPECT_EQ(output_overwrites_input(hard_link, inputs),
            "the PNG " + hard_link + " is the same file as " + first + ", which it draws" + advice);
  // The plot list counts as an input too, and has its own wording because it is read but not
  // drawn.
  EXPECT_EQ(output_overwrites_input(list, inputs),
            "the PNG " + list + " is the same file as the plot list " + list + advice);
  // An output that does not exist yet cannot be one of the inputs.
  EXPECT_EQ(output_overwrites_input((dir.path() / "new.png").string(), inputs), std::nullopt);
  const std::string dangling = (dir.path() / "dangling.png").string();
  // A link to nowhere has no file behind it to compare, and that must not be reported as an error.
  fs::create_symlink(dir.path() / "nowhere", dangling);
  EXPECT_EQ(output_overwrites_input(dangling, inputs), std::nullopt);
}

// ---- lines and reduced curves ----

std::vector<std::string> all_lines(const std::string& path, line_status& last) {
  // Reads the file to its end or to the first line that cannot be delivered. `last` then tells
  // which of the two ended the loop.
  const int fd = ::open(path.c_str(), O_RDONLY);
  line_reader reader(fd);
  std::vector<std::string> lines;
  std::string_view line;
  while ((last = reader.next(line)) == line_status::line) lines.emplace_back(line);
  ::close(fd);
  return lines;
}

TEST(line_reader, reads_lines_across_its_buffer_and_stops_at_a_line_without_end) {
  const temporary_directory dir;
  // Lines of every length around the 64 KiB reads, and one of exactly max_line_length bytes.
  std::vector<std::string> expected;
  // The lengths lie just under, at and just over one and two reads, so line ends fall on both
  // sides of a buffer's edge. One line has the greatest length still allowed.
  std::string text;
  for (const std::size_t length :
       {0ul, 1ul, 65535ul, 65536ul, 65537ul, 3ul, max_line_length, 131071ul, 7ul}) {
    // Each line is filled with a letter of its own, 'a' plus its place in the list, so bytes that
    // end up in a neighbouring line show.
    expected.push_back(std::string(length, static_cast<char>('a' + expected.size())));
    text += expected.back() + "\n";
  }
  expected.push_back("no line end");
  // The last line has no newline and must still be delivered.
  text += expected.back();
  line_status last = line_status::line;
  EXPECT_EQ(all_lines(dir.write("lines", text), last), expected);
  EXPECT_EQ(last, line_status::end);

  // One byte more than the limit, with no newline after it. The good line before it is still
  // returned, and then too_long is reported.
  const std::string too_long = dir.write("long", "ok\n" + std::string(max_line_length + 1, 'x'));
  EXPECT_EQ(all_lines(too_long, last), std::vector<std::string>{"ok"});
  EXPECT_EQ(last, line_status::too_long);
  // An empty file has no lines at all, not one empty line.
  EXPECT_EQ(all_lines(dir.write("empty", ""), last), std::vector<std::string>{});
  EXPECT_EQ(last, line_status::end);
}

// The lowest and highest intensity of the points in each interval of `width`.
std::map<std::int64_t, std::pair<double, double>> extremes_by_interval(
    const std::vector<data_point>& points, double width) {
  std::map<std::int64_t, std::pair<double, double>> extremes;
  for (const data_point& p : points) {
    // floor and not a plain cast, which would round towards 0 and put values on both sides of 0
    // into one interval. The reducer numbers its intervals the same way.
    const auto interval = static_cast<std::int64_t>(std::floor(p.two_theta / width));
    // The first point of an interval sets both extremes; later ones find the entry there and can
    // only widen it.
    auto [it, added] = extremes.try_emplace(interval, p.intensity, p.intensity);
    it->second.first = std::min(it->second.first, p.intensity);
    it->second.second = std::max(it->second.second, p.intensity);
  }
  return extremes;
}

// Adds exactly max_runs points, the largest curve for which the reducer never sets a width. Each
// point is then a run whose first, lowest, highest and last are the same point, and points() must
// return it once and not four times.
TEST(curve_reducer, keeps_a_small_curve_whole) {
  curve_reducer reducer;
  std::vector<data_point> points;
  for (std::size_t i = 0; i < curve_reducer::max_runs; ++i) {
    points.push_back({static_cast<double>(i % 7), static_cast<double>(i)});  // x goes back too
    reducer.add(points.back());
  }
  const std::vector<data_point> kept = reducer.points();
  // Ends the test on a wrong count, because the loop below reads both lists by one index.
  ASSERT_EQ(kept.size(), points.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].intensity, points[i].intensity);
}

TEST(curve_reducer, keeps_the_ends_and_the_extremes_of_every_narrow_interval) {
  // A million points of a noisy pattern over 10..110 degrees, sharp peaks included.
  std::vector<data_point> points;
  curve_reducer reducer;
  // The seed is fixed, so each run of the test sees the same curve. The unsigned arithmetic wraps
  // around, which is well defined, and the top eight bits add 0 to 255 to the intensity.
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < 1000000; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double x = 10.0 + static_cast<double>(i) * 1e-4;
    // A peak one point wide at every 99991st point, eleven in all. Thinning that just took every
    // n-th point would lose nearly all of them.
    const double peak = (i % 99991 == 0) ? 5000.0 : 0.0;
    points.push_back({x, 100.0 + std::sin(x) * 50.0 + static_cast<double>(noise >> 24) + peak});
    reducer.add(points.back());
  }
  // The width ends at 1/32 degree: that cuts the 100 degrees into 3200 runs, while 1/64 would make
  // 6400, over the limit of 4096. Four such intervals make up each 1/8 degree compared below.
  const std::vector<data_point> kept = reducer.points();
  EXPECT_LE(kept.size(), 4 * curve_reducer::max_runs);
  EXPECT_GE(kept.size(), curve_reducer::max_runs);
  // The count covers what was added and not what was kept.
  EXPECT_EQ(reducer.points_added(), points.size());
  EXPECT_EQ(kept.front().two_theta, points.front().two_theta);
  EXPECT_EQ(kept.back().two_theta, points.back().two_theta);
  // Strictly growing 2theta shows two things at once: the points are in file order and none is
  // returned twice.
  for (std::size_t i = 1; i < kept.size(); ++i) ASSERT_LT(kept[i - 1].two_theta, kept[i].two_theta);
  // 100 degrees on 1000 pixels: every interval of 1/8 degree (a power of two, so made of whole
  // intervals of the reducer) holds the same extremes before and after.
  EXPECT_EQ(extremes_by_interval(kept, 0.125), extremes_by_interval(points, 0.125));
}

// Three curves that break the usual case of a slowly growing 2theta. The number of runs must stay
// within max_runs for each.
TEST(curve_reducer, stays_bounded_on_curves_that_go_back_and_forth_or_span_every_double) {
  curve_reducer zigzag;
  for (std::size_t i = 0; i < 300000; ++i) {
    // Neighbours lie on opposite sides of 0, so each point starts a new run. Doubling the width
    // takes the interval numbers down to -1 and 0, which never meet. Past the widest width the
    // reducer takes the whole axis as one interval, and all runs merge into one.
    zigzag.add({(i % 2 == 0) ? -1e300 : 1e300, static_cast<double>(i)});
  }
  EXPECT_LE(zigzag.points().size(), 4 * curve_reducer::max_runs);
  // The last point must survive all that merging, since the line has to end where the file ends.
  EXPECT_EQ(zigzag.points().back().intensity, 299999.0);

  curve_reducer spread;
  for (std::size_t i = 0; i < 100000; ++i) {
    // Powers of two from 2 to the -1000 up to 2 to the 999, with every third value negative, so
    // that no single width suits both the small and the large ones.
    const double x = std::ldexp(1.0, static_cast<int>(i % 2000) - 1000) * ((i % 3 == 0) ? -1 : 1);
    spread.add({x, 1.0});
  }
  EXPECT_LE(spread.points().size(), 4 * curve_reducer::max_runs);

  curve_reducer flat;  // one 2theta: one run, whose four points come in file order
  // Intensities climb from 500 to 999, drop to 0 and climb again, a hundred rounds in all, ending
  // at 499. The range of 2theta is 0, which the choice of the first width has to cope with.
  for (std::size_t i = 0; i < 100000; ++i) flat.add({5.0, static_cast<double>((i + 500) % 1000)});
  std::vector<double> intensities;
  for (const data_point& p : flat.points()) intensities.push_back(p.intensity);
  // First 500, highest 999 at the 500th point, lowest 0 right after it, last 499. The highest and
  // lowest recur in later rounds, but the strict comparisons keep the earliest of equals, which
  // fixes this order.
  EXPECT_EQ(intensities, (std::vector<double>{500.0, 999.0, 0.0, 499.0}));
}

// ---- child processes ----

TEST(find_on_path, skips_entries_that_are_not_executable_files) {
  const temporary_directory dir;
  // Made first, because write() does not create directories.
  for (const char* sub : {"plain", "folder", "good"}) fs::create_directory(dir.path() / sub);
  // Written with the default mode, which has no execute permission.
  dir.write("plain/gnuplot", "not executable");
  // A directory usually carries execute permission, so a test of permissions alone would accept
  // it.
  fs::create_directory(dir.path() / "folder" / "gnuplot");
  const fs::perms executable = fs::perms::owner_all;
  const std::string good = dir.write("good/gnuplot", "#!/bin/sh\n", executable);
  // The good entry comes last, so both unsuitable ones must be passed over to reach it.
  const std::string path = (dir.path() / "plain").string() + ":" +
                           (dir.path() / "folder").string() + ":" + (dir.path() / "good").string();
  EXPECT_EQ(find_on_path("gnuplot", path.c_str()), good);
  EXPECT_EQ(find_on_path("gnuplot", (dir.path() / "plain").string().c_str()), std::nullopt);
  // An empty PATH is one empty entry, the current directory. The expectation holds as long as the
  // tests do not run in a directory with an executable gnuplot.
  EXPECT_EQ(find_on_path("gnuplot", ""), std::nullopt);
  EXPECT_EQ(find_on_path("gnuplot", nullptr), std::nullopt);
}

TEST(run_and_wait, feeds_the_input_and_captures_the_output) {
  // cat copies its input to its output and ends when its input is closed, so this also shows that
  // the pipe is closed after the text.
  const run_outcome outcome =
      run_and_wait("/bin/cat", {}, "hello\nworld\n", output_handling::captured);
  EXPECT_TRUE(outcome.succeeded()) << outcome.describe_failure();
  EXPECT_EQ(outcome.output, "hello\nworld\n");
}

TEST(run_and_wait, writes_input_larger_than_a_pipe_holds) {
  // 4 MiB is far more than a pipe buffers, so the writer has to wait for the reader many times
  // over. The output is discarded because a captured one is read only after all input is written:
  // cat would block on its full output pipe and both sides would wait for ever.
  const std::string big(4 * 1024 * 1024, 'x');
  const run_outcome outcome = run_and_wait("/bin/cat", {}, big, output_handling::discarded);
  EXPECT_TRUE(outcome.succeeded()) << outcome.describe_failure();
}

TEST(run_and_wait, reports_exit_status_signal_and_a_program_that_cannot_run) {
  const run_outcome failed =
      run_and_wait("/bin/sh", {"-c", "exit 3"}, "", output_handling::discarded);
  EXPECT_TRUE(failed.ran);
  EXPECT_EQ(failed.exit_status, 3);
  // The message speaks of gnuplot whichever program ran.
  EXPECT_EQ(failed.describe_failure(), "gnuplot failed (exit status 3)");

  // The shell sends signal 9 to itself, which it cannot catch, so the outcome must come from the
  // signal and not from an exit status.
  const run_outcome killed =
      run_and_wait("/bin/sh", {"-c", "kill -9 $$"}, "", output_handling::discarded);
  EXPECT_FALSE(killed.succeeded());
  EXPECT_EQ(killed.signal_number, 9);

  // A reader that stops early must not take us down with SIGPIPE (not ignored in this test).
  const run_outcome early_exit = run_and_wait(
      "/bin/sh", {"-c", "exit 0"}, std::string(1024 * 1024, 'x'), output_handling::discarded);
  // The shell exits without reading and the input does not fit in the pipe, so a write meets a
  // closed pipe. That must end as an ordinary outcome: the program did run.
  EXPECT_TRUE(early_exit.ran);

  // The program cannot be started, so the reason has to reach the caller as text, and `ran` stays
  // false.
  const run_outcome missing =
      run_and_wait("/nonexistent/gnuplot", {}, "", output_handling::discarded);
  EXPECT_FALSE(missing.ran);
  EXPECT_EQ(missing.problem, "cannot run /nonexistent/gnuplot: No such file or directory");
}

TEST(started_program, detached_returns_at_once_and_leaves_the_program_in_a_session_of_its_own) {
  const temporary_directory dir;
  const std::string marker = (dir.path() / "session").string();
  // The child reads its input, lingers, then writes its session id and its pid.
  const std::string script =
      "cat >/dev/null; sleep 1; set -- $(cat /proc/$$/stat); echo \"$6 $$\" > '" + marker + "'";
  started_program started("/bin/sh", {"-c", script}, {output_handling::discarded, true});
  ASSERT_EQ(started.problem(), "");
  EXPECT_TRUE(started.write("commands\n"));
  EXPECT_TRUE(started.finish().ran);
  EXPECT_FALSE(fs::exists(marker)) << "a detached program was waited for";
  std::string line;
  // Looks every 10 ms, for at least 5 seconds in all, until the file holds the blank between the
  // two numbers. An absent or still empty file just means another try.
  for (int tries = 0; tries < 500 && line.find(' ') == std::string::npos; ++tries) {
    ::usleep(10000);
    std::ifstream in(marker);
    std::getline(in, line);
  }
  const std::size_t blank = line.find(' ');
  ASSERT_NE(blank, std::string::npos) << "the detached program did not run";
  // The sixth field of /proc/PID/stat is the session id. It equals the process id only for the
  // process that leads the session, so equal numbers show that the program was given a session of
  // its own.
  EXPECT_EQ(line.substr(0, blank), line.substr(blank + 1)) << "session id and pid differ";
}

TEST(started_program, takes_its_input_in_pieces_and_reports_when_it_stopped_reading) {
  started_program cat("/bin/cat", {}, {output_handling::captured, false});
  ASSERT_EQ(cat.problem(), "");
  // Two writes must arrive as one stream, in order and with nothing between them.
  EXPECT_TRUE(cat.write("one\n"));
  EXPECT_TRUE(cat.write("two\n"));
  const run_outcome outcome = cat.finish();
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.output, "one\ntwo\n");

  // This shell exits without reading. The first writes may still succeed, as the pipe takes them
  // until its reading end is closed.
  started_program quitter("/bin/sh", {"-c", "exit 5"}, {output_handling::discarded, false});
  bool accepted = true;
  // Stops at the first refused write. The count bounds the loop in case no write is ever refused.
  for (int i = 0; i < 1000 && accepted; ++i) accepted = quitter.write(std::string(65536, 'x'));
  EXPECT_FALSE(accepted);
  // A failed write does not spoil the rest: finish still waits for the program and returns its own
  // exit status.
  EXPECT_EQ(quitter.finish().exit_status, 5);
}

}  // namespace
}  // namespace curvista
