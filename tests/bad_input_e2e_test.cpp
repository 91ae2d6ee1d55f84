// The malformed inputs users really make: each ends with its diagnostic and exit status, and
// no output file is left holding a half-written pattern.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "text/warnings.h"

namespace tamrix::testing {
namespace {

const std::string good_line = "10.5 100 0.1 0.5\n";

struct bad_input_case {
  std::string name;
  // Test logs show a case by its name rather than a dump of its bytes.
  friend void PrintTo(const bad_input_case& c, std::ostream* os) { *os << c.name; }
  std::string input;  // the reflection list file in.txt
  std::vector<std::string> args = {"in.txt"};
  std::string err;  // the whole of standard error
  int status;
  std::string background_file = {};  // bg.dat, when not empty
  // A grid too large for the disk: the case runs only where the disk has less free space than
  // this (otherwise the run would fill it), and standard error shows the free space as
  // "AVAILABLE", since it depends on the machine.
  std::uint64_t bytes_needed = 0;
};

std::string fifty_reflections() {
  std::string lines;
  for (int j = 0; j < 50; ++j) lines += good_line;
  return lines;
}

std::uint64_t free_space_of(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

const bad_input_case bad_inputs[] = {
    {"empty_line",
     good_line + "\n" + good_line,
     {"in.txt"},
     "tamrix: in.txt:2:1: expected a number, found the end of the line\n    \n    ^\n",
     8},
    // A blank last line is a reflection line too.
    {"trailing_blank_line",
     good_line + "   \n",
     {"in.txt"},
     "tamrix: in.txt:2:1: expected a number, found the end of the line\n    \n    ^\n",
     8},
    {"three_numbers",
     "10.5 100 0.1\n",
     {"in.txt"},
     "tamrix: in.txt:1:13: expected a number, found the end of the line\n"
     "    10.5 100 0.1\n"
     "                ^\n",
     8},
    {"letter_inside_a_number",
     "10.5 1O0 0.1 0.5\n",
     {"in.txt"},
     "tamrix: in.txt:1:7: expected a number, found \"1O0\" (bad character 'O')\n"
     "    10.5 1O0 0.1 0.5\n"
     "          ^\n",
     4},
    // Only a blank before the marker makes a comment; a tab does not.
    {"tab_started_comment",
     "\t# note\n" + good_line,
     {"in.txt"},
     "tamrix: in.txt:1:2: expected a number, found \"#\" (bad character '#')\n"
     "    \t# note\n"
     "    \t^\n",
     4},
    // Binary bytes never reach the terminal as they are.
    {"binary_bytes",
     std::string("\x7F"
                 "ELF\x02\x01\x1B[2J",
                 10) +
         "\n",
     {"in.txt"},
     "tamrix: in.txt:1:1: expected a number, found \"\\x7FELF\\x02\\x01\\x1B[2J\" (bad "
     "character '\\x7F')\n"
     "    ?ELF???[2J\n"
     "    ^\n",
     4},
    {"seven_background_coefficients",
     "BACK = 1 2 3 4 5 6 7\n" + good_line,
     {"in.txt"},
     "tamrix: in.txt:1:1: at most 6 background coefficients\n    BACK = 1 2 3 4 5 6 7\n    ^\n",
     8},
    {"keyword_without_value",
     "MIN =\n" + good_line,
     {"in.txt"},
     "tamrix: in.txt:1:6: expected a number, found the end of the line\n    MIN =\n         ^\n",
     8},
    {"zero_width",
     "10.5 100 0 0.5\n",
     {"in.txt"},
     "tamrix: in.txt:1:1: the peak width (FWHM) must not be zero\n    10.5 100 0 0.5\n    ^\n",
     8},
    {"zero_voigt_widths",
     "NPROF = 7\n10.5 100 0 0\n",
     {"in.txt"},
     "tamrix: in.txt:2:1: the widths give no peak width (FWHM is zero or not a number)\n"
     "    10.5 100 0 0\n"
     "    ^\n",
     8},
    {"number_too_large",
     "10.5 1e39 0.1 0.5\n",
     {"in.txt"},
     "tamrix: in.txt:1:6: number \"1E39\" is too large\n    10.5 1e39 0.1 0.5\n         ^\n",
     8},
    {"background_file_with_an_empty_line",
     "BACK_FILE=bg.dat\n" + good_line,
     {"in.txt"},
     "tamrix: bg.dat:2:1: expected a number, found the end of the line\n    \n    ^\n",
     8,
     "10 1\n\n11 2\n"},
    {"empty_file_name",
     good_line,
     {"in.txt", ""},
     "tamrix: empty file name (word 2 of the command line)\n",
     8},
    {"pattern_file_in_a_missing_directory",
     good_line,
     {"in.txt", "nowhere/out.xy"},
     "tamrix: cannot open \"nowhere/out.xy\": No such file or directory\n",
     16},
    {"directory_in_the_pattern_file_place",
     good_line,
     {"in.txt", "sub"},
     "tamrix: cannot open \"sub.xy\": Is a directory\n",
     16},
    // What was dropped before the stop is told first.
    {"warning_before_a_stop",
     "MIN 10\n10.5 1O0 0.1 0.5\n",
     {"in.txt"},
     "tamrix: in.txt:1: warning: the line holds \"MIN\" but no \"=\": it is ignored\n"
     "tamrix: in.txt:2:7: expected a number, found \"1O0\" (bad character 'O')\n"
     "    10.5 1O0 0.1 0.5\n"
     "          ^\n",
     4},
    // A slip in STEP: 1.8e9 grid points, 65 GB a file for 53 files. Stopped before anything
    // is written; the 53 files exist (empty) as on any stop before the grid.
    {"grid_too_large_for_the_disk",
     "STEP = 0.0000001\n" + fifty_reflections(),
     {"in.txt"},
     "tamrix: not enough free space for \"tamrix.xy\" and 52 other output files on its file "
     "system: 3.1 TiB (3369599982617 bytes) needed, AVAILABLE available\n",
     16,
     {},
     3369599982617},
};

class bad_input : public ::testing::TestWithParam<bad_input_case> {};

TEST_P(bad_input, ends_with_its_diagnostic_and_status_and_no_half_written_file) {
  const bad_input_case& c = GetParam();
  temp_dir dir;
  if (c.bytes_needed > 0 && free_space_of(dir.path()) >= c.bytes_needed)
    GTEST_SKIP() << "the disk has room for the grid that should not fit";
  dir.write("in.txt", c.input);
  if (!c.background_file.empty()) dir.write("bg.dat", c.background_file);
  std::filesystem::create_directory(dir / "sub.xy");
  const run_result result = run_tamrix_binary(dir, c.args);

  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(c.bytes_needed > 0 ? with_free_space_hidden(result.err) : result.err, c.err);
  // Nothing of a pattern was written anywhere: outputs exist at most empty.
  for (const auto& [name, content] : dir.files()) {
    if (name == "in.txt" || name == "bg.dat") continue;
    EXPECT_EQ(content, "") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(cases, bad_input, ::testing::ValuesIn(bad_inputs),
                         [](const auto& test) { return test.param.name; });

struct accepted_case {
  std::string name;
  std::string input;
  std::string console_note;  // a line the console shows; "" for no warning ("!!") at all
};

// Inputs that look wrong but are read as users mean them.
TEST(bad_input, odd_but_readable_inputs_give_a_pattern) {
  const accepted_case cases[] = {
      {"tab_before_the_numbers", "\t10.5\t100\t0.1\t0.5\n", ""},
      {"line_of_300_blanks", "10.5 100 0.1 0.5" + std::string(284, ' ') + "\n", ""},
      {"carriage_return_line_ends", "MIN=10\rMAX=11\r10.5 100 0.1 0.5\r", ""},
      {"missing_background_file", "BACK_FILE=nothere.dat\n" + good_line,
       "\n !! file NOTHERE.DAT background file does not exist !!\n\n back_type :            0 \n"},
  };
  for (const accepted_case& c : cases) {
    temp_dir dir;
    dir.write("in.txt", c.input);
    const run_result result = run_tamrix_binary(dir, {"in.txt"});
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.name;
    if (c.console_note.empty()) {
      EXPECT_EQ(result.out.find("!!"), std::string::npos) << c.name << ": a warning\n"
                                                          << result.out;
    } else {
      EXPECT_NE(result.out.find(c.console_note), std::string::npos) << c.name << "\n" << result.out;
    }
    EXPECT_NE(result.out.find("       1    10.50000   100.00000     0.10000     0.50000\n"),
              std::string::npos)
        << c.name;
    const std::string pattern = dir.read("tamrix.xy");
    EXPECT_NE(pattern.find("!    1    10.50000   100.00000     0.10000     0.50000\r\n"),
              std::string::npos)
        << c.name;
    // The last line is a complete data line.
    ASSERT_GE(pattern.size(), 36u) << c.name;
    EXPECT_EQ(pattern.substr(pattern.size() - 36, 2), "  ") << c.name;
    EXPECT_EQ(pattern.substr(pattern.size() - 19, 2), "  ") << c.name;
    EXPECT_TRUE(pattern.ends_with("\r\n")) << c.name;
  }
}

// Inputs that the reading rules shorten without a word. The run goes on as before: its console,
// exit status and files are those of a run on the inputs as they are read (`read_as`), every
// input is left as it was, and standard error tells what was dropped.
struct warned_case {
  std::string name;
  friend void PrintTo(const warned_case& c, std::ostream* os) { *os << c.name; }
  std::map<std::string, std::string> inputs;   // the files before the run
  std::map<std::string, std::string> read_as;  // the same, holding only what is read
  std::string err;                             // the whole of standard error
  std::vector<std::string> args = {"in.txt"};
};

// A small grid, so that fifty per-reflection files stay small, fine enough for the peaks.
const std::string grid = "MIN = 20\nMAX = 21\nSTEP = 0.025\n";

std::string reflections(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i)
    lines += std::to_string(20 + i * 0.02).substr(0, 5) + " 100 0.1 0.5\n";
  return lines;
}

std::string repeated(std::string_view line, int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += line;
  return lines;
}

// "20.5 100 0.1" and a last number that starts just before the 256th character.
std::string line_cut_in_a_number(std::string_view last) {
  std::string line = "20.5 100 0.1";
  line.resize(253, ' ');
  return line + std::string(last) + "\n";
}

std::string warning(std::string_view place, std::string_view text) {
  return "tamrix: " + std::string(place) + ": warning: " + std::string(text) + "\n";
}

const std::string no_equals = " but no \"=\": it is ignored";

const warned_case warned_inputs[] = {
    {"reflection_lines_beyond_the_fiftieth",
     {{"in.txt", grid + reflections(53) + "MAX = 90\n! end\n"}},
     {{"in.txt", grid + reflections(50)}},
     warning("in.txt:54",
             "the reading ends after 50 reflection lines: 3 reflection lines and 1 keyword line "
             "from this one on are not read")},
    {"keyword_line_without_equals",
     {{"in.txt", "MIN 20.5\n" + grid + good_line}},
     {{"in.txt", grid + good_line}},
     warning("in.txt:1", "the line holds \"MIN\"" + no_equals)},
    // A comment that holds a keyword makes the reflection line a keyword line.
    {"reflection_lost_to_a_keyword_in_its_comment",
     {{"in.txt", grid + "20.5 100 0.1 0.5 ! max peak\n" + good_line}},
     {{"in.txt", grid + good_line}},
     warning("in.txt:4", "the line holds \"MAX\"" + no_equals)},
    {"back_line_without_equals",
     {{"in.txt", grid + "BACK 5\n" + good_line}},
     {{"in.txt", grid + "BACK =\n" + good_line}},
     warning("in.txt:4",
             "the line holds \"BACK\" but no \"=\": it selects the polynomial "
             "background without reading any value")},
    {"line_of_300_characters",
     {{"in.txt", grid + "10.5 100 0.1 0.5" + std::string(280, ' ') + "ignored\n"}},
     {{"in.txt", grid + good_line}},
     warning("in.txt:4", cut_line_warning)},
    // The cut leaves "0.5" of "0.55": the value read is not the one written.
    {"line_cut_inside_a_number",
     {{"in.txt", grid + line_cut_in_a_number("0.55")}},
     {{"in.txt", grid + line_cut_in_a_number("0.5")}},
     warning("in.txt:4", cut_line_warning)},
    {"background_point_line_cut",
     {{"in.txt", grid + "BACK_FILE=bg.dat\n" + good_line},
      {"bg.dat", "20" + std::string(250, ' ') + "10.75\n22 30\n"}},
     {{"in.txt", grid + "BACK_FILE=bg.dat\n" + good_line},
      {"bg.dat", "20" + std::string(250, ' ') + "10.7\n22 30\n"}},
     warning("bg.dat:1", cut_line_warning)},
    {"background_points_beyond_the_five_hundredth",
     {{"in.txt", grid + "BACK_FILE=bg.dat\n" + good_line},
      {"bg.dat", repeated("20 10\n", 500) + "22 30\n\n! end\n23 40\n"}},
     {{"in.txt", grid + "BACK_FILE=bg.dat\n" + good_line}, {"bg.dat", repeated("20 10\n", 500)}},
     warning("bg.dat:501",
             "the reading ends after 500 points: 2 point lines from this one on are not read")},
    // The name read is " BG.DAT"; the console says it does not exist, as without bg.dat.
    {"background_file_name_after_a_blank",
     {{"in.txt", grid + "BACK_FILE= bg.dat\n" + good_line}, {"bg.dat", "20 10\n22 30\n"}},
     {{"in.txt", grid + "BACK_FILE= bg.dat\n" + good_line}},
     warning("in.txt:4",
             "background file \" BG.DAT\" does not exist, but \"bg.dat\" does: the "
             "blanks after \"=\" belong to the name")},
    {"per_reflection_files_of_a_larger_run",
     {{"in.txt", grid + reflections(2)},
      {"tamrix_03.xy", "old\n"},
      {"tamrix_04.xy", "old\n"},
      {"tamrix_07.xy", "old\n"}},
     {{"in.txt", grid + reflections(2)}},
     warning("tamrix_03.xy",
             "3 per-reflection files of an earlier run are left as they were, "
             "from this one to tamrix_07.xy")},
    // A run of one reflection writes no per-reflection file: the earlier ones all stay.
    {"per_reflection_file_beside_a_one_reflection_run",
     {{"in.txt", grid + good_line}, {"res_01.xy", "old\n"}, {"tamrix_02.xy", "other stem\n"}},
     {{"in.txt", grid + good_line}, {"tamrix_02.xy", "other stem\n"}},
     warning("res_01.xy", "a per-reflection file of an earlier run is left as it was"),
     {"in.txt", "res"}},
    {"twenty_warnings_then_a_count",
     {{"in.txt", repeated("STEP 1\n", 23) + grid + good_line}},
     {{"in.txt", grid + good_line}},
     [] {
       std::string err;
       for (int line = 1; line <= 20; ++line) {
         err += warning("in.txt:" + std::to_string(line), "the line holds \"STEP\"" + no_equals);
       }
       return err + "tamrix: 3 more warnings are not shown\n";
     }()},
};

class warned_input : public ::testing::TestWithParam<warned_case> {};

std::map<std::string, std::string> written(const temp_dir& dir,
                                           const std::map<std::string, std::string>& inputs) {
  std::map<std::string, std::string> files = dir.files();
  for (const auto& input : inputs) files.erase(input.first);
  return files;
}

TEST_P(warned_input, runs_as_on_what_is_read_and_says_what_is_not) {
  const warned_case& c = GetParam();
  temp_dir dir;
  for (const auto& [name, content] : c.inputs) dir.write(name, content);
  temp_dir twin;
  for (const auto& [name, content] : c.read_as) twin.write(name, content);
  const run_result result = run_tamrix_binary(dir, c.args);
  const run_result expected = run_tamrix_binary(twin, c.args);

  ASSERT_EQ(expected.status, 0) << expected.err;
  EXPECT_EQ(expected.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(written(dir, c.inputs), written(twin, c.read_as));
  for (const auto& [name, content] : c.inputs) EXPECT_EQ(dir.read(name), content) << name;
}

INSTANTIATE_TEST_SUITE_P(cases, warned_input, ::testing::ValuesIn(warned_inputs),
                         [](const auto& test) { return test.param.name; });

TEST(bad_input, a_directory_given_as_the_list_file_does_not_exist) {
  temp_dir dir;
  std::filesystem::create_directory(dir / "in.txt");
  const run_result result = run_tamrix_binary(dir, {"in.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(
      result.out.ends_with("\n !! file in.txt does not exist !!\n"
                           " Program will be stopped ...\n\n"));
  EXPECT_EQ(dir.files().size(), 0u);
}

// Permissions stop nothing for root, which CI runs as: these cases skip themselves there.
TEST(bad_input, unreadable_list_file) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "skipped as root: root reads a file without read permission";
  temp_dir dir;
  dir.write("in.txt", good_line);
  ::chmod((dir / "in.txt").c_str(), 0);
  const run_result result = run_tamrix_binary(dir, {"in.txt"});
  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(result.err, "tamrix: cannot open \"in.txt\": Permission denied\n");
}

TEST(bad_input, read_only_pattern_file) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "skipped as root: root writes a file without write permission";
  temp_dir dir;
  dir.write("in.txt", good_line);
  dir.write("tamrix.xy", "kept\n");
  ::chmod((dir / "tamrix.xy").c_str(), 0444);
  const run_result result = run_tamrix_binary(dir, {"in.txt"});
  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(result.err, "tamrix: cannot open \"tamrix.xy\": Permission denied\n");
  EXPECT_EQ(dir.read("tamrix.xy"), "kept\n");
}

}  // namespace
}  // namespace tamrix::testing
