// Unit tests of curvista: the command line and the default PNG name.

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

#include "curvista/command_line.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// ---- default PNG names ----

TEST(default_png_path, replaces_a_pattern_extension_and_appends_to_a_plot_list) {
  struct png_case {
    std::string_view input;
    bool is_plot_list;
    std::string_view png;
  };
  // For a pattern, only the last extension of the file name is replaced, so "a.b.xy" gives
  // "a.b.png". The dot in "sub.dir/noext" belongs to the folder and the one in ".hidden" begins
  // the name, so neither marks an extension and ".png" is appended. A plot list keeps its whole
  // name: "tamrix.buf" gives "tamrix.buf.png".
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
    // Adds the input to any failure message, since the rows share the same check.
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(default_png_path(c.input, c.is_plot_list), c.png);
  }
}

// ---- command line ----

struct command_case {
  // The members with defaults let a row leave out what it does not set. The views point at string
  // literals, which outlive the table.
  std::vector<std::string_view> args;
  command what;
  std::vector<std::string> inputs = {};
  bool is_plot_list = false;
  std::optional<std::string> output_path = std::nullopt;
};

// A plot list is exactly one name followed by "1". With "2" in that place, or with a third name,
// every word is an ordinary file, as the rows with "a.xy" show. The "1" is recognised even when an
// option stands between it and the name. After "--" nothing is an option any more, so "--help"
// becomes a file name, and an option that needs a value takes the next word even if it begins with
// a dash, as "--png -o.png" does.
TEST(parse_command_line, accepts_both_forms_with_or_without_an_output) {
  const std::vector<command_case> cases = {
      {{"tamrix.xy"}, command::plot, {"tamrix.xy"}},
      {{"tamrix.buf", "1"}, command::plot, {"tamrix.buf"}, true},
      {{"--png", "out.png", "tamrix.xy"}, command::plot, {"tamrix.xy"}, false, "out.png"},
      {{"tamrix.buf", "1", "--png", "o.png"}, command::plot, {"tamrix.buf"}, true, "o.png"},
      {{"--png=out.png", "tamrix.xy"}, command::plot, {"tamrix.xy"}, false, "out.png"},
      {{"-o", "out.svg", "tamrix.xy"}, command::plot, {"tamrix.xy"}, false, "out.svg"},
      {{"--output=out.PDF", "tamrix.xy"}, command::plot, {"tamrix.xy"}, false, "out.PDF"},
      {{"--", "-odd.xy"}, command::plot, {"-odd.xy"}},
      {{"--", "-h.xy"}, command::plot, {"-h.xy"}},
      {{"--", "--help", "1"}, command::plot, {"--help"}, true},
      {{"--png", "-o.png", "--", "-h.xy"}, command::plot, {"-h.xy"}, false, "-o.png"},
      {{"-"}, command::plot, {"-"}},
      {{"tamrix.buf", "--png=o.png", "1"}, command::plot, {"tamrix.buf"}, true, "o.png"},
      {{"my file.xy"}, command::plot, {"my file.xy"}},
      {{"a.xy", "b.xy"}, command::plot, {"a.xy", "b.xy"}},
      {{"a.xy", "2"}, command::plot, {"a.xy", "2"}},  // a file named 2, not a plot list
      {{"a.xy", "1", "c.xy"}, command::plot, {"a.xy", "1", "c.xy"}},
      {{"--help"}, command::show_help},
      {{"-h"}, command::show_help},
      {{"tamrix.xy", "--help"}, command::show_help},
      {{"--version"}, command::show_version},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(std::string(c.args.front()));
    const parsed_command_line parsed = parse_command_line(c.args);
    // Stops the whole test at the first wrong command, because the options compared below would
    // mean nothing then.
    ASSERT_EQ(parsed.what, c.what) << parsed.problem;
    // For help and version only the command itself is compared.
    if (c.what != command::plot) continue;
    EXPECT_EQ(parsed.options.inputs, c.inputs);
    EXPECT_EQ(parsed.options.is_plot_list, c.is_plot_list);
    EXPECT_EQ(parsed.options.output_path, c.output_path);
  }
}

TEST(parse_command_line, reads_the_drawing_options) {
  // Gives many options in one call to show that they do not disturb each other. The value "-5:1e2"
  // begins with a dash and is still taken as the range, with the exponent read as 100. --diff
  // takes no value: the two patterns it needs are "a.xy" right after it and "b.xy" at the end,
  // with other options in between. --lambda is there because --x d is refused without it.
  const std::vector<std::string_view> args = {
      "--no-ticks", "--range", "-5:1e2", "--y",  "log",    "--x",     "d",  "--lambda", "MoKa1",
      "--title",    "Si 2θ",   "--diff", "a.xy", "--size", "640x480", "-o", "x.pdf",    "b.xy"};
  const parsed_command_line parsed = parse_command_line(args);
  ASSERT_EQ(parsed.what, command::plot) << parsed.problem;
  const plot_options& o = parsed.options;
  EXPECT_FALSE(o.ticks);
  // Asserted, since reading an empty optional on the next lines would be undefined.
  ASSERT_TRUE(o.range);
  EXPECT_EQ(o.range->low, -5.0);
  EXPECT_EQ(o.range->high, 100.0);
  EXPECT_EQ(o.y, y_scale::log);
  EXPECT_EQ(o.x, x_quantity::d);
  // The exact comparison works because the name has to yield the same double as this literal.
  EXPECT_EQ(o.wavelength, 0.7093171);
  EXPECT_EQ(o.title, "Si 2θ");
  EXPECT_TRUE(o.difference);
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 480);
  // No option names the format; it follows from the ending of the -o name.
  EXPECT_EQ(o.format, output_format::pdf);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.xy", "b.xy"}));

  // A second call with a file name alone pins the defaults. It would also show settings left over
  // from the first call.
  const parsed_command_line plain = parse_command_line(std::vector<std::string_view>{"a.xy"});
  EXPECT_TRUE(plain.options.ticks);
  EXPECT_EQ(plain.options.y, y_scale::linear);
  EXPECT_EQ(plain.options.x, x_quantity::two_theta);
  EXPECT_EQ(plain.options.format, output_format::png);
  EXPECT_EQ(plain.options.width, 1000);
  EXPECT_EQ(plain.options.height, 600);
  // A single check covers all three: it fails as soon as one of them is set.
  EXPECT_FALSE(plain.options.range || plain.options.title || plain.options.difference);
}

TEST(parse_wavelength, takes_angstrom_above_zero_or_a_named_line) {
  // The names are matched with their case, so "cuka1" is unknown, and a line missing from the
  // table, such as "CuKb", is refused. A number has to be finite, above zero and take up the whole
  // text: "1.5A" fails on its last letter, "inf" although it parses as a number, and the empty
  // text because there is nothing to read.
  const std::vector<std::pair<std::string_view, std::optional<double>>> cases = {
      {"CuKa1", 1.5405929},  {"CuKa2", 1.5444274}, {"CoKa1", 1.7889900},    {"MoKa1", 0.7093171},
      {"AgKa1", 0.5594218},  {"CrKa1", 2.2897260}, {"FeKa1", 1.9360410},    {"1.54", 1.54},
      {"0", std::nullopt},   {"-1", std::nullopt}, {"cuka1", std::nullopt}, {"CuKb", std::nullopt},
      {"inf", std::nullopt}, {"", std::nullopt},   {"1.5A", std::nullopt},
  };
  for (const auto& [text, wavelength] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(parse_wavelength(text), wavelength);
  }
}

TEST(parse_command_line, rejects_bad_usage_with_a_reason) {
  // The messages are compared word for word, so a change of wording has to be made here too. Some
  // rows are less plain: "dir.png/x" has the ending in its folder only, "0.5inx3in" comes to 50
  // pixels across and so falls below 100, and "--diff" with a plot list is refused although two
  // words follow. "-h.xy" is read as a group of short options, where h is known and the dot is the
  // one reported. With "--help --bogus" the request for help does not hide the error after it.
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{}, "no file given"},
      {{"--diff", "a.xy"}, "--diff needs exactly two pattern files"},
      {{"--diff", "a.xy", "b.xy", "c.xy"}, "--diff needs exactly two pattern files"},
      {{"--diff", "tamrix.buf", "1"}, "--diff needs exactly two pattern files"},
      {{"-o", "a.jpg", "a.xy"}, "-o needs a name ending in .png, .svg or .pdf"},
      {{"-o", "png", "a.xy"}, "-o needs a name ending in .png, .svg or .pdf"},
      {{"-o", "dir.png/x", "a.xy"}, "-o needs a name ending in .png, .svg or .pdf"},
      {{"-o", "a.png", "--png", "b.png", "a.xy"}, "the output is named twice (-o or --png)"},
      {{"-o"}, "-o needs a file name"},
      {{"--range", "5:1", "a.xy"}, "--range needs LO:HI, two numbers with LO below HI"},
      {{"--range", "5", "a.xy"}, "--range needs LO:HI, two numbers with LO below HI"},
      {{"--range", "nan:1", "a.xy"}, "--range needs LO:HI, two numbers with LO below HI"},
      {{"--range=:1", "a.xy"}, "--range needs LO:HI, two numbers with LO below HI"},
      {{"--y", "cube", "a.xy"}, "--y needs linear, sqrt or log"},
      {{"--x", "tth", "a.xy"}, "--x needs 2theta, d or q"},
      {{"--x", "d", "a.xy"}, "--x d and --x q need --lambda"},
      {{"--lambda", "CuKa1", "a.xy"}, "--lambda is used with --x d or --x q only"},
      {{"--x", "q", "--lambda", "CuKb", "a.xy"},
       "--lambda needs a wavelength in angstrom above 0, or CuKa1, CuKa2, CoKa1, MoKa1, AgKa1, "
       "CrKa1 or FeKa1"},
      {{"--size", "99x600", "a.xy"},
       "--size needs WxH, each in pixels from 100 to 5000, or in inches or points (3.5inx2.5in, "
       "252x180pt)"},
      {{"--size", "800X600", "a.xy"},
       "--size needs WxH, each in pixels from 100 to 5000, or in inches or points (3.5inx2.5in, "
       "252x180pt)"},
      {{"--size", "800x5001", "a.xy"},
       "--size needs WxH, each in pixels from 100 to 5000, or in inches or points (3.5inx2.5in, "
       "252x180pt)"},
      {{"--size", "0.5inx3in", "a.xy"},  // 50 pixels
       "--size needs WxH, each in pixels from 100 to 5000, or in inches or points (3.5inx2.5in, "
       "252x180pt)"},
      {{"--size", "3.5cmx2in", "a.xy"},
       "--size needs WxH, each in pixels from 100 to 5000, or in inches or points (3.5inx2.5in, "
       "252x180pt)"},
      {{"--key", "left", "a.xy"}, "--key needs outside, inside, below or off"},
      {{"--font", "", "a.xy"},
       "--font needs FAMILY[,SIZE], a font name and a size in points from 4 to 72"},
      {{"--font", "Sans,3", "a.xy"},
       "--font needs FAMILY[,SIZE], a font name and a size in points from 4 to 72"},
      {{"--font", "Sans,big", "a.xy"},
       "--font needs FAMILY[,SIZE], a font name and a size in points from 4 to 72"},
      {{"--font", "Sa\nns", "a.xy"},
       "--font needs FAMILY[,SIZE], a font name and a size in points from 4 to 72"},
      {{"--linewidth", "0", "a.xy"}, "--linewidth needs a factor above 0, at most 10"},
      {{"--linewidth", "11", "a.xy"}, "--linewidth needs a factor above 0, at most 10"},
      {{"--hkl", "-1", "a.xy"}, "--hkl needs a whole number of reflections from 0 to 1000"},
      {{"--hkl", "1001", "a.xy"}, "--hkl needs a whole number of reflections from 0 to 1000"},
      {{"--title"}, "--title needs a value"},
      {{"--png"}, "--png needs a file name"},
      {{"tamrix.xy", "--png"}, "--png needs a file name"},
      {{"--png=", "tamrix.xy"}, "--png needs a file name"},
      {{"--png", "", "tamrix.xy"}, "--png needs a file name"},
      {{"--png", "a.png", "--png", "b.png", "tamrix.xy"},
       "the output is named twice (-o or --png)"},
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
    // The row without arguments needs a label of its own, because front() on an empty vector is
    // undefined.
    SCOPED_TRACE(args.empty() ? std::string("(none)") : std::string(args.front()));
    const parsed_command_line parsed = parse_command_line(args);
    // Checked without stopping, so that one run shows every row that fails.
    EXPECT_EQ(parsed.what, command::bad_usage);
    EXPECT_EQ(parsed.problem, problem);
  }
}

// With POSIXLY_CORRECT set, glibc's getopt stops at the first word that is not an option. A parser
// that let this through would take "--png" and "o.png" as two more file names instead of setting
// the output path.
TEST(parse_command_line, takes_options_after_names_even_when_posixly_correct_is_set) {
  ::setenv("POSIXLY_CORRECT", "1", 1);
  const parsed_command_line parsed =
      parse_command_line(std::vector<std::string_view>{"tamrix.buf", "1", "--png", "o.png"});
  ::unsetenv("POSIXLY_CORRECT");
  // The variable is removed before this line: a failed assertion leaves the test at once, and the
  // setting would otherwise reach the tests that run later in the process.
  ASSERT_EQ(parsed.what, command::plot) << parsed.problem;
  EXPECT_EQ(parsed.options.output_path, "o.png");
}

TEST(parse_command_line, takes_the_layout_options_and_sizes_in_inches_or_points) {
  // The defaults repeat those of the parser, so a row states only what its arguments change, and
  // the comparison still catches an option that alters a setting it should leave alone.
  struct layout_case {
    std::vector<std::string_view> args;
    int width;
    int height;
    key_place key = key_place::outside;
    std::string font_family = {};
    std::optional<double> font_size = std::nullopt;
    double line_width = 1.0;
    std::size_t hkl = 0;
  };
  // An inch counts as 100 pixels and a point as 1/72 inch: 252pt is 3.5 inches or 350 pixels, and
  // 180pt is 2.5 inches or 250. A unit after the second number alone holds for both, while
  // "3inx180pt" gives each its own. Plain pixels are rounded to the nearest whole number, so 480.6
  // becomes 481. In --font the comma parts family and size, and either may be missing: ",7.5"
  // leaves the family empty, "DejaVu Serif" leaves the size unset.
  const std::vector<layout_case> cases = {
      {{"a.xy"}, 1000, 600},
      {{"--size", "3.5inx2.5in", "a.xy"}, 350, 250},
      {{"--size", "252x180pt", "a.xy"}, 350, 250},  // one unit after both
      {{"--size", "3inx180pt", "a.xy"}, 300, 250},
      {{"--size", "640.4x480.6", "a.xy"}, 640, 481},
      {{"--key", "below", "--font", "Latin Modern,9", "a.xy"}, 1000, 600, key_place::below,
       "Latin Modern", 9.0},
      {{"--key=off", "--font", ",7.5", "--linewidth", "2", "--hkl", "20", "a.xy"}, 1000, 600,
       key_place::off, "", 7.5, 2.0, 20},
      {{"--font", "DejaVu Serif", "--key", "inside", "a.xy"}, 1000, 600, key_place::inside,
       "DejaVu Serif"},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(std::string(c.args.front()));
    const parsed_command_line parsed = parse_command_line(c.args);
    ASSERT_EQ(parsed.what, command::plot) << parsed.problem;
    EXPECT_EQ(parsed.options.width, c.width);
    EXPECT_EQ(parsed.options.height, c.height);
    EXPECT_EQ(parsed.options.key, c.key);
    EXPECT_EQ(parsed.options.font_family, c.font_family);
    // Exact comparison is fine here, as 9, 7.5 and the line widths have exact binary forms.
    EXPECT_EQ(parsed.options.font_size, c.font_size);
    EXPECT_EQ(parsed.options.line_width, c.line_width);
    EXPECT_EQ(parsed.options.hkl_labels, c.hkl);
  }
}

// The two values are passed in as arguments, so the result does not depend on where the test runs.
// An empty string counts the same as null, and an empty first value does not hide a usable second
// one.
TEST(has_display, needs_a_non_empty_display_or_wayland_display) {
  EXPECT_FALSE(has_display(nullptr, nullptr));
  EXPECT_FALSE(has_display("", ""));
  EXPECT_TRUE(has_display(":0", nullptr));
  EXPECT_TRUE(has_display(nullptr, "wayland-0"));
  EXPECT_TRUE(has_display("", "wayland-0"));
}

}  // namespace
}  // namespace curvista
