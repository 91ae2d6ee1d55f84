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
  std::vector<std::string_view> args;
  command what;
  std::string_view input = {};
  bool is_plot_list = false;
  std::optional<std::string> png_path = std::nullopt;
};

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
    SCOPED_TRACE(std::string(c.args.front()));
    const parsed_command_line parsed = parse_command_line(c.args);
    ASSERT_EQ(parsed.what, c.what) << parsed.problem;
    if (c.what != command::plot) continue;
    EXPECT_EQ(parsed.options.input, c.input);
    EXPECT_EQ(parsed.options.is_plot_list, c.is_plot_list);
    EXPECT_EQ(parsed.options.png_path, c.png_path);
  }
}

TEST(parse_command_line, rejects_bad_usage_with_a_reason) {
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
    SCOPED_TRACE(args.empty() ? std::string("(none)") : std::string(args.front()));
    const parsed_command_line parsed = parse_command_line(args);
    EXPECT_EQ(parsed.what, command::bad_usage);
    EXPECT_EQ(parsed.problem, problem);
  }
}

TEST(parse_command_line, takes_options_after_names_even_when_posixly_correct_is_set) {
  ::setenv("POSIXLY_CORRECT", "1", 1);
  const parsed_command_line parsed =
      parse_command_line(std::vector<std::string_view>{"tamrix.buf", "1", "--png", "o.png"});
  ::unsetenv("POSIXLY_CORRECT");
  ASSERT_EQ(parsed.what, command::plot) << parsed.problem;
  EXPECT_EQ(parsed.options.png_path, "o.png");
}

TEST(has_display, needs_a_non_empty_display_or_wayland_display) {
  EXPECT_FALSE(has_display(nullptr, nullptr));
  EXPECT_FALSE(has_display("", ""));
  EXPECT_TRUE(has_display(":0", nullptr));
  EXPECT_TRUE(has_display(nullptr, "wayland-0"));
  EXPECT_TRUE(has_display("", "wayland-0"));
}

}  // namespace
}  // namespace curvista
