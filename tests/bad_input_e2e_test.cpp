// The malformed inputs users really make: each ends with its diagnostic and exit status, and
// no output file is left holding a half-written pattern.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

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
};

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
};

class bad_input : public ::testing::TestWithParam<bad_input_case> {};

TEST_P(bad_input, ends_with_its_diagnostic_and_status_and_no_half_written_file) {
  const bad_input_case& c = GetParam();
  temp_dir dir;
  dir.write("in.txt", c.input);
  if (!c.background_file.empty()) dir.write("bg.dat", c.background_file);
  std::filesystem::create_directory(dir / "sub.xy");
  const run_result result = run_tamrix_binary(dir, c.args);

  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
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
      {"line_of_300_characters", "10.5 100 0.1 0.5" + std::string(280, ' ') + "ignored\n", ""},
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
