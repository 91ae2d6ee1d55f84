// End-to-end runs of extended reflection lists ("REFLECTIONS = ALL"): the header that lists
// every reflection with its label and the wavelength, the console cut at fifty rows, the
// per-reflection files above fifty only on request, and the limit of a million reflections.
// The data lines are those of the same reflections in a legacy list: the extension changes the
// headers and which files are written, never a value.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

// The file's content after its header lines (those starting with "!").
std::string data_part(const std::string& content) {
  std::size_t start = 0;
  while (start < content.size() && content[start] == '!') start = content.find('\n', start) + 1;
  return content.substr(start);
}

// The console from the report on: what follows the " back_type : " line.
std::string report_part(const std::string& out) {
  const std::size_t at = out.find(" back_type :");
  return at == std::string::npos ? out : out.substr(out.find('\n', at) + 1);
}

const std::string sample_settings =
    "MIN = 29.875\n"
    "MAX = 30.125\n"
    "STEP = 0.0625\n"
    "BACK = 10\n";

const std::string sample_reflections =
    "30.0 1000.0 0.125 0.5\n"
    "30.0625 250.0 0.125 0.0\n"
    "30.0 500.0 0.25 0.25\n";

TEST(extended_list, header_lists_labels_and_wavelength_and_the_values_stay) {
  temp_dir extended;
  extended.write("in.txt",
                 "reflections = all\n" + sample_settings +
                     "WAVELENGTH = 1.540598 1.544426 0.5 ! Cu\n"
                     "30.0 1000.0 0.125 0.5 ! 1 1 1\n"
                     "30.0625 250.0 0.125 0.0   !   1 1 1 Ka2  \n"
                     "30.0 500.0 0.25 0.25\n");
  const run_result got = run_tamrix_binary(extended, {"in.txt"});
  ASSERT_EQ(got.status, 0) << got.err;
  const std::string header = crlf(
      "! Simulated pattern: \n"
      "!  2theta_min =        29.87500 deg.\n"
      "!  step       =         0.06250 deg.\n"
      "!  2theta_max =        30.12500 deg.\n"
      "!  Background =         10.00000         0.00000         0.00000         0.00000         "
      "0.00000         0.00000\n"
      "!  Npts       =      5\n"
      "! wavelength = 1.540598 1.544426 0.5\n"
      "!\n"
      "!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta, label\n"
      "!\n");
  const std::string rule = crlf("!\n!" + std::string(72, '-') + "\n");
  const std::string row1 = "!    1    30.00000  1000.00000     0.12500     0.50000  1 1 1\r\n";
  const std::string row2 = "!    2    30.06250   250.00000     0.12500     0.00000  1 1 1 Ka2\r\n";
  const std::string row3 = "!    3    30.00000   500.00000     0.25000     0.25000\r\n";

  // The same reflections in a legacy list give the values.
  temp_dir legacy;
  legacy.write("in.txt", sample_settings + sample_reflections);
  const run_result old = run_tamrix_binary(legacy, {"in.txt"});
  ASSERT_EQ(old.status, 0) << old.err;
  EXPECT_EQ(got.err, old.err);
  const std::map<std::string, std::string> files = extended.files();
  const std::map<std::string, std::string> old_files = legacy.files();
  ASSERT_EQ(files.size(), old_files.size());

  const std::string pattern = files.at("tamrix.xy");
  EXPECT_EQ(pattern.substr(0, pattern.size() - data_part(pattern).size()),
            header + row1 + row2 + row3 + rule);
  EXPECT_EQ(data_part(pattern), data_part(old_files.at("tamrix.xy")));
  EXPECT_EQ(files.at("tamrix.bac"), old_files.at("tamrix.bac"));
  EXPECT_EQ(files.at("tamrix.buf"), old_files.at("tamrix.buf"));
  const std::string rows[] = {row1, row2, row3};
  for (int j = 1; j <= 3; ++j) {
    const std::string name = "tamrix_0" + std::to_string(j) + ".xy";
    const std::string& file = files.at(name);
    EXPECT_EQ(file.substr(0, file.size() - data_part(file).size()),
              header + rows[j - 1] + rule)
        << name;
    EXPECT_EQ(data_part(file), data_part(old_files.at(name))) << name;
  }

  // The console: the labels in the rows, and nothing else changed.
  std::string old_report = report_part(old.out);
  old_report.replace(old_report.find("eta\n"), 4, "eta, label\n");
  const std::string_view row1_end = "0.12500     0.50000\n";
  const std::string_view row2_end = "0.12500     0.00000\n";
  old_report.replace(old_report.find(row1_end), row1_end.size(), "0.12500     0.50000  1 1 1\n");
  old_report.replace(old_report.find(row2_end), row2_end.size(),
                     "0.12500     0.00000  1 1 1 Ka2\n");
  EXPECT_EQ(report_part(got.out), old_report);
}

struct many_case {
  int reflections;
  bool components;
  friend void PrintTo(const many_case& c, std::ostream* os) {
    *os << c.reflections << " reflections" << (c.components ? ", COMPONENTS = ALL" : "");
  }
};

// "! " and the row number in 4 characters, or as many as the largest needs beyond 9999.
std::string row_head(int j, int n) {
  const std::string number = std::to_string(j);
  const std::size_t width = std::max<std::size_t>(4, std::to_string(n).size());
  return "! " + std::string(width - number.size(), ' ') + number + "  ";
}

std::string per_reflection_file(int j) {
  return "tamrix_" + std::string(j < 10 ? "0" : "") + std::to_string(j) + ".xy";
}

class extended_many : public ::testing::TestWithParam<many_case> {};

TEST_P(extended_many, shows_fifty_rows_lists_all_and_writes_components_on_request) {
  const many_case c = GetParam();
  temp_dir dir;
  std::string input = "REFLECTIONS = ALL\nMIN = 10\nMAX = 10.5\nSTEP = 0.1\n";
  if (c.components) input += "COMPONENTS = ALL\n";
  for (int j = 1; j <= c.reflections; ++j) {
    input += "10.25 1.0 0.5 0.5 ! " + std::to_string(j) + " 0 0\n";
  }
  dir.write("in.txt", input);
  const run_result got = run_tamrix_binary(dir, {"in.txt"});
  ASSERT_EQ(got.status, 0) << got.err;

  // The console: rows 1 to 50, then one line for the rest.
  const std::string report = report_part(got.out);
  EXPECT_NE(report.find("\n      50    10.25000     1.00000     0.50000     0.50000  50 0 0\n"
                        "    ... " +
                        std::to_string(c.reflections - 50) +
                        (c.reflections == 51 ? " more reflexion" : " more reflexions") +
                        ", listed in tamrix.xy\n\n  tamrix.xy file has been created.\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("\n      51 "), std::string::npos);

  // The pattern file lists every reflection.
  const std::map<std::string, std::string> files = dir.files();
  const std::string& pattern = files.at("tamrix.xy");
  for (const int j : {1, 50, c.reflections}) {
    const std::string row = row_head(j, c.reflections) +
                            "  10.25000     1.00000     0.50000     0.50000  " +
                            std::to_string(j) + " 0 0\r\n";
    EXPECT_NE(pattern.find("\n" + row), std::string::npos) << row;
  }
  EXPECT_NE(pattern.find("\n" + row_head(c.reflections, c.reflections)), std::string::npos);

  // The files, and the plot list naming them.
  std::set<std::string> names;
  for (const auto& [name, content] : files) names.insert(name);
  std::set<std::string> want = {"in.txt", "tamrix.xy", "tamrix.bac", "tamrix.buf"};
  std::string buf = "tamrix.xy\r\ntamrix.bac\r\n";
  if (c.components) {
    for (int j = 1; j <= c.reflections; ++j) {
      want.insert(per_reflection_file(j));
      buf += per_reflection_file(j) + "\r\n";
    }
  }
  EXPECT_EQ(names, want);
  EXPECT_EQ(files.at("tamrix.buf"), buf);
  const std::string n = std::to_string(c.reflections);
  EXPECT_EQ(got.err, c.components
                         ? ""
                         : "tamrix: in.txt: warning: the " + n + " per-reflection files of its " +
                               n +
                               " reflections are not written; a line \"COMPONENTS = ALL\" in "
                               "the list asks for them\n");
  if (c.components) {
    // Past 99 the names take the number's digits; each file holds its own row.
    const std::string last = per_reflection_file(c.reflections);
    EXPECT_NE(files.at(last).find("\n" + row_head(c.reflections, c.reflections)),
              std::string::npos);
    EXPECT_EQ(data_part(files.at(last)), data_part(files.at("tamrix_01.xy")));
  }
}

INSTANTIATE_TEST_SUITE_P(cases, extended_many,
                         ::testing::Values(many_case{51, false}, many_case{51, true},
                                           many_case{99, true}, many_case{100, false},
                                           many_case{100, true}, many_case{10000, false}),
                         [](const auto& test) {
                           return std::to_string(test.param.reflections) +
                                  (test.param.components ? "_components" : "");
                         });

// A later run of fewer reflections names the per-reflection files that an extended run left
// beyond the fiftieth, as it does those below.
TEST(extended_list, warns_of_per_reflection_files_left_beyond_the_fiftieth) {
  temp_dir dir;
  std::string input = "REFLECTIONS = ALL\nCOMPONENTS = ALL\nMIN = 10\nMAX = 10.5\nSTEP = 0.1\n";
  for (int j = 1; j <= 120; ++j) input += "10.25 1.0 0.5 0.5\n";
  dir.write("in.txt", input);
  ASSERT_EQ(run_tamrix_binary(dir, {"in.txt"}).status, 0);
  dir.write("few.txt", "10.25 1.0 0.5 0.5\n10.25 1.0 0.5 0.5\n");
  const run_result got = run_tamrix_binary(dir, {"few.txt"});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err,
            "tamrix: tamrix_03.xy: warning: 118 per-reflection files of an earlier run are left "
            "as they were, from this one to tamrix_120.xy\n");
}

// Thousands of per-reflection files stay open together: a system that lets the run hold too
// few stops it before any of them is opened, with every earlier file as it was.
TEST(extended_list, stops_before_opening_more_files_than_the_system_allows) {
  temp_dir dir;
  std::string input = "REFLECTIONS = ALL\nCOMPONENTS = ALL\nMIN = 10\nMAX = 10.5\nSTEP = 0.1\n";
  for (int j = 1; j <= 100; ++j) input += "10.25 1.0 0.5 0.5\n";
  dir.write("in.txt", input);
  dir.write("tamrix.xy", "an earlier pattern\n");
  run_options options;
  options.open_files_limit = 100;
  const run_result got = run_tamrix_binary(dir, {"in.txt"}, options);
  EXPECT_EQ(got.status, 16);
  EXPECT_EQ(got.err,
            "tamrix: 100 per-reflection files need 132 files open at once, and the system "
            "allows 100 (ulimit -n)\n");
  const std::map<std::string, std::string> files = dir.files();
  EXPECT_EQ(files.at("tamrix.xy"), "an earlier pattern\n");
  EXPECT_EQ(files.count("tamrix_01.xy"), 0u);
  // Below what the system allows, the run raises its own limit as far as the files need.
  options.open_files_limit = -1;
  options.open_files_soft_limit = 100;
  const run_result raised = run_tamrix_binary(dir, {"in.txt"}, options);
  EXPECT_EQ(raised.status, 0) << raised.err;
  EXPECT_EQ(dir.files().count("tamrix_100.xy"), 1u);
}

// The line after the millionth reflection stops the run before any output file is written.
TEST(extended_list, stops_beyond_a_million_reflections_before_writing_anything) {
  temp_dir dir;
  std::string input = "REFLECTIONS = ALL\n";
  input.reserve(11'000'000);
  for (int j = 0; j <= 1'000'000; ++j) input += "10 1 1 1\n";
  dir.write("in.txt", input);
  dir.write("tamrix.xy", "an earlier pattern\n");
  const run_result got = run_tamrix_binary(dir, {"in.txt"});
  EXPECT_EQ(got.status, 8);
  EXPECT_EQ(got.err,
            "tamrix: in.txt:1000002:1: more than 1000000 reflection lines: a list holds at most "
            "1000000\n    10 1 1 1\n    ^\n");
  EXPECT_EQ(got.out.find(" back_type :"), std::string::npos) << got.out;
  const std::map<std::string, std::string> files = dir.files();
  EXPECT_EQ(files.at("tamrix.xy"), "an earlier pattern\n");
  for (const auto& [name, content] : files) {
    if (name != "in.txt" && name != "tamrix.xy") {
      EXPECT_EQ(content, "") << name;
    }
  }
}

}  // namespace
}  // namespace tamrix::testing
