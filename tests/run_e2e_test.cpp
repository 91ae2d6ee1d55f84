// End-to-end runs of the tamrix binary in a fresh directory: console output, exit status and
// every file left behind, compared byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

// Opens the expected console output of the runs below, apart from --help and --version, which
// print none of it. The compiler joins TAMRIX_VERSION to the literals on either side, so the macro
// must expand to a quoted string. The blanks after "Linux" are fixed, so the length of that line
// follows the length of the version.
const std::string banner =
    " \n"
    "****************************************************************\n"
    "                                                                \n"
    "  Simulation of a diffraction pattern from a reflexions list    \n"
    "  Each reflexion is caracterized by:                            \n"
    "    . the 2theta position                                       \n"
    "    . the integrated intensity                                  \n"
    "    . the profile:                                              \n"
    "      - the full width at maximum (FWHM)                        \n"
    "      - the eta lorentzian component of a pseudo-Voigt profile  \n"
    "     or                                                         \n"
    "      - the FWHM of the gaussian and lorentzian part of a       \n"
    "        Voigt function                                          \n"
    "                                                                \n"
    "  tamrix " TAMRIX_VERSION
    " - powder pattern simulation, Linux               \n"
    "                                                                \n"
    "****************************************************************\n"
    "\n";

// The empty-looking lines hold one space each. The stop for a missing list file uses bare line
// ends instead, so the cases for it spell out their text and cannot share this constant.
const std::string stop_lines = " \n Program will be stopped ...\n \n";

// Range, step, positions and widths are all exact in binary, so no rounding creeps into the grid:
// (30.125 - 29.875) / 0.0625 = 4 steps, hence 5 points. The peaks at 30.0 and 30.0625 sit exactly
// on the third and fourth points.
const std::string sample_input =
    "MIN = 29.875\n"
    "MAX = 30.125\n"
    "STEP = 0.0625\n"
    "BACK = 10\n"
    "30.0 1000.0 0.125 0.5\n"
    "30.0625 250.0 0.125 0.0\n";

// Restates the values of sample_input, so the two must change together; the background of 10 shows
// as the first of six numbers. Lines end in a bare \n here because crlf() is applied to each whole
// expected file, header and data together.
const std::string header_top =
    "! Simulated pattern: \n"
    "!  2theta_min =        29.87500 deg.\n"
    "!  step       =         0.06250 deg.\n"
    "!  2theta_max =        30.12500 deg.\n"
    "!  Background =         10.00000         0.00000         0.00000         0.00000         "
    "0.00000         0.00000\n"
    "!  Npts       =      5\n"
    "!\n"
    "!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\n"
    "!\n";
// Nothing here depends on the list, so both byte-for-byte tests close their headers with it.
const std::string header_bottom =
    "!\n"
    "!------------------------------------------------------------------------\n";
// A reflection keeps its number from the list in its own file: the single reflection line of
// tamrix_02.xy still starts with 2. The same constant therefore serves for the full pattern and
// for the file of one reflection.
const std::string reflection_1 = "!    1    30.00000  1000.00000     0.12500     0.50000\n";
const std::string reflection_2 = "!    2    30.06250   250.00000     0.12500     0.00000\n";

TEST(run_e2e, sample_run_gives_every_file_and_the_console_byte_for_byte) {
  temp_dir dir;
  dir.write("in.txt", sample_input);
  // Three steps are 0.1875 and both widths are 0.125, so this run succeeds and still warns. The
  // widths are equal, and the message then names the first of the two reflections.
  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  EXPECT_EQ(result.status, 0) << result.err;
  // Peaks of two steps are shown, with a word on standard error.
  EXPECT_EQ(result.err,
            "tamrix: in.txt: warning: 2 reflections have a FWHM under three steps of 0.0625: the "
            "grid undersamples their peaks; the narrowest is reflection 1 at 30 degrees, FWHM "
            "0.125\n");
  // The console ends its lines with a bare \n, while the files below use \r\n. The back_type shown
  // is 2 for the constant background given here, and 0 in the runs whose list gives none.
  EXPECT_EQ(result.out,
            banner +
                " back_type :            2 \n"
                " \n"
                " 2theta_min =        29.87500 deg.\n"
                " step       =         0.06250 deg.\n"
                " 2theta_max =        30.12500 deg.\n"
                " Background =         10.00000         0.00000         0.00000         0.00000  "
                "       0.00000         0.00000\n"
                " \n"
                " Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\n"
                " \n"
                "       1    30.00000  1000.00000     0.12500     0.50000\n"
                "       2    30.06250   250.00000     0.12500     0.00000\n"
                "\n"
                "  tamrix.xy file has been created.\n"
                "\n");

  // Each file of one reflection includes the background, so the full pattern is their sum less one
  // background: at 30.0, 6314.22852 + 949.43732 - 10 = 7253.66584, against the 7253.66602
  // expected, the rest being rounding. The top of the first peak checks by hand: 1000 * (0.5 * 2 /
  // (pi * 0.125) + 0.5 * 2 / 0.125 * sqrt(ln 2 / pi)) = 6304.23, plus 10.
  const std::map<std::string, std::string> expected = {
      {"in.txt", sample_input},
      {"tamrix.xy", crlf(header_top + reflection_1 + reflection_2 + header_bottom +
                         "         29.87500        757.82483\n"
                         "         29.93750       3279.54395\n"
                         "         30.00000       7253.66602\n"
                         "         30.06250       5040.98877\n"
                         "         30.12500       1693.59253\n")},
      {"tamrix.bac", crlf("         29.87500         10.00000\n"
                          "         29.93750         10.00000\n"
                          "         30.00000         10.00000\n"
                          "         30.06250         10.00000\n"
                          "         30.12500         10.00000\n")},
      {"tamrix.buf", crlf("tamrix.xy\ntamrix.bac\ntamrix_01.xy\ntamrix_02.xy\n")},
      {"tamrix_01.xy", crlf(header_top + reflection_1 + header_bottom +
                            "         29.87500        754.15515\n"
                            "         29.93750       3162.11426\n"
                            "         30.00000       6314.22852\n"
                            "         30.06250       3162.11426\n"
                            "         30.12500        754.15515\n")},
      {"tamrix_02.xy", crlf(header_top + reflection_2 + header_bottom +
                            "         29.87500         13.66968\n"
                            "         29.93750        127.42966\n"
                            "         30.00000        949.43732\n"
                            "         30.06250       1888.87463\n"
                            "         30.12500        949.43732\n")},
  };
  // Comparing the whole map makes a missing, an extra or a changed file fail alike, the input list
  // included.
  EXPECT_EQ(dir.files(), expected);
}

// A peak narrower than three steps falls between grid points: one warning says so, and the
// console and every file are what they always were (the values checked by hand: the narrow
// peak's top, 1000 * (0.5 * 2 / (pi * 0.06) + 0.5 * 2 / 0.06 * sqrt(ln 2 / pi)) = 13133.8).
TEST(run_e2e, a_peak_narrower_than_three_steps_is_warned_of_and_changes_no_byte) {
  // Three steps are 0.75, so the width 0.06 is narrow and the width 1 is not. The peaks stand on
  // the third and fourth of the 5 points. The neighbours of the narrow one are more than four
  // widths away, which is why its values drop from 13133.8 to 75.3 within one step.
  const std::string list =
      "MIN = 29.5\nMAX = 30.5\nSTEP = 0.25\n30 1000 0.06 0.5\n30.25 500 1 0.5\n";
  temp_dir dir;
  dir.write("in.txt", list);
  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  EXPECT_EQ(result.status, 0);
  // A single narrow reflection has its own wording, with the width in parentheses; the form that
  // starts with a count is for two or more.
  EXPECT_EQ(result.err,
            "tamrix: in.txt: warning: reflection 1 at 30 degrees has a FWHM (0.06) under three "
            "steps of 0.25: the grid undersamples its peak\n");
  // With back_type 0 the Background line is left out here and in the file headers, yet tamrix.bac
  // is still written, with a zero at each point.
  EXPECT_EQ(result.out, banner +
                            " back_type :            0 \n"
                            " \n"
                            " 2theta_min =        29.50000 deg.\n"
                            " step       =         0.25000 deg.\n"
                            " 2theta_max =        30.50000 deg.\n"
                            " \n"
                            " Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\n"
                            " \n"
                            "       1    30.00000  1000.00000     0.06000     0.50000\n"
                            "       2    30.25000   500.00000     1.00000     0.50000\n"
                            "\n"
                            "  tamrix.xy file has been created.\n"
                            "\n");
  const std::string top =
      "! Simulated pattern: \n"
      "!  2theta_min =        29.50000 deg.\n"
      "!  step       =         0.25000 deg.\n"
      "!  2theta_max =        30.50000 deg.\n"
      "!  Npts       =      5\n"
      "!\n"
      "!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\n"
      "!\n";
  const std::string first = "!    1    30.00000  1000.00000     0.06000     0.50000\n";
  const std::string second = "!    2    30.25000   500.00000     1.00000     0.50000\n";
  // There is no background to take off here, so the pattern is the plain sum: at 29.5, 19.03008 +
  // 98.34385 = 117.37393. The last digits depend on rounding: the formula above gives about
  // 13133.8088 in full precision, where the file has 13133.80960. A change in the precision or the
  // order of the arithmetic can therefore fail this test without being wrong by any visible
  // amount.
  const std::map<std::string, std::string> expected = {
      {"in.txt", list},
      {"tamrix.xy", crlf(top + first + second + header_bottom +
                         "         29.50000        117.37393\n"
                         "         29.75000        272.31705\n"
                         "         30.00000      13458.62600\n"
                         "         30.25000        469.32419\n"
                         "         30.50000        343.84641\n")},
      {"tamrix.bac", crlf("         29.50000          0.00000\n"
                          "         29.75000          0.00000\n"
                          "         30.00000          0.00000\n"
                          "         30.25000          0.00000\n"
                          "         30.50000          0.00000\n")},
      {"tamrix.buf", crlf("tamrix.xy\ntamrix.bac\ntamrix_01.xy\ntamrix_02.xy\n")},
      {"tamrix_01.xy", crlf(top + first + header_bottom +
                            "         29.50000         19.03008\n"
                            "         29.75000         75.30991\n"
                            "         30.00000      13133.80960\n"
                            "         30.25000         75.30991\n"
                            "         30.50000         19.03008\n")},
      {"tamrix_02.xy", crlf(top + second + header_bottom +
                            "         29.50000         98.34385\n"
                            "         29.75000        197.00714\n"
                            "         30.00000        324.81635\n"
                            "         30.25000        394.01428\n"
                            "         30.50000        324.81635\n")},
  };
  EXPECT_EQ(dir.files(), expected);
}

// One line for all the narrow peaks, naming the narrowest; a width of exactly three steps, or
// a Voigt width computed from two narrow parts, counts by the FWHM the run uses.
TEST(run_e2e, narrow_peaks_get_one_warning_that_names_the_narrowest) {
  // An empty err means that the run must not warn at all. The console and the files are not
  // compared for these cases.
  struct narrow_case {
    std::string name;
    std::string list;
    std::string err;
  };
  // The step is 0.5 throughout, so the limit is 1.5. In the first case 0.06, -0.03 and 1.4 are
  // under it and 3 is not; the negative width counts by its size, which makes reflection 2 the
  // narrowest, at 0.03. A width of 1.5 is not under 1.5, so the second case stays silent. In the
  // last, two widths of 0.1 combine to 0.16346428, more than either part but less than their sum,
  // and that combined width is the one compared and shown.
  const narrow_case cases[] = {
      {"three_narrow_of_four",
       "MIN = 10\nMAX = 20\nSTEP = 0.5\n15 100 0.06 0.5\n16 100 -0.03 0.5\n17 100 3 0.5\n"
       "18 100 1.4 0.5\n",
       "tamrix: in.txt: warning: 3 reflections have a FWHM under three steps of 0.5: the grid "
       "undersamples their peaks; the narrowest is reflection 2 at 16 degrees, FWHM 0.03\n"},
      {"exactly_three_steps_is_enough", "MIN = 10\nMAX = 20\nSTEP = 0.5\n15 100 1.5 0.5\n", ""},
      {"voigt_widths", "MIN = 10\nMAX = 20\nSTEP = 0.5\nNPROF = 7\n15 100 0.1 0.1\n",
       "tamrix: in.txt: warning: reflection 1 at 15 degrees has a FWHM (0.16346428) under three "
       "steps of 0.5: the grid undersamples its peak\n"},
  };
  // A new directory for each case keeps the outputs of one run from being there when the next one
  // starts.
  for (const narrow_case& c : cases) {
    temp_dir dir;
    dir.write("in.txt", c.list);
    const run_result result = run_tamrix_binary(dir, {"in.txt"});
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
  }
}

// What editors on another system save: a byte order mark before the first line.
TEST(run_e2e, byte_order_marks_before_the_list_and_the_points_change_nothing) {
  // BACK_FILE goes first so that the mark stands directly before a keyword in the list, and before
  // a number in the points file.
  const std::string list = "BACK_FILE=bg.dat\n" + sample_input;
  // The points at 29 and 31 enclose the range from 29.875 to 30.125, so the whole grid lies
  // between them.
  const std::string points = "29 10\n31 20\n";
  // The UTF-8 mark needs a string of its own: a hex escape takes in all the hex digits that
  // follow, so in one literal with "BACK_FILE" the last byte would swallow the letters B, A and C.
  const std::string mark = "\xEF\xBB\xBF";
  temp_dir plain;
  plain.write("in.txt", list);
  plain.write("bg.dat", points);
  temp_dir marked;
  marked.write("in.txt", mark + list);
  marked.write("bg.dat", mark + points);
  const run_result plain_run = run_tamrix_binary(plain, {"in.txt"});
  const run_result marked_run = run_tamrix_binary(marked, {"in.txt"});
  // Both statuses are checked because two runs that failed in the same way would also compare
  // equal below.
  EXPECT_EQ(plain_run.status, 0) << plain_run.err;
  EXPECT_EQ(marked_run.status, 0) << marked_run.err;
  EXPECT_EQ(marked_run.out, plain_run.out);
  EXPECT_EQ(marked_run.err, plain_run.err);
  // The inputs differ by the mark on purpose, so their plain text is put in before the comparison.
  // What is left to differ is what the two runs wrote.
  std::map<std::string, std::string> files = marked.files();
  files["in.txt"] = list;
  files["bg.dat"] = points;
  EXPECT_EQ(files, plain.files());
}

// A run that stops: its status, its console, its diagnostic and every file it leaves.
struct stopped_run_case {
  // GoogleTest accepts only letters, digits and underscores here, and the names must be unique
  // within the table.
  std::string name;  // also the test's name
  // Test logs show a case by its name rather than a dump of its bytes.
  friend void PrintTo(const stopped_run_case& c, std::ostream* os) { *os << c.name; }
  // File names and contents, written before the run starts. The table fills the fields by
  // position, so a new field must not be slipped in between without changing the rows. A row that
  // stops after err gets the default outputs, while a row ending in {} expects no file at all.
  std::map<std::string, std::string> inputs;
  std::vector<std::string> args;
  std::string answers;  // standard input
  // In the table this is 1 when the list file is missing or a check on the list, range or step
  // fails, 4 when the reader refuses a value, and 12 when the input ends at the prompt.
  int status;
  std::string out;
  // Compared apart from the console text, so a case does not fix the order between lines of the
  // two streams.
  std::string err;
  // The files left besides the inputs; by default the two empty outputs opened before the
  // reflection list was read.
  std::map<std::string, std::string> outputs = {{"tamrix.xy", ""}, {"tamrix.bac", ""}};
};

// Shown again for each new question: the case with an empty line, a blank line, a missing file and
// then in.txt expects it four times.
const std::string prompt = " > Enter name file containing the reflexion list: \n";
// Fits only lists named in.txt that set no background. The back_type line follows because a list
// without reflections does not end the run on the spot: the range and step are still checked, so a
// second reason can be reported before the single stop.
const std::string no_reflection =
    " \n No reflexions founded in the in.txt file !!\n back_type :            0 \n";

// The rows copy banner, stop_lines, prompt and no_reflection, so those must be defined above:
// objects at file scope are initialized in the order they appear. Two of the numbers worked out:
// 180 / 1e-9 is 1.8e11 points, far over 2^31, about 2.1e9; and in "25.0 100 12a 0.5" the bad
// letter is the twelfth character, hence 2:12. The message quotes the word in capitals, but the
// echoed line keeps the case of the file.
const stopped_run_case stopped_runs[] = {
    {"keyword_only_file_stops_with_status_1_and_leaves_empty_outputs",
     {{"in.txt", "MIN = 10\nMAX = 20\n"}},
     {"in.txt"},
     "",
     1,
     banner + no_reflection + stop_lines,
     "tamrix: in.txt: holds no reflection line\n"},
    {"no_reflection_and_reversed_range_report_both_before_one_stop",
     {{"in.txt", "MIN = 30\nMAX = 20\n"}},
     {"in.txt"},
     "",
     1,
     banner + no_reflection + "\n  !! 2theta_min > 2theta_max !!\n" + stop_lines,
     "tamrix: in.txt: holds no reflection line\n"
     "tamrix: in.txt:2: 2theta_min (30) is above 2theta_max (20)\n"},
    {"missing_input_file_named_on_the_command_line_creates_nothing",
     {},
     {"nowhere.txt", "PLOT"},
     "",
     1,
     banner + "\n !! file nowhere.txt does not exist !!\n Program will be stopped ...\n\n",
     "tamrix: the reflection list file nowhere.txt does not exist\n",
     {}},
    {"prompt_asks_until_an_existing_file_is_named",
     {{"in.txt", "MIN = 10\n"}},
     {},
     "\n   \nmissing.txt\nin.txt\n",
     1,
     banner + prompt + prompt + prompt + "\n !! file missing.txt does not exist !!\n\n" + prompt +
         no_reflection + stop_lines,
     "tamrix: in.txt: holds no reflection line\n"},
    {"end_of_input_at_the_prompt_ends_with_status_12",
     {},
     {},
     "",
     12,
     banner + prompt,
     "tamrix: the input ended while waiting for the name of the reflection list file\n",
     {}},
    {"unreadable_value_stops_with_a_located_diagnostic_and_writes_no_data",
     {{"in.txt", "MIN = 10\n25.0 100 12a 0.5\n"}},
     {"in.txt"},
     "",
     4,
     banner,
     "tamrix: in.txt:2:12: expected a number, found \"12A\" (bad character 'A')\n"
     "    25.0 100 12a 0.5\n"
     "               ^\n"},
    {"a_grid_too_large_to_count_stops_before_any_data_line",
     {{"in.txt", "STEP = 1e-9\n10 100 0.1 0.5\n"}},
     {"in.txt"},
     "",
     1,
     banner + " back_type :            0 \n  !! too many grid points !!\n" + stop_lines,
     "tamrix: in.txt: too many grid points (2^31 or more) from 2theta 0 to 180 by 1e-09\n"},
    // The line to blame is the later of the two that made the range.
    {"reversed_range_is_located_at_the_later_of_its_two_lines",
     {{"in.txt", "MAX = 10.5\n10 100 0.1 0.5\nMIN = 20.25\n"}},
     {"in.txt"},
     "",
     1,
     banner + " back_type :            0 \n\n  !! 2theta_min > 2theta_max !!\n" + stop_lines,
     "tamrix: in.txt:3: 2theta_min (20.25) is above 2theta_max (10.5)\n"},
    // The step: zero, below zero, or too small for a 32-bit real (read as 0) stops the run
    // with the stop lines alone on the console; the reason goes to standard error.
    {"zero_step_stops_at_the_step_line",
     {{"in.txt", "MIN = 10\nMAX = 20\nSTEP = 0\n15 100 0.1 0.5\n"}},
     {"in.txt"},
     "",
     1,
     banner + " back_type :            0 \n" + stop_lines,
     "tamrix: in.txt:3: the step must be above 0, found 0\n"},
    {"negative_step_stops_at_the_step_line",
     {{"in.txt", "STEP = 0.01\nMIN = 10\nSTEP = -0.01\nMAX = 20\n15 100 0.1 0.5\n"}},
     {"in.txt"},
     "",
     1,
     banner + " back_type :            0 \n" + stop_lines,
     "tamrix: in.txt:3: the step must be above 0, found -0.01\n"},
    {"step_below_the_smallest_real_reads_as_zero_and_stops",
     {{"in.txt", "STEP = 1e-50\n15 100 0.1 0.5\n"}},
     {"in.txt"},
     "",
     1,
     banner + " back_type :            0 \n" + stop_lines,
     "tamrix: in.txt:1: the step must be above 0, found 0\n"},
    // A step that is not a number cannot be written in a list: the reader refuses the text.
    {"not_a_number_as_the_step_is_refused_by_the_reader",
     {{"in.txt", "STEP = NaN\n15 100 0.1 0.5\n"}},
     {"in.txt"},
     "",
     4,
     banner,
     "tamrix: in.txt:1:8: expected a number, found \"NAN\" (bad character 'N')\n"
     "    STEP = NaN\n"
     "           ^\n"},
    // A reversed range is the one reason given: the step is not checked over it. With two
    // reflections the plot list is written in full and the per-reflection files made empty.
    {"reversed_range_with_a_zero_step_reports_the_range_alone",
     {{"in.txt", "MIN = 30\nMAX = 20\nSTEP = 0\n25 100 0.1 0.5\n26 100 0.1 0.5\n"}},
     {"in.txt"},
     "",
     1,
     banner + " back_type :            0 \n\n  !! 2theta_min > 2theta_max !!\n" + stop_lines,
     "tamrix: in.txt:2: 2theta_min (30) is above 2theta_max (20)\n",
     {{"tamrix.xy", ""},
      {"tamrix.bac", ""},
      {"tamrix.buf", "tamrix.xy\r\ntamrix.bac\r\ntamrix_01.xy\r\ntamrix_02.xy\r\n"},
      {"tamrix_01.xy", ""},
      {"tamrix_02.xy", ""}}},
    // Both reasons are given when the list holds no reflection either.
    {"no_reflection_and_zero_step_report_both_before_one_stop",
     {{"in.txt", "STEP = 0\n"}},
     {"in.txt"},
     "",
     1,
     banner + " \n No reflexions founded in the in.txt file !!\n back_type :            0 \n" +
         stop_lines,
     "tamrix: in.txt: holds no reflection line\n"
     "tamrix: in.txt:1: the step must be above 0, found 0\n"},
};

// Needs no state of its own; it only gives the test below access to the current row.
class stopped_run : public ::testing::TestWithParam<stopped_run_case> {};

TEST_P(stopped_run, gives_its_status_console_diagnostic_and_files) {
  const stopped_run_case& c = GetParam();
  temp_dir dir;
  for (const auto& [name, content] : c.inputs) dir.write(name, content);
  run_options options;
  // With no answers the prompt meets the end of the input at once, which the status 12 case relies
  // on.
  options.input = c.answers;
  const run_result result = run_tamrix_binary(dir, c.args, options);

  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  // The inputs must survive the run unchanged. insert() skips a key that is already there, so if a
  // row had the same file in both maps, the content from inputs would be the one expected.
  std::map<std::string, std::string> expected = c.inputs;
  expected.insert(c.outputs.begin(), c.outputs.end());
  EXPECT_EQ(dir.files(), expected);
}

// The name of the row becomes the last part of the full test name, so one case can be picked with
// a filter such as *zero_step_stops_at_the_step_line.
INSTANTIATE_TEST_SUITE_P(run_e2e, stopped_run, ::testing::ValuesIn(stopped_runs),
                         [](const auto& test) { return test.param.name; });

TEST(run_e2e, a_written_file_keeps_nothing_old_and_an_unwritten_one_keeps_everything) {
  temp_dir dir;
  // Must be much longer than the new output. It comes to 13890 bytes against 108 for the new
  // tamrix.bac, so overwriting without cutting the file short would leave old lines at the end.
  std::string long_old;
  for (int i = 0; i < 1000; ++i) long_old += "old line " + std::to_string(i) + "\r\n";
  // No STEP is given, and the points expected below are 0.01 apart: 10, 10.01 and 10.02.
  dir.write("in.txt", "MIN = 10\nMAX = 10.02\n10.01 100 0.05 0.5\n");
  dir.write("tamrix.xy", long_old);
  dir.write("tamrix.bac", long_old);
  dir.write("tamrix.buf", long_old);  // one reflection: the plot list file is not written
  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  ASSERT_EQ(result.status, 0) << result.err;
  // The old list stays whole, even though the run succeeds, because a single reflection gives no
  // reason to open this file.
  EXPECT_EQ(dir.read("tamrix.buf"), long_old);
  EXPECT_EQ(dir.read("tamrix.bac"), crlf("         10.00000          0.00000\n"
                                         "         10.01000          0.00000\n"
                                         "         10.02000          0.00000\n"));
  EXPECT_TRUE(dir.read("tamrix.xy").starts_with("! Simulated pattern: \r\n"));
  // The start shows that the file was rewritten, and the end shows that nothing old follows the
  // last point.
  EXPECT_TRUE(dir.read("tamrix.xy").ends_with("         10.02000       1389.62244\r\n"));
}

// Complements the table above, where a stopped run leaves empty outputs in a fresh directory:
// files that already exist must not be emptied before there is data to write.
TEST(run_e2e, stopped_run_keeps_old_outputs_as_they_were) {
  temp_dir dir;
  // The comment line is no reflection, so the run stops with status 1 as for an empty list.
  dir.write("in.txt", "! nothing but a comment\n");
  dir.write("tamrix.xy", "old pattern\n");
  dir.write("tamrix.bac", "old background\n");
  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.read("tamrix.xy"), "old pattern\n");
  EXPECT_EQ(dir.read("tamrix.bac"), "old background\n");
}

TEST(run_e2e, help_and_version_as_the_only_word) {
  temp_dir dir;
  // A directory with no list in it is enough, since both words are answered without reading one.
  for (const std::string word : {"--help", "-h"}) {
    const run_result result = run_tamrix_binary(dir, {word});
    EXPECT_EQ(result.status, 0) << word;
    EXPECT_TRUE(result.out.starts_with("Usage: tamrix [LIST [PATTERN]] [PLOT | PLOT_ALL]\n"))
        << word;
    EXPECT_NE(result.out.find("\nExit statuses:\n"), std::string::npos) << word;
  }
  const run_result version = run_tamrix_binary(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tamrix " TAMRIX_VERSION "\n");
  // Checked after all three runs, so none of them may create even an empty output.
  EXPECT_TRUE(dir.files().empty());
}

TEST(run_e2e, any_other_dashed_word_is_a_file_name) {
  temp_dir dir;
  dir.write("-in.txt", "MIN = 10\nMAX = 10.02\n10.01 100 0.05 0.5\n");
  // The first word is the list and the second the base name of the pattern, so the result lands in
  // --help.xy. With two words on the line, --help no longer asks for the help text.
  run_result result = run_tamrix_binary(dir, {"-in.txt", "--help"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(dir.read("--help.xy").starts_with("! Simulated pattern: \r\n"));

  // The second word turns --version into the name of a list, which does not exist here, hence
  // status 1.
  result = run_tamrix_binary(dir, {"--version", "x"});
  EXPECT_EQ(result.status, 1);
  // Only the end is compared, as the banner comes before it.
  EXPECT_TRUE(
      result.out.ends_with("\n !! file --version does not exist !!\n"
                           " Program will be stopped ...\n\n"));
}

}  // namespace
}  // namespace tamrix::testing
