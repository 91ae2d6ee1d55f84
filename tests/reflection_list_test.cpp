#include "input/reflection_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "base/unique_fd.h"
#include "compute/profile.h"
#include "records/fixed_text.h"
#include "support/console_pipes.h"
#include "support/test_support.h"
#include "text/letter_case.h"
#include "text/line_reader.h"

namespace tamrix {
namespace {

constexpr std::string_view source_name = "refl.txt";

// What one reading of a reflection list file left behind.
struct read_outcome {
  run_settings settings;
  reflection_table table;
  std::optional<run_stop> stop;
  std::string shown;   // standard output
  std::string warned;  // the warnings
};

// Writes `content` as refl.txt in `dir` and reads it, with the console on pipes.
read_outcome read_list(const testing::temp_dir& dir, std::string_view content,
                       const run_settings& start = {}) {
  dir.write(source_name, content);
  read_outcome outcome;
  outcome.settings = start;
  const unique_fd file(::open((dir / source_name).c_str(), O_RDONLY));
  if (!file.valid()) throw std::runtime_error("cannot open " + std::string(source_name));
  testing::console_on_pipes pipes;
  line_reader reader(file.get());
  warnings notices;
  try {
    lecture_fichier_reflexions(reader, source_name, outcome.settings, outcome.table, pipes.con(),
                               notices);
  } catch (const run_stop& stop) {
    outcome.stop = stop;
  }
  outcome.shown = pipes.shown();
  outcome.warned = notices.held();
  return outcome;
}

read_outcome read_list(std::string_view content, const run_settings& start = {}) {
  const testing::temp_dir dir;
  return read_list(dir, content, start);
}

// A reflection as the table should hold it.
struct refl {
  float tth;
  float intensity;
  float fwhm;
  float eta;
  float fwhm_g = 0.0f;
  float fwhm_l = 0.0f;
};

// A row read under NPROF 7: the widths as given, fwhm and eta as the conversion gives them.
refl voigt(float tth, float intensity, float fwhm_g, float fwhm_l) {
  refl r{tth, intensity, 0.0f, 0.0f, fwhm_g, fwhm_l};
  tch_calcul_h_eta(fwhm_g, fwhm_l, r.fwhm, r.eta);
  r.eta = std::min(std::max(r.eta, 0.0f), 1.0f);
  return r;
}

// The settings a file should leave; the defaults are those of a file without keyword lines.
struct expected {
  float tth_min = 0.0f;
  float tth_max = 180.0f;
  float step = 0.01f;
  std::int32_t nprof = 5;
  std::int32_t back_type = 0;
  std::int32_t n_back_coeff = 0;
  std::array<float, 6> back_coeff{};
  std::vector<refl> refls = {};
};

void expect_read_as(const read_outcome& got, const expected& want) {
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_EQ(got.settings.tth_min, want.tth_min);
  EXPECT_EQ(got.settings.tth_max, want.tth_max);
  EXPECT_EQ(got.settings.step, want.step);
  EXPECT_EQ(got.settings.nprof, want.nprof);
  EXPECT_EQ(got.settings.back_type, want.back_type);
  EXPECT_EQ(got.settings.n_back_coeff, want.n_back_coeff);
  EXPECT_EQ(got.settings.back_coeff, want.back_coeff);
  ASSERT_EQ(got.table.n_refl, static_cast<std::int32_t>(want.refls.size()));
  for (std::size_t k = 0; k < want.refls.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "reflection " << k + 1);
    const reflection& row = got.table.rows[k];
    EXPECT_EQ(row.tth, want.refls[k].tth);
    EXPECT_EQ(row.intensity, want.refls[k].intensity);
    EXPECT_EQ(row.fwhm, want.refls[k].fwhm);
    EXPECT_EQ(row.eta, want.refls[k].eta);
    EXPECT_EQ(row.fwhm_g, want.refls[k].fwhm_g);
    EXPECT_EQ(row.fwhm_l, want.refls[k].fwhm_l);
  }
  EXPECT_EQ(got.shown, "");
}

const refl r25 = {25.0f, 100.0f, 0.1f, 0.5f};
constexpr std::string_view line25 = "25.0 100 0.1 0.5\n";

TEST(lecture_fichier_reflexions, reads_settings_and_reflections) {
  struct row {
    std::string_view why;
    std::string content;
    expected want;
  };
  const std::string l25(line25);
  const row rows[] = {
      {"no line at all", "", {}},
      {"comments and keywords only", "! c\nMIN = 5\n", {.tth_min = 5.0f}},
      {"lower case keyword", "min = 10\n" + l25, {.tth_min = 10.0f, .refls = {r25}}},
      {"mixed case, no blanks", "Min=10\n" + l25, {.tth_min = 10.0f, .refls = {r25}}},
      {"upper case", "MIN=10\n" + l25, {.tth_min = 10.0f, .refls = {r25}}},
      {"the keyword inside a longer word", "2theta_min = 10\n", {.tth_min = 10.0f}},
      {"BACK inside a longer word, one value",
       "background = 5\n",
       {.back_type = 2, .n_back_coeff = 1, .back_coeff = {5, 0, 0, 0, 0, 0}}},
      {"MAX inside a longer word", "maximum = 90\n", {.tth_max = 90.0f}},
      // STEP is tested before MAX, MIN before STEP.
      {"STEP before MAX", "MAX_STEP = 0.05\n", {.step = 0.05f}},
      {"MIN before STEP", "MIN_STEP = 0.05\n", {.tth_min = 0.05f}},
      {"all the grid settings",
       "MIN = 10\nMAX = 90.5\nSTEP = 0.02\n",
       {.tth_min = 10.0f, .tth_max = 90.5f, .step = 0.02f}},
      {"the last line of a keyword wins", "MAX = 90\nMAX = 120\n", {.tth_max = 120.0f}},
      // A keyword line without "=" is ignored.
      {"MIN without =", "MIN 10\n", {}},
      {"NPROF without =", "NPROF 7\n" + l25, {.refls = {r25}}},
      {"NPROF other than 5 or 7 becomes 5", "NPROF = 6\n", {}},
      // Not: keeps the 7 it had.
      {"NPROF 7 then 6 gives 5", "NPROF = 7\nNPROF = 6\n" + l25, {.refls = {r25}}},
      {"the = may stand before the keyword", "= 12 MIN\n", {.tth_min = 12.0f}},
      {"text after the value", "MIN = 10 deg\n", {.tth_min = 10.0f}},
      {"free-format value", "STEP = 2.5D-2\n", {.step = 0.025f}},
      {"NPROF switches mid-file",
       "25 100 0.1 0.5\nNPROF = 7\n30 200 0.1 0.05\nnprof=5\n35 300 0.2 0.25\n",
       {.nprof = 5,
        .refls = {r25, voigt(30.0f, 200.0f, 0.1f, 0.05f), {35.0f, 300.0f, 0.2f, 0.25f}}}},
      {"NPROF 7 stays in force",
       "NPROF=7\n30 200 0.1 0.05\n",
       {.nprof = 7, .refls = {voigt(30.0f, 200.0f, 0.1f, 0.05f)}}},
      {"a comment after the fourth number", "25.0 100 0.1 0.5 ! strong\n", {.refls = {r25}}},
      // "MAX" in the comment makes a MAX line without "=": the reflection is lost.
      {"a keyword in a trailing comment", "25.0 100 0.1 0.5 ! max peak\n", {}},
      {"comment markers after leading blanks", "   # note\n  ! note\n" + l25, {.refls = {r25}}},
      // A tab is no blank: the line is a reflection line, whose values the tab separates.
      {"a tab-started line", "\t25.0 100 0.1 0.5\n", {.refls = {r25}}},
      {"leading blanks before a reflection", "     25.0 100 0.1 0.5\n", {.refls = {r25}}},
      {"CR LF line ends", "MIN = 10\r\n25.0 100 0.1 0.5\r\n", {.tth_min = 10.0f, .refls = {r25}}},
      {"last line without a line end",
       "MIN = 10\n25.0 100 0.1 0.5",
       {.tth_min = 10.0f, .refls = {r25}}},
      {"comma-separated reflection", "25.0,100,0.1,0.5\n", {.refls = {r25}}},
      // The fourth value ends at the 256th character.
      {"a value up to the last character read",
       "25 100 0.1" + std::string(243, ' ') + "0.5\n",
       {.refls = {r25}}},
      {"eta above 1 is clamped", "25 100 0.1 1.5\n", {.refls = {{25.0f, 100.0f, 0.1f, 1.0f}}}},
      {"eta below 0 is clamped", "25 100 0.1 -0.2\n", {.refls = {{25.0f, 100.0f, 0.1f, 0.0f}}}},
      {"negative widths and intensities pass",
       "25 -100 -0.1 0.5\n",
       {.refls = {{25.0f, -100.0f, -0.1f, 0.5f}}}},
      // A negative Lorentzian width gives a negative computed eta.
      {"computed eta below 0 is clamped",
       "NPROF = 7\n30 200 1 -0.2\n",
       {.nprof = 7, .refls = {voigt(30.0f, 200.0f, 1.0f, -0.2f)}}},
      {"a pure Lorentzian under NPROF 7",
       "NPROF = 7\n30 200 0 0.1\n",
       {.nprof = 7, .refls = {voigt(30.0f, 200.0f, 0.0f, 0.1f)}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.why << ": [" << r.content << "]");
    expect_read_as(read_list(r.content), r.want);
  }
}

// Worked values, so that the table above does not only restate the conversion.
TEST(lecture_fichier_reflexions, converts_voigt_widths_and_clamps_the_computed_eta) {
  const read_outcome got = read_list("NPROF = 7\n30 200 1 -0.2\n40 100 0.3 0.4\n");
  ASSERT_FALSE(got.stop.has_value());
  ASSERT_EQ(got.table.n_refl, 2);
  EXPECT_EQ(got.table.rows[0].eta, 0.0f);  // computed about -0.3
  EXPECT_NEAR(got.table.rows[0].fwhm, 0.878, 0.001);
  EXPECT_NEAR(got.table.rows[1].fwhm, 0.56, 0.01);
  EXPECT_GT(got.table.rows[1].eta, 0.5f);
  EXPECT_LT(got.table.rows[1].eta, 0.8f);
}

TEST(lecture_fichier_reflexions, reads_background_coefficients) {
  struct row {
    std::string_view why;
    std::string_view content;
    std::int32_t back_type;
    std::int32_t n_back_coeff;
    std::array<float, 6> back_coeff;
  };
  const row rows[] = {
      {"six values", "BACK = 1 2 3 4 5 6\n", 2, 6, {1, 2, 3, 4, 5, 6}},
      // A later line changes only as many coefficients as it holds.
      {"a shorter later line", "BACK = 1 2 3\nBACK = 5\n", 2, 1, {5, 2, 3, 0, 0, 0}},
      {"no value", "BACK = 1 2\nBACK =\n", 2, 0, {1, 2, 0, 0, 0, 0}},
      {"no value on the only line", "BACK =\n", 2, 0, {0, 0, 0, 0, 0, 0}},
      // A comma is no word separator: one word, one value read.
      {"comma without blank", "BACK = 1.0,2.0\n", 2, 1, {1, 0, 0, 0, 0, 0}},
      {"comma and blank", "BACK = 1.0, 2.0\n", 2, 2, {1, 2, 0, 0, 0, 0}},
      // Without "=", only the mode changes: the count and the values stay.
      {"no = after a BACK line", "BACK = 1 2\nBACK 7 8 9\n", 2, 2, {1, 2, 0, 0, 0, 0}},
      {"no = on the only line", "BACK 7 8 9\n", 2, 0, {0, 0, 0, 0, 0, 0}},
      {"a slash ends the values", "BACK = 9 9 9\nBACK = 1 / 2\n", 2, 3, {1, 9, 9, 0, 0, 0}},
      {"lower case", "back = -1.5e1\n", 2, 1, {-15, 0, 0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.why << ": [" << r.content << "]");
    const read_outcome got = read_list(r.content);
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_EQ(got.settings.back_type, r.back_type);
    EXPECT_EQ(got.settings.n_back_coeff, r.n_back_coeff);
    EXPECT_EQ(got.settings.back_coeff, r.back_coeff);
    EXPECT_EQ(got.settings.back_file, padded(""));
  }
}

TEST(lecture_fichier_reflexions, ends_at_the_first_reflection_line_beyond_the_fiftieth) {
  std::string content = "MAX = 80\n";
  for (int i = 1; i <= 60; ++i) content += std::to_string(i) + " 100 0.1 0.5\n";
  content += "MAX = 90\nMIN = 10\ngarbage that would stop the run\n";
  const read_outcome got = read_list(content);
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  ASSERT_EQ(got.table.n_refl, 50);
  EXPECT_EQ(got.table.rows[0].tth, 1.0f);
  EXPECT_EQ(got.table.rows[49].tth, 50.0f);
  EXPECT_EQ(got.settings.tth_max, 80.0f);
  EXPECT_EQ(got.settings.tth_min, 0.0f);
  // The unread rest is counted for the warning, which stands at the 51st reflection line.
  EXPECT_EQ(got.warned,
            "tamrix: refl.txt:52: warning: the reading ends after 50 reflection lines: 11 "
            "reflection lines and 2 keyword lines from this one on are not read\n");
}

// Blank lines and comments beyond the fiftieth reflection carry nothing: they are not counted,
// and alone they give no warning.
TEST(lecture_fichier_reflexions, counts_the_unread_lines_that_carry_something) {
  std::string fifty;
  for (int i = 1; i <= 50; ++i) fifty += std::to_string(i) + " 100 0.1 0.5\n";
  const std::string ends =
      "tamrix: refl.txt:51: warning: the reading ends after 50 reflection lines: ";
  struct row {
    std::string rest;
    std::string warned;
  };
  const row rows[] = {
      {"51 100 0.1 0.5\n! a comment\n", ends + "1 reflection line from this one on is not read\n"},
      {"51 100 0.1 0.5\n\n52 1 1 1\nMAX = 90\n",
       ends + "2 reflection lines and 1 keyword line from this one on are not read\n"},
      {"\n   \n! end\n", ""},
      {"\n\nmax = 90\n",
       "tamrix: refl.txt:53: warning: the reading ends after 50 reflection lines: 1 keyword line "
       "from this one on is not read\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.rest);
    const read_outcome got = read_list(fifty + r.rest);
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_EQ(got.table.n_refl, 50);
    EXPECT_EQ(got.warned, r.warned);
  }
}

// Only lines whose text the rules drop warn: comments, reflection lines and keyword lines with
// "=" never do, whatever else they hold.
TEST(lecture_fichier_reflexions, warns_of_keyword_lines_without_equals_and_cut_lines_only) {
  struct row {
    std::string line;
    std::string warned;  // after "tamrix: refl.txt:1: warning: "; "" for none
  };
  const std::string ignored = " but no \"=\": it is ignored";
  const std::string cut = std::string(cut_line_warning);
  const row rows[] = {
      {"MIN 10", "the line holds \"MIN\"" + ignored},
      {"max 90", "the line holds \"MAX\"" + ignored},
      {"Step 0.1", "the line holds \"STEP\"" + ignored},
      {"NPROF 7", "the line holds \"NPROF\"" + ignored},
      {"BACK_FILE bg.dat", "the line holds \"BACK_FILE\"" + ignored},
      {"BACK 1 2 3",
       "the line holds \"BACK\" but no \"=\": it selects the polynomial background without "
       "reading any value"},
      // A reflection line that holds a keyword in its comment is that keyword's line.
      {"25.0 100 0.1 0.5 ! max peak", "the line holds \"MAX\"" + ignored},
      {"25.0 100 0.1 0.5 ! strong", ""},
      {"MIN = 10 deg", ""},
      {"2theta_min = 10", ""},
      {"! MIN 10", ""},
      {"   # max peak", ""},
      {"! long comment" + std::string(300, 'c'), ""},
      {"25.0 100 0.1 0.5" + std::string(300, ' '), ""},
      {std::string(240, ' ') + "25.0 100 0.1 0.5", ""},
      {"25.0 100 0.1 0.5" + std::string(240, ' ') + "! note", cut},
      // The "=" itself lies beyond the cut: both warnings.
      {"MIN" + std::string(260, ' ') + "= 10",
       cut + "\ntamrix: refl.txt:1: warning: the line holds \"MIN\"" + ignored},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line.substr(0, 40));
    const read_outcome got = read_list(r.line + "\n10 100 0.1 0.5\n");
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_EQ(got.warned,
              r.warned.empty() ? "" : "tamrix: refl.txt:1: warning: " + r.warned + "\n");
  }
}

TEST(lecture_fichier_reflexions, reads_keyword_lines_between_fifty_reflections) {
  std::string content;
  for (int i = 1; i <= 50; ++i) content += std::to_string(i) + " 100 0.1 0.5\n! comment\n";
  content += "MAX = 90\n";
  const read_outcome got = read_list(content);
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_EQ(got.table.n_refl, 50);
  // Keyword lines after the fiftieth reflection are read while no fifty-first comes.
  EXPECT_EQ(got.settings.tth_max, 90.0f);
}

TEST(lecture_fichier_reflexions, starts_from_the_settings_it_is_given) {
  run_settings start;
  start.nprof = 7;
  start.back_type = 1;
  start.back_file = padded("KEPT");
  start.tth_min = 3.0f;
  const read_outcome got = read_list("30 200 0.1 0.05\nMAX = 50\n", start);
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_EQ(got.settings.tth_min, 3.0f);
  EXPECT_EQ(got.settings.tth_max, 50.0f);
  EXPECT_EQ(got.settings.back_type, 1);
  EXPECT_EQ(got.settings.back_file, padded("KEPT"));
  ASSERT_EQ(got.table.n_refl, 1);
  EXPECT_EQ(got.table.rows[0].fwhm_l, 0.05f);
}

TEST(lecture_fichier_reflexions, stops_on_lines_that_cannot_be_read) {
  struct row {
    std::string_view why;
    std::string content;
    int status;
    std::string_view message;  // part of the diagnostic
  };
  const std::string l25(line25);
  const row rows[] = {
      // An empty line is a reflection line with no value.
      {"an empty line", l25 + "\n" + l25, exit_bad_value, "refl.txt:2:1: expected a number"},
      // Blanks only: not a comment, so a reflection line with no value.
      {"a line of blanks", "    \n", exit_bad_value, "refl.txt:1:"},
      // The fourth value is missing; the text ends after column 10.
      {"too few values", "25 100 0.1\n", exit_bad_value, "refl.txt:1:11: expected a number"},
      // Nothing after the "=" to read.
      {"MIN = with no value", "MIN =\n", exit_bad_value, "refl.txt:1:"},
      // The same for the integer of NPROF.
      {"NPROF = with no value", "NPROF =\n", exit_bad_value, "expected an integer"},
      // A decimal point cannot occur in an integer.
      {"a fraction for NPROF", "NPROF = 7.0\n", exit_bad_character, "expected an integer"},
      // The letter O typed for a zero, at column 8.
      {"a letter in a value", "MIN = 1O\n", exit_bad_character, "refl.txt:1:8:"},
      // A tab-started comment is no comment.
      {"a tab before the marker", "\t# note\n", exit_bad_character, "bad character '#'"},
      // Six coefficients can be held; a seventh is refused.
      {"seven BACK values", "BACK = 1 2 3 4 5 6 7\n", exit_bad_value,
       "at most 6 background coefficients"},
      // A zero width makes every point of the pattern undefined.
      {"zero width", "25 100 0 0.5\n", exit_bad_value, "refl.txt:1:"},
      // The same, written otherwise; the diagnostic points at the line's first character.
      {"zero width after leading blanks", "  25 100 0.0E0 0.5\n", exit_bad_value, "refl.txt:1:3:"},
      // Both widths zero give a zero FWHM.
      {"zero widths under NPROF 7", "NPROF = 7\n25 100 0 0\n", exit_bad_value, "refl.txt:2:"},
      // The Gaussian width alone, negative: the width polynomial is negative, its fifth root
      // not a number.
      {"undefined width under NPROF 7", "NPROF = 7\n25 100 -1 0\n", exit_bad_value, "refl.txt:2:"},
      // Beyond the largest 32-bit real.
      {"a value too large", "25 1E39 0.1 0.5\n", exit_bad_value, "too large"},
      // Only the first 256 characters are read: the 7 falls beyond them.
      {"a value beyond the 256th character", "MIN =" + std::string(251, ' ') + "7\n",
       exit_bad_value, "refl.txt:1:6: expected a number, found the end of the line"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.why << ": [" << r.content << "]");
    const read_outcome got = read_list(r.content);
    ASSERT_TRUE(got.stop.has_value());
    EXPECT_EQ(got.stop->status, r.status);
    EXPECT_NE(got.stop->diagnostic.find(r.message), std::string::npos) << got.stop->diagnostic;
    EXPECT_EQ(got.stop->diagnostic.rfind("tamrix: refl.txt:", 0), 0u) << got.stop->diagnostic;
  }
}

TEST(lecture_fichier_reflexions, names_file_line_and_column_in_whole_diagnostics) {
  struct row {
    std::string_view why;
    std::string_view content;
    std::string_view diagnostic;
  };
  const row rows[] = {
      {"an empty line", "MIN = 10\n\n",
       "tamrix: refl.txt:2:1: expected a number, found the end of the line\n"
       "    \n"
       "    ^"},
      {"zero width", "MIN = 10\n  25 100 0 0.5\n",
       "tamrix: refl.txt:2:3: the peak width (FWHM) must not be zero\n"
       "      25 100 0 0.5\n"
       "      ^"},
      {"seven BACK values", "back = 1 2 3 4 5 6 7\n",
       "tamrix: refl.txt:1:1: at most 6 background coefficients\n"
       "    back = 1 2 3 4 5 6 7\n"
       "    ^"},
      // The value list starts after the "=": its columns count from the start of the line.
      {"a letter in a MIN value", " Min = 1x\n",
       "tamrix: refl.txt:1:9: expected a number, found \"1X\" (bad character 'X')\n"
       "     Min = 1x\n"
       "            ^"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const read_outcome got = read_list(r.content);
    ASSERT_TRUE(got.stop.has_value());
    EXPECT_EQ(got.stop->diagnostic, r.diagnostic);
  }
}

TEST(lecture_fichier_reflexions, keeps_what_was_read_before_a_stop) {
  const read_outcome got = read_list("MIN = 10\n25 100 0.1 0.5\nMAX = 90\n30 200 0.2\n");
  ASSERT_TRUE(got.stop.has_value());
  EXPECT_EQ(got.settings.tth_min, 10.0f);
  EXPECT_EQ(got.settings.tth_max, 90.0f);
  // The row of the failing line counts; what it got before the failure stays.
  ASSERT_EQ(got.table.n_refl, 2);
  EXPECT_EQ(got.table.rows[0].tth, 25.0f);
  EXPECT_EQ(got.table.rows[1].tth, 30.0f);
  EXPECT_EQ(got.table.rows[1].fwhm, 0.2f);
}

using testing::cwd_guard;

std::string missing_background_shown(std::string_view name) {
  return "\n !! file " + std::string(name) + " background file does not exist !!\n\n";
}

// The background point file is looked for as typed, then in upper case, then by letter case
// per path component.
TEST(lecture_fichier_reflexions, finds_the_background_file_whatever_its_letter_case) {
  struct row {
    std::string_view why;
    std::vector<std::string_view> on_disk;  // files made in a fresh directory
    std::string_view typed;                 // the name after "BACK_FILE=", relative
    std::string_view found;                 // the path used, relative
  };
  const row rows[] = {
      {"letters as typed", {"bg.dat"}, "bg.dat", "bg.dat"},
      {"upper case on disk", {"BG.DAT"}, "bg.dat", "BG.DAT"},
      {"mixed case on disk", {"Bg.Dat"}, "bg.dat", "Bg.Dat"},
      {"typed form first", {"BG.DAT", "bg.dat"}, "bg.dat", "bg.dat"},
      {"mixed case typed, lower case on disk", {"bg.dat"}, "Bg.daT", "bg.dat"},
      // Several matches: the first in byte order.
      {"first in byte order", {"bg.Dat", "bG.dat", "bg.dAt"}, "bg.dat", "bG.dat"},
      {"directory parts too", {"Sub/Inner/bg.dat"}, "sub/inner/BG.dat", "Sub/Inner/bg.dat"},
      {"dot parts", {"sub/bg.dat"}, "./SUB/../sub/bg.DAT", "./sub/../sub/bg.dat"},
      // Blanks after the "=" belong to the name.
      {"a name with a leading blank", {" bg.dat"}, " bg.dat", " bg.dat"},
      // So does text after the name.
      {"a trailing comment is part of the name",
       {"bg.dat ! note"},
       "bg.dat ! note",
       "bg.dat ! note"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const testing::temp_dir dir;
    for (std::string_view file : r.on_disk) {
      const std::string path(file);
      for (std::size_t slash = path.find('/'); slash != std::string::npos;
           slash = path.find('/', slash + 1)) {
        ::mkdir((dir / path.substr(0, slash)).c_str(), 0755);
      }
      dir.write(file, "20 100\n");
    }
    const cwd_guard in_dir(dir.path());
    const read_outcome got =
        read_list(dir, "BACK_FILE=" + std::string(r.typed) + "\n" + std::string(line25));
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_EQ(got.settings.back_type, 1);
    EXPECT_EQ(got.settings.back_file, padded(u_case(r.typed)));
    EXPECT_EQ(got.settings.back_file_path, r.found);
    EXPECT_EQ(got.shown, "");
    EXPECT_EQ(got.table.n_refl, 1);
  }
}

TEST(lecture_fichier_reflexions, finds_a_background_file_by_its_absolute_path) {
  const testing::temp_dir dir;
  ::mkdir((dir / "Sub").c_str(), 0755);
  dir.write("Sub/BG.dat", "20 100\n");
  const read_outcome got = read_list(dir, "back_file=" + (dir / "sub/bg.dat") + "\n");
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_EQ(got.settings.back_type, 1);
  EXPECT_EQ(got.settings.back_file, padded(u_case(dir / "sub/bg.dat")));
  EXPECT_EQ(got.settings.back_file_path, dir / "Sub/BG.dat");
}

TEST(lecture_fichier_reflexions, reports_a_missing_background_file_and_goes_on) {
  struct row {
    std::string_view why;
    std::string_view typed;  // after "BACK_FILE="
    std::string_view shown_name;
  };
  const row rows[] = {
      {"no such file", "bg.dat", "BG.DAT"},
      // The leading blank stays: two blanks before the name.
      {"a leading blank", " bg.dat", " BG.DAT"},
      {"a trailing comment", "bg.dat ! note", "BG.DAT ! NOTE"},
      {"a directory is no file", "a_dir", "A_DIR"},
      {"a missing directory part", "nodir/bg.dat", "NODIR/BG.DAT"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const testing::temp_dir dir;
    dir.write("bg.dat.txt", "");
    dir.write("bg.dat", "20 100\n");
    ::mkdir((dir / "a_dir").c_str(), 0755);
    const cwd_guard in_dir(dir.path());
    // bg.dat stays for the names that only look like it.
    if (r.typed == "bg.dat") ::unlink("bg.dat");
    const read_outcome got = read_list(
        dir, "BACK = 1 2\nBACK_FILE=" + std::string(r.typed) + "\n" + std::string(line25));
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_EQ(got.shown, missing_background_shown(r.shown_name));
    EXPECT_EQ(got.settings.back_type, 0);
    EXPECT_EQ(got.settings.back_file, padded(""));
    EXPECT_EQ(got.settings.back_file_path, "");
    // The coefficients of the earlier BACK line stay.
    EXPECT_EQ(got.settings.n_back_coeff, 2);
    EXPECT_EQ(got.table.n_refl, 1);
  }
}

TEST(lecture_fichier_reflexions, decides_the_background_mode_by_the_last_line) {
  const testing::temp_dir dir;
  dir.write("bg.dat", "20 100\n");
  const cwd_guard in_dir(dir.path());
  struct row {
    std::string_view why;
    std::string_view content;
    std::int32_t back_type;
    std::string_view back_file;
    std::string shown;
  };
  const std::string missing = missing_background_shown("NONE.DAT");
  const row rows[] = {
      {"BACK_FILE then BACK: the name stays", "BACK_FILE=bg.dat\nBACK = 1\n", 2, "BG.DAT", ""},
      {"BACK then BACK_FILE", "BACK = 1\nBACK_FILE=bg.dat\n", 1, "BG.DAT", ""},
      {"a missing file after a found one", "BACK_FILE=bg.dat\nBACK_FILE=none.dat\n", 0, "",
       missing},
      {"BACK without = after a missing file", "BACK_FILE=none.dat\nBACK\n", 2, "", missing},
      {"BACK_FILE without = is ignored", "BACK = 1\nBACK_FILE bg.dat\n", 2, "", ""},
      {"BACK_FILE with no name", "BACK_FILE=\n", 0, "", missing_background_shown("")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const read_outcome got = read_list(dir, r.content);
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_EQ(got.settings.back_type, r.back_type);
    EXPECT_EQ(got.settings.back_file, padded(r.back_file));
    EXPECT_EQ(got.shown, r.shown);
  }
}

// Extended lists. Every line of the three new keywords stops a legacy reading at its first
// word; the exact forms are taken, and near-misses keep their legacy meaning.
TEST(lecture_fichier_reflexions, takes_the_exact_forms_of_the_extended_keyword_lines) {
  struct row {
    std::string_view why;
    std::string content;
    bool all_components;
    std::int32_t n_wavelength_values;
    double first_wavelength = 0.0;
  };
  const std::string l25(line25);
  const row rows[] = {
      {"the keyword alone", "REFLECTIONS = ALL\n" + l25, false, 0},
      {"any letter case, no blanks", "reflections=all\n" + l25, false, 0},
      {"blanks before, a comment after", "   Reflections =  All   ! every line\n" + l25, false, 0},
      {"after comment and keyword lines", "# list\nMIN = 10\nREFLECTIONS = ALL\n" + l25, false, 0},
      {"said twice", "REFLECTIONS = ALL\nREFLECTIONS = ALL\n" + l25, false, 0},
      {"one wavelength", "REFLECTIONS = ALL\nWAVELENGTH = 1.540598\n" + l25, false, 1, 1.540598},
      {"a doublet", "REFLECTIONS = ALL\nwavelength=1.540598 1.544426 0.5 ! Cu\n" + l25, false, 3,
       1.540598},
      {"the last wavelength counts",
       "REFLECTIONS = ALL\nWAVELENGTH = 1.5406\n" + l25 + "WAVELENGTH = 0.7093\n", false, 1,
       0.7093},
      {"every component", "REFLECTIONS = ALL\nCOMPONENTS = ALL\n" + l25, true, 0},
      // In an extended list its keywords are looked for before the "!": "max" is a comment.
      {"a keyword in a comment", "REFLECTIONS = ALL\nCOMPONENTS = ALL ! max\n" + l25, true, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.why << ": [" << r.content << "]");
    const read_outcome got = read_list(r.content);
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_TRUE(got.settings.extended);
    EXPECT_EQ(got.settings.all_components, r.all_components);
    EXPECT_EQ(got.settings.n_wavelength_values, r.n_wavelength_values);
    EXPECT_EQ(got.settings.wavelength[0], r.first_wavelength);
    EXPECT_EQ(got.table.n_refl, 1);
    EXPECT_EQ(got.settings.tth_max, 180.0f);
    EXPECT_EQ(got.warned, "");
  }
  const read_outcome doublet =
      read_list("REFLECTIONS = ALL\nWAVELENGTH = 1.540598 1.544426 0.5\n" + l25);
  EXPECT_EQ(doublet.settings.wavelength, (std::array<double, 3>{1.540598, 1.544426, 0.5}));
}

TEST(lecture_fichier_reflexions, keeps_the_legacy_meaning_of_near_misses_and_stops_misplaced_lines) {
  struct row {
    std::string_view why;
    std::string content;
    int status;           // 0: the list is read
    std::string message;  // part of the diagnostic, or what the reading left
  };
  const std::string l25(line25);
  const std::string place2 = "tamrix: refl.txt:2:1: ";
  const row rows[] = {
      // Legacy stops at the first word, with the legacy message.
      {"no =", "REFLECTIONS ALL\n" + l25, exit_bad_character,
       "tamrix: refl.txt:1:1: expected a number, found \"REFLECTIONS\" (bad character 'R')\n"
       "    REFLECTIONS ALL\n    ^"},
      {"a count", "REFLECTIONS = 100\n" + l25, exit_bad_character,
       "tamrix: refl.txt:1:1: expected a number, found \"REFLECTIONS\" (bad character 'R')\n"
       "    REFLECTIONS = 100\n    ^"},
      {"text after ALL", "REFLECTIONS = ALL 5\n" + l25, exit_bad_character,
       "expected a number, found \"REFLECTIONS\""},
      {"a tab", "REFLECTIONS\t= ALL\n" + l25, exit_bad_character,
       "tamrix: refl.txt:1:1: expected a number, found \"REFLECTIONS\" (bad character 'R')"},
      // Legacy keyword lines that run today and keep running.
      {"a MIN line", "REFLECTIONS = 12 ! min\n" + l25, 0, "tth_min 12"},
      {"a MAX line in a legacy list", "WAVELENGTH = 1.5 ! max\n" + l25, 0, "tth_max 1.5"},
      {"a BACK_FILE line", "REFLECTIONS = ALL ! back_file\n" + l25, 0, "legacy"},
      // Placed where the legacy rules stop too: located, with the reason.
      {"REFLECTIONS after a reflection", l25 + "REFLECTIONS = ALL\n", exit_bad_character,
       place2 + "\"REFLECTIONS = ALL\" must stand before the first reflection line\n"
                "    REFLECTIONS = ALL\n    ^"},
      {"WAVELENGTH in a legacy list", "WAVELENGTH = 1.5406\n" + l25, exit_bad_character,
       "tamrix: refl.txt:1:1: a WAVELENGTH line is read only in an extended list, after a line "
       "\"REFLECTIONS = ALL\"\n    WAVELENGTH = 1.5406\n    ^"},
      {"COMPONENTS before REFLECTIONS", "COMPONENTS = ALL\nREFLECTIONS = ALL\n" + l25,
       exit_bad_character, "a COMPONENTS line is read only in an extended list"},
      // In an extended list every line of its keywords must have its exact form.
      {"REFLECTIONS after a reflection of an extended list",
       "REFLECTIONS = ALL\n" + l25 + "REFLECTIONS = ALL\n", exit_bad_character,
       "tamrix: refl.txt:3:1: \"REFLECTIONS = ALL\" must stand before the first reflection line"},
      {"two wavelengths", "REFLECTIONS = ALL\nWAVELENGTH = 1.5406 1.5444\n" + l25,
       exit_bad_character,
       place2 + "\"WAVELENGTH =\" takes one wavelength in angstrom above 0, or two and the "
                "intensity ratio of the second line to the first (WAVELENGTH = 1.540598 1.544426 "
                "0.5)\n    WAVELENGTH = 1.5406 1.5444\n    ^"},
      {"a negative wavelength", "REFLECTIONS = ALL\nWAVELENGTH = -1.5\n" + l25, exit_bad_character,
       "\"WAVELENGTH =\" takes one wavelength"},
      {"COMPONENTS = 10", "REFLECTIONS = ALL\nCOMPONENTS = 10\n" + l25, exit_bad_character,
       place2 + "\"COMPONENTS =\" takes ALL only"},
      {"REFLECTIONS = 10 again", "REFLECTIONS = ALL\nREFLECTIONS = 10\n", exit_bad_character,
       place2 + "\"REFLECTIONS =\" takes ALL only"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.why << ": [" << r.content << "]");
    const read_outcome got = read_list(r.content);
    if (r.status != 0) {
      ASSERT_TRUE(got.stop.has_value());
      EXPECT_EQ(got.stop->status, r.status);
      EXPECT_NE(got.stop->diagnostic.find(r.message), std::string::npos) << got.stop->diagnostic;
      continue;
    }
    ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
    EXPECT_FALSE(got.settings.extended);
    EXPECT_EQ(got.table.n_refl, 1);
    EXPECT_TRUE(got.table.labels.empty());
    if (r.message == "tth_min 12") {
      EXPECT_EQ(got.settings.tth_min, 12.0f);
    }
    if (r.message == "tth_max 1.5") {
      EXPECT_EQ(got.settings.tth_max, 1.5f);
    }
    if (r.message == "legacy") {
      EXPECT_EQ(got.shown, "\n !! file  ALL ! BACK_FILE background file does not exist !!\n\n");
    }
  }
}

// Fifty reflection lines end a legacy reading; the fifty-first ends it, even when it is a
// REFLECTIONS line, which the legacy rules never read there.
TEST(lecture_fichier_reflexions, reads_no_extended_line_beyond_the_fiftieth_reflection) {
  std::string content;
  for (int i = 1; i <= 50; ++i) content += std::to_string(i) + " 100 0.1 0.5\n";
  const read_outcome got = read_list(content + "REFLECTIONS = ALL\nWAVELENGTH = 1.5\n51 1 1 1\n");
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_FALSE(got.settings.extended);
  EXPECT_EQ(got.table.n_refl, 50);
}

TEST(lecture_fichier_reflexions, reads_every_reflection_of_an_extended_list_with_its_label) {
  std::string content = "REFLECTIONS = ALL\n";
  for (int i = 1; i <= 49; ++i) content += std::to_string(i) + " 100 0.1 0.5 ! " + std::to_string(i) + " 0 0\n";
  content +=
      "50.0 100 0.1 0.5\n"                       // no label
      "50.1 50 0.1 0.5 ! 2 2 0 Ka2\n"           // the second line of a doublet
      "   51 100 0.1 0.5    !   max peak   \n"  // a keyword in a label: still a reflection
      "52 100 0.1 0.5 ! bell\x07 \x1b[31mred\n"  // control bytes shown as "?"
      "53,100,0.1,0.5,! commas\n"
      "54 2*100 0.5 ! repeat\n"
      "55 100 0.1 0.5 strong ! not a label\n"
      "56 100 0.1 0.5 ! " + std::string(45, 'z') + "\n"
      "MAX = 90\n";
  const read_outcome got = read_list(content);
  ASSERT_FALSE(got.stop.has_value()) << got.stop->diagnostic;
  EXPECT_TRUE(got.settings.extended);
  ASSERT_EQ(got.table.n_refl, 57);
  EXPECT_EQ(got.settings.tth_max, 90.0f);  // read after the fiftieth reflection
  ASSERT_EQ(got.table.labels.size(), 57u);
  EXPECT_EQ(got.table.label(0), "1 0 0");
  EXPECT_EQ(got.table.label(48), "49 0 0");
  EXPECT_EQ(got.table.rows[49].tth, 50.0f);
  EXPECT_EQ(got.table.label(49), "");
  EXPECT_EQ(got.table.label(50), "2 2 0 Ka2");
  EXPECT_EQ(got.table.rows[51].tth, 51.0f);
  EXPECT_EQ(got.table.label(51), "max peak");
  EXPECT_EQ(got.table.label(52), "bell? ?[31mred");
  EXPECT_EQ(got.table.label(53), "commas");
  EXPECT_EQ(got.table.rows[54].fwhm, 100.0f);
  EXPECT_EQ(got.table.label(54), "repeat");
  EXPECT_EQ(got.table.label(55), "");
  EXPECT_EQ(got.table.label(56), std::string(40, 'z'));
  EXPECT_EQ(got.warned,
            "tamrix: refl.txt:58: warning: the label is longer than 40 characters: the rest is "
            "not kept\n");
  // The same lines without the REFLECTIONS line: the legacy fifty, no label.
  const read_outcome legacy = read_list(content.substr(content.find('\n') + 1));
  ASSERT_FALSE(legacy.stop.has_value()) << legacy.stop->diagnostic;
  EXPECT_EQ(legacy.table.n_refl, 50);
  EXPECT_TRUE(legacy.table.labels.empty());
  EXPECT_EQ(legacy.table.label(0), "");
}

// The table grows to a million rows, and the line after the millionth stops the reading.
TEST(lecture_fichier_reflexions, reads_a_million_reflections_and_stops_at_the_next) {
  std::string content = "REFLECTIONS = ALL\n";
  content.reserve(13'000'000);
  for (int i = 0; i < max_extended_reflections; ++i) content += "1 1 1 1 ! a\n";
  content += "2 2 2 2\n";
  const read_outcome got = read_list(content);
  ASSERT_TRUE(got.stop.has_value());
  EXPECT_EQ(got.stop->status, exit_bad_value);
  EXPECT_EQ(got.stop->diagnostic,
            "tamrix: refl.txt:1000002:1: more than 1000000 reflection lines: a list holds at "
            "most 1000000\n    2 2 2 2\n    ^");
  EXPECT_EQ(got.table.n_refl, max_extended_reflections);
  EXPECT_EQ(got.table.rows[max_extended_reflections - 1].tth, 1.0f);
  EXPECT_EQ(got.table.label(max_extended_reflections - 1), "a");
}

}  // namespace
}  // namespace tamrix
