/*
 * Tests lecture_fichier_background, which reads a text file of background points into a
 * background_point_table and throws a run_stop when a line or the file cannot be read. Most tests
 * pass the file's text to read_points, which writes it to disk, runs the reader and returns the
 * table together with the stop, if there was one. held then turns the filled part of the table
 * into a list of pairs to compare with the expected points. The cases cover the accepted line
 * forms, the limit of 500 points, and the status and text of each stop.
 */
#include "input/background_points.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_stop.h"
#include "support/test_support.h"

namespace tamrix {
namespace {

constexpr std::string_view file_name = "bg.dat";

// Table and stop are returned side by side because a reading that stops can already have stored
// points.
struct read_outcome {
  background_point_table points;
  std::optional<run_stop> stop;
};

// Writes `content` as bg.dat in a fresh directory and reads it by its absolute path; the
// diagnostics name the file by that path.
read_outcome read_points(std::string_view content, std::string* path_used = nullptr) {
  const testing::temp_dir dir;
  dir.write(file_name, content);
  const std::string path = dir / file_name;
  // Set before the reading, so the caller has the path even when the reading stops; the expected
  // diagnostics are built from it.
  if (path_used != nullptr) *path_used = path;
  read_outcome outcome;
  warnings notices;
  try {
    lecture_fichier_background(path, outcome.points, notices);
  } catch (const run_stop& stop) {
    // Copied because the caught object ends with the handler. Any other exception type passes
    // through and fails the test.
    outcome.stop = stop;
  }
  return outcome;
}

using points = std::vector<std::pair<float, float>>;

// Takes only the first n_back_points entries, so whatever lies beyond them in the arrays does not
// affect a comparison. A count of 0 gives an empty list.
points held(const background_point_table& table) {
  points out;
  for (std::size_t i = 0; i < static_cast<std::size_t>(table.n_back_points); ++i) {
    out.emplace_back(table.back_tth[i], table.back_value[i]);
  }
  return out;
}

TEST(lecture_fichier_background, reads_points_and_skips_comments) {
  struct row {
    std::string_view why;
    std::string_view content;
    points expected;
  };
  // In the free-format row, "2.0D1" is 20 with D as the exponent letter, and a comma separates two
  // values with or without blanks around it.
  const row rows[] = {
      {"empty file", "", {}},
      {"comments only", "! a\n# b\n", {}},
      {"two points", "20.0 150.0\n30 160\n", {{20.0f, 150.0f}, {30.0f, 160.0f}}},
      {"comment markers after leading blanks", "  ! note\n   # n\n20 100\n", {{20.0f, 100.0f}}},
      {"a comment marker glued to numbers", "#20 100\n!30 5\n25 7\n", {{25.0f, 7.0f}}},
      {"text after the second number", "20.0 150.0 measured\n", {{20.0f, 150.0f}}},
      {"a third number", "20 150 99\n", {{20.0f, 150.0f}}},
      // A tab is no blank: the line is a point line, whose values the tab separates.
      {"a tab-started line", "\t20\t100\n", {{20.0f, 100.0f}}},
      {"leading blanks before a point", "      20 100\n", {{20.0f, 100.0f}}},
      {"free-format values", "2.0D1,1.5e2\n-5 , +.5\n", {{20.0f, 150.0f}, {-5.0f, 0.5f}}},
      {"CR LF line ends, last line without one",
       "20 100\r\n30 110",
       {{20.0f, 100.0f}, {30.0f, 110.0f}}},
      // The order of the file is kept: no sorting.
      {"descending 2theta", "30 1\n20 2\n10 3\n", {{30.0f, 1.0f}, {20.0f, 2.0f}, {10.0f, 3.0f}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.why << ": [" << r.content << "]");
    const read_outcome got = read_points(r.content);
    // The message is evaluated only on failure, that is, when there is a stop to dereference.
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_EQ(held(got.points), r.expected);
  }
}

TEST(lecture_fichier_background, keeps_the_first_500_points) {
  std::string content;
  points first_500;
  // Point i is (i, 2i): the last one kept is (500, 1000), and (501, 1002) must be dropped.
  for (int i = 1; i <= 600; ++i) {
    content += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    if (i <= 500) first_500.emplace_back(static_cast<float>(i), static_cast<float>(2 * i));
  }
  const read_outcome got = read_points(content);
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_EQ(got.points.n_back_points, 500);
  EXPECT_EQ(held(got.points), first_500);
}

TEST(lecture_fichier_background, reads_no_line_beyond_the_500th_point) {
  std::string content;
  // A comment precedes each point, so the 500 points span 1000 lines; a limit that counted lines
  // would end at point 250.
  for (int i = 1; i <= 500; ++i) {
    content += "! comments do not count\n" + std::to_string(i) + " 1\n";
  }
  // Read as point lines, the last two would each stop the run, so the absence of a stop shows they
  // were not parsed.
  content += "! a comment after the last point\nnot a point\n\n";
  const read_outcome got = read_points(content);
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_EQ(got.points.n_back_points, 500);
  EXPECT_EQ(got.points.back_tth[499], 500.0f);
}

TEST(lecture_fichier_background, stops_on_a_line_that_cannot_be_read) {
  struct row {
    std::string_view why;
    std::string_view content;
    int status;
    std::string_view message;  // part of the diagnostic, after the file name
  };
  const row rows[] = {
      // An empty line is a point line with no value.
      {"an empty line between points", "20 100\n\n30 110\n", exit_bad_value,
       ":2:1: expected a number, found the end of the line"},
      // Blanks only: not a comment, so a point line with no value.
      {"a line of blanks", "20 100\n    \n", exit_bad_value, ":2:"},
      // The background value is missing.
      {"one number only", "20\n", exit_bad_value, ":1:3: expected a number"},
      // A word where the background value should be.
      {"a word", "20 abc\n", exit_bad_character, ":1:4:"},
      // Letters are not upper-cased: the diagnostic shows them as written.
      {"a letter in a number", "2x0 100\n", exit_bad_character, "(bad character 'x')"},
      // A tab is no blank: the line is no comment.
      {"a tab before the marker", "\t! note\n", exit_bad_character, "(bad character '!')"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.why << ": [" << r.content << "]");
    std::string path;
    const read_outcome got = read_points(r.content, &path);
    ASSERT_TRUE(got.stop.has_value());
    EXPECT_EQ(got.stop->status, r.status);
    // With a start position of 0, rfind can match only at the beginning: 0 means the diagnostic
    // starts with this prefix.
    EXPECT_EQ(got.stop->diagnostic.rfind("tamrix: " + path + ":", 0), 0u) << got.stop->diagnostic;
    EXPECT_NE(got.stop->diagnostic.find(r.message), std::string::npos) << got.stop->diagnostic;
  }
}

TEST(lecture_fichier_background, names_file_line_and_column_in_whole_diagnostics) {
  std::string path;
  const read_outcome got = read_points("! header\n20 100\n   20.0 abc\n", &path);
  ASSERT_TRUE(got.stop.has_value());
  // The line number counts the header comment. The echoed line is indented by four blanks, so the
  // caret for column 9 comes after 4 + 8 = 12 blanks.
  EXPECT_EQ(got.stop->diagnostic, "tamrix: " + path +
                                      ":3:9: expected a number, found \"abc\" (bad character "
                                      "'a')\n"
                                      "       20.0 abc\n"
                                      "            ^");
  // The failing line's 2theta was stored and counts.
  EXPECT_EQ(got.points.n_back_points, 2);
  EXPECT_EQ(got.points.back_tth[1], 20.0f);

  // This call overwrites path, so the first diagnostic has to be compared before it.
  const read_outcome empty = read_points("20 100\n\n", &path);
  ASSERT_TRUE(empty.stop.has_value());
  EXPECT_EQ(empty.stop->diagnostic, "tamrix: " + path +
                                        ":2:1: expected a number, found the end of the line\n"
                                        "    \n"
                                        "    ^");
}

TEST(lecture_fichier_background, stops_when_the_file_cannot_be_opened) {
  // read_points would create the file, so this test calls the reader directly on an empty
  // directory.
  const testing::temp_dir dir;
  background_point_table table;
  warnings notices;
  try {
    lecture_fichier_background(dir / "missing.dat", table, notices);
    // Reached only when nothing was thrown.
    FAIL() << "no stop";
  } catch (const run_stop& stop) {
    EXPECT_EQ(stop.status, exit_file_error);
    EXPECT_NE(stop.diagnostic.find("missing.dat"), std::string::npos) << stop.diagnostic;
  }
  EXPECT_EQ(table.n_back_points, 0);
}

}  // namespace
}  // namespace tamrix
