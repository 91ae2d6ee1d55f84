// Unit tests of curvista's parts that need no gnuplot: reading tamrix's files, the command line,
// the default PNG name, the gnuplot commands and their string literals, and the child process
// plumbing (with /bin/cat and /bin/sh standing in for gnuplot).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "command_line.h"
#include "gnuplot_script.h"
#include "input_files.h"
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
  temporary_directory() {
    std::string pattern = (fs::temp_directory_path() / "curvista_unit_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  temporary_directory(const temporary_directory&) = delete;
  temporary_directory& operator=(const temporary_directory&) = delete;
  ~temporary_directory() { fs::remove_all(path_); }

  // Writes `content` to the file `name` in this directory and returns its path.
  std::string write(const std::string& name, std::string_view content,
                    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) const {
    const fs::path file = path_ / name;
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
  std::string_view line;
  line_kind kind;
  double two_theta = 0.0;
  double intensity = 0.0;
};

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
    SCOPED_TRACE(std::string(c.line));
    const parsed_line parsed = parse_line(c.line);
    EXPECT_EQ(parsed.kind, c.kind);
    if (c.kind == line_kind::point) {
      EXPECT_DOUBLE_EQ(parsed.point.two_theta, c.two_theta);
      EXPECT_DOUBLE_EQ(parsed.point.intensity, c.intensity);
    }
  }
}

TEST(parse_pattern, reads_the_sample_file_past_its_header) {
  const pattern parsed = parse_pattern(sample_pattern);
  ASSERT_EQ(parsed.points.size(), 5u);
  EXPECT_DOUBLE_EQ(parsed.points.front().two_theta, 29.875);
  EXPECT_DOUBLE_EQ(parsed.points.front().intensity, 757.82483);
  EXPECT_DOUBLE_EQ(parsed.points[2].intensity, 7253.66602);
  EXPECT_DOUBLE_EQ(parsed.points.back().two_theta, 30.125);
  EXPECT_EQ(parsed.unplottable_lines, 0u);
  EXPECT_EQ(parsed.malformed_lines, 0u);
}

TEST(parse_pattern, counts_skipped_lines_and_keeps_the_order_of_the_rest) {
  const pattern parsed = parse_pattern(
      "! header\r\n"
      "         30.00000       7253.66602\r\n"
      "  NaN                     1.00000\r\n"
      "         29.00000  ***************\r\n"
      "         29.50000  -Inf           \r\n"
      "  garbage\r\n"
      "         29.87500        757.82483");  // the last line without its line end
  ASSERT_EQ(parsed.points.size(), 2u);
  EXPECT_DOUBLE_EQ(parsed.points[0].two_theta, 30.0);
  EXPECT_DOUBLE_EQ(parsed.points[1].two_theta, 29.875);
  EXPECT_EQ(parsed.unplottable_lines, 3u);
  EXPECT_EQ(parsed.malformed_lines, 1u);
}

// ---- plot lists ----

TEST(parse_plot_list, takes_names_as_written_without_trailing_blanks_and_line_ends) {
  const std::vector<std::string> names = parse_plot_list(
      "tamrix.xy\r\n"
      "tamrix.bac   \r\n"
      "\r\n"
      "my pattern_01.xy\r\n"
      " leading blank.xy\r\n"
      "a'b;c.xy\t \r\n"
      "last.xy");
  const std::vector<std::string> expected = {"tamrix.xy",         "tamrix.bac", "my pattern_01.xy",
                                             " leading blank.xy", "a'b;c.xy",   "last.xy"};
  EXPECT_EQ(names, expected);
}

TEST(parse_plot_list, an_empty_or_blank_list_names_nothing) {
  EXPECT_TRUE(parse_plot_list("").empty());
  EXPECT_TRUE(parse_plot_list("\r\n  \r\n\r\n").empty());
}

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

TEST(printable_text, replaces_control_characters_only) {
  EXPECT_EQ(printable_text("a\nb\rc\x01\x1f\x7f d'e\xc3\xa9"), "a?b?c??? d'e\xc3\xa9");
  EXPECT_TRUE(has_control_character("a\nb"));
  EXPECT_TRUE(has_control_character(std::string_view("a\0b", 3)));
  EXPECT_FALSE(has_control_character("a'b;c \xc3\xa9.xy"));
}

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
  const std::vector<std::vector<std::string_view>> cases = {
      {},
      {"tamrix.buf", "2"},
      {"tamrix.buf", "1", "extra"},
      {"--png"},
      {"tamrix.xy", "--png"},
      {"--png=", "tamrix.xy"},
      {"--png", "", "tamrix.xy"},
      {"--png", "a.png", "--png", "b.png", "tamrix.xy"},
      {"--pngx", "tamrix.xy"},
      {"-x", "tamrix.xy"},
      {""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? std::string("(none)") : std::string(args.front()));
    const parsed_command_line parsed = parse_command_line(args);
    EXPECT_EQ(parsed.what, command::bad_usage);
    EXPECT_FALSE(parsed.problem.empty());
  }
}

TEST(has_display, needs_a_non_empty_display_or_wayland_display) {
  EXPECT_FALSE(has_display(nullptr, nullptr));
  EXPECT_FALSE(has_display("", ""));
  EXPECT_TRUE(has_display(":0", nullptr));
  EXPECT_TRUE(has_display(nullptr, "wayland-0"));
  EXPECT_TRUE(has_display("", "wayland-0"));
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

std::vector<curve> two_curves(const std::string& second_name) {
  return {{"tamrix.xy", {{29.875, 757.82483}, {29.9375, 3279.54395}}},
          {second_name, {{30.0, 1.5}}}};
}

TEST(build_script, writes_a_png_with_labels_data_blocks_and_a_legend_per_file) {
  const std::string hostile = "x\";system(\"touch PWNED\")\"'\nname.xy";
  const std::string script =
      build_script(two_curves(hostile), "tamrix.xy", {"pngcairo", false, "out dir/it's.png"});
  const std::vector<std::string> expected = {
      "set encoding utf8",
      "set terminal pngcairo noenhanced size 1000,600",
      "set output 'out dir/it''s.png'",
      "set title 'tamrix.xy' noenhanced",
      "set xlabel '2theta (deg)'",
      "set ylabel 'Intensity'",
      "set key noenhanced",
      "set grid",
      "$curve1 << EOD",
      "29.875 757.82483",
      "29.9375 3279.54395",
      "EOD",
      "$curve2 << EOD",
      "30 1.5",
      "EOD",
      "plot $curve1 using 1:2 with lines linewidth 1.5 linecolor rgb '" + curve_colour(0) +
          "' title 'tamrix.xy' noenhanced, $curve2 using 1:2 with lines linewidth 1.5 "
          "linecolor rgb '" +
          curve_colour(1) + "' title 'x\";system(\"touch PWNED\")\"''?name.xy' noenhanced",
      "unset output",
  };
  EXPECT_EQ(split_at_newlines(script), expected);
}

TEST(build_script, opens_a_persistent_window_titled_after_the_first_file) {
  const std::string script = build_script(two_curves("b.xy"), "it's.xy", {"qt", true, {}});
  const std::vector<std::string> lines = split_at_newlines(script);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "set terminal qt persist noenhanced size 1000,600 title 'it''s.xy'");
  EXPECT_EQ(script.find("set output"), std::string::npos);
  EXPECT_EQ(script.find("unset output"), std::string::npos);
  EXPECT_NE(script.find("\nplot $curve1 "), std::string::npos);
}

// ---- reading the files ----

TEST(load_pattern_file, reads_data_and_warns_once_per_kind_of_skipped_line) {
  const temporary_directory dir;
  const std::string path = dir.write(
      "tamrix_02.xy", std::string(sample_pattern) + "  NaN  1.0\r\n  2.0  ****\r\n  junk\r\n");
  const loaded_curves loaded = load_pattern_file(path);
  EXPECT_EQ(loaded.error, "");
  ASSERT_EQ(loaded.curves.size(), 1u);
  EXPECT_EQ(loaded.curves[0].name, path);
  EXPECT_EQ(loaded.curves[0].points.size(), 5u);
  ASSERT_EQ(loaded.warnings.size(), 2u);
  EXPECT_EQ(loaded.warnings[0], path + ": skipped 2 lines holding NaN, Inf or asterisks");
  EXPECT_EQ(loaded.warnings[1], path + ": skipped 1 line that is not a data line");
}

TEST(load_pattern_file, fails_on_a_missing_file_a_directory_or_a_file_without_data) {
  const temporary_directory dir;
  const std::string headers_only = dir.write("empty.xy", "! Simulated pattern:\r\n!\r\n");
  const std::string missing = (dir.path() / "missing.xy").string();
  const std::string directory = dir.path().string();
  EXPECT_EQ(load_pattern_file(missing).error,
            "cannot read " + missing + ": No such file or directory");
  EXPECT_EQ(load_pattern_file(directory).error, "cannot read " + directory + ": Is a directory");
  EXPECT_EQ(load_pattern_file(headers_only).error, headers_only + " holds no data line");
}

TEST(load_plot_list, loads_every_named_file_in_order) {
  const temporary_directory dir;
  const std::string first = dir.write("tamrix.xy", sample_pattern);
  const std::string second = dir.write("tamrix 01.xy", "         30.00000          1.00000\r\n");
  const std::string list = dir.write("tamrix.buf", first + "\r\n" + second + "  \r\n");
  const loaded_curves loaded = load_plot_list(list);
  EXPECT_EQ(loaded.error, "");
  ASSERT_EQ(loaded.curves.size(), 2u);
  EXPECT_EQ(loaded.curves[0].name, first);
  EXPECT_EQ(loaded.curves[0].points.size(), 5u);
  EXPECT_EQ(loaded.curves[1].name, second);
  EXPECT_EQ(loaded.curves[1].points.size(), 1u);
}

TEST(load_plot_list, names_the_list_and_the_missing_file) {
  const temporary_directory dir;
  const std::string present = dir.write("tamrix.xy", sample_pattern);
  const std::string missing = (dir.path() / "tamrix_03.xy").string();
  const std::string list = dir.write("tamrix.buf", present + "\r\n" + missing + "\r\n");
  EXPECT_EQ(load_plot_list(list).error, "the plot list " + list + " names " + missing +
                                            ", which cannot be read: No such file or directory");
  const std::string empty_list = dir.write("empty.buf", "\r\n");
  EXPECT_EQ(load_plot_list(empty_list).error, "the plot list " + empty_list + " names no file");
  const std::string no_list = (dir.path() / "none.buf").string();
  EXPECT_EQ(load_plot_list(no_list).error,
            "cannot read the plot list " + no_list + ": No such file or directory");
}

// ---- child processes ----

TEST(find_on_path, skips_entries_that_are_not_executable_files) {
  const temporary_directory dir;
  for (const char* sub : {"plain", "folder", "good"}) fs::create_directory(dir.path() / sub);
  dir.write("plain/gnuplot", "not executable");
  fs::create_directory(dir.path() / "folder" / "gnuplot");
  const fs::perms executable = fs::perms::owner_all;
  const std::string good = dir.write("good/gnuplot", "#!/bin/sh\n", executable);
  const std::string path = (dir.path() / "plain").string() + ":" +
                           (dir.path() / "folder").string() + ":" + (dir.path() / "good").string();
  EXPECT_EQ(find_on_path("gnuplot", path.c_str()), good);
  EXPECT_EQ(find_on_path("gnuplot", (dir.path() / "plain").string().c_str()), std::nullopt);
  EXPECT_EQ(find_on_path("gnuplot", ""), std::nullopt);
  EXPECT_EQ(find_on_path("gnuplot", nullptr), std::nullopt);
}

TEST(run_and_wait, feeds_the_input_and_captures_the_output) {
  const run_outcome outcome =
      run_and_wait("/bin/cat", {}, "hello\nworld\n", output_handling::captured);
  EXPECT_TRUE(outcome.succeeded()) << outcome.describe_failure();
  EXPECT_EQ(outcome.output, "hello\nworld\n");
}

TEST(run_and_wait, writes_input_larger_than_a_pipe_holds) {
  const std::string big(4 * 1024 * 1024, 'x');
  const run_outcome outcome = run_and_wait("/bin/cat", {}, big, output_handling::discarded);
  EXPECT_TRUE(outcome.succeeded()) << outcome.describe_failure();
}

TEST(run_and_wait, reports_exit_status_signal_and_a_program_that_cannot_run) {
  const run_outcome failed =
      run_and_wait("/bin/sh", {"-c", "exit 3"}, "", output_handling::discarded);
  EXPECT_TRUE(failed.ran);
  EXPECT_EQ(failed.exit_status, 3);
  EXPECT_EQ(failed.describe_failure(), "gnuplot failed (exit status 3)");

  const run_outcome killed =
      run_and_wait("/bin/sh", {"-c", "kill -9 $$"}, "", output_handling::discarded);
  EXPECT_FALSE(killed.succeeded());
  EXPECT_EQ(killed.signal_number, 9);

  // A reader that stops early must not take us down with SIGPIPE (not ignored in this test).
  const run_outcome early_exit = run_and_wait(
      "/bin/sh", {"-c", "exit 0"}, std::string(1024 * 1024, 'x'), output_handling::discarded);
  EXPECT_TRUE(early_exit.ran);

  const run_outcome missing =
      run_and_wait("/nonexistent/gnuplot", {}, "", output_handling::discarded);
  EXPECT_FALSE(missing.ran);
  EXPECT_EQ(missing.problem, "cannot run /nonexistent/gnuplot: No such file or directory");
}

TEST(start_detached, returns_at_once_and_leaves_the_program_in_a_session_of_its_own) {
  const temporary_directory dir;
  const std::string marker = (dir.path() / "session").string();
  // The child reads its input, lingers, then writes its session id and its pid.
  const std::string script =
      "cat >/dev/null; sleep 1; set -- $(cat /proc/$$/stat); echo \"$6 $$\" > '" + marker + "'";
  ASSERT_EQ(start_detached("/bin/sh", {"-c", script}, "commands\n"), "");
  EXPECT_FALSE(fs::exists(marker)) << "start_detached waited for the program";
  std::string line;
  for (int tries = 0; tries < 500 && line.find(' ') == std::string::npos; ++tries) {
    ::usleep(10000);
    std::ifstream in(marker);
    std::getline(in, line);
  }
  const std::size_t blank = line.find(' ');
  ASSERT_NE(blank, std::string::npos) << "the detached program did not run";
  EXPECT_EQ(line.substr(0, blank), line.substr(blank + 1)) << "session id and pid differ";
}

}  // namespace
}  // namespace curvista
