// Unit tests of curvista: finding the files and reading each into its curve.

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

#include "curvista/data_formats.h"
#include "curvista/input_files.h"
#include "curvista/line_reader.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// ---- reading the files ----

input_file file_named(const std::string& name) { return {name, 0, 0}; }

// Sets just the two fields these tests vary. The rest stay as plot_options itself sets them up.
plot_options options_for(std::vector<std::string> inputs, bool is_plot_list) {
  plot_options options;
  options.inputs = std::move(inputs);
  options.is_plot_list = is_plot_list;
  return options;
}

// The four extra rows go straight after sample_pattern, so that text has to end with a line end;
// otherwise the NaN row would join its last line and both the point count and the warning counts
// would change.
TEST(read_pattern_curve, reads_data_past_the_header_and_warns_once_per_kind_of_skipped_line) {
  const temporary_directory dir;
  const std::string path = dir.write(
      "tamrix_02.xy", std::string(sample_pattern) +
                          "  NaN  1.0\r\n  2.0  ****\r\n  junk\r\n         31.00000  5.00000");
  const read_curve curve = read_pattern_curve(file_named(path), std::nullopt);
  EXPECT_EQ(curve.error, "");
  // Five points come from sample_pattern and the sixth is the appended 31.0 row. The three skipped
  // rows leave no point behind, not even a placeholder.
  ASSERT_EQ(curve.points.size(), 6u);
  EXPECT_DOUBLE_EQ(curve.points.front().two_theta, 29.875);
  EXPECT_DOUBLE_EQ(curve.points.front().intensity, 757.82483);
  EXPECT_DOUBLE_EQ(curve.points[2].intensity, 7253.66602);
  EXPECT_DOUBLE_EQ(curve.points.back().two_theta, 31.0);  // the last line has no line end
  // Skipped lines are counted by kind and reported after the fact: the NaN row and the asterisk
  // row share one warning with the count 2, while junk gets its own with the count 1 and the
  // singular wording. The order of the two warnings is part of what is checked.
  ASSERT_EQ(curve.warnings.size(), 2u);
  EXPECT_EQ(curve.warnings[0], path + ": skipped 2 lines holding NaN, Inf or asterisks");
  EXPECT_EQ(curve.warnings[1], path + ": skipped 1 line that is not a data line");
  ASSERT_EQ(curve.reflections.size(), 2u);
  EXPECT_EQ(curve.reflections[0].number, 1);
  // Exact comparison works here because 30.0 and 30.0625 (30 + 1/16) have exact binary values, so
  // parsing them brings no rounding.
  EXPECT_EQ(curve.reflections[0].two_theta, 30.0);
  EXPECT_EQ(curve.reflections[1].number, 2);
  EXPECT_EQ(curve.reflections[1].two_theta, 30.0625);
}

TEST(read_pattern_curve, marks_at_most_a_thousand_reflections) {
  const temporary_directory dir;
  std::string rows;
  // Numbers run from 1 to 1002, two past the limit, so the kept count and the total in the warning
  // differ and can't be mixed up.
  for (int i = 1; i <= 1002; ++i) rows += "! " + std::to_string(i) + " 30.0 1.0 0.1 0.5\r\n";
  // One data row is needed, since a file with headers alone is refused as holding no data line.
  const std::string path = dir.write("many.xy", rows + "  30.0  1.0\r\n");
  const read_curve curve = read_pattern_curve(file_named(path), std::nullopt);
  EXPECT_EQ(curve.reflections.size(), 1000u);
  // The last kept number being 1000 shows that the reflections kept are the first ones in file
  // order. The warning names 1002, so counting has to go on after the limit is reached.
  EXPECT_EQ(curve.reflections.back().number, 1000);
  ASSERT_EQ(curve.warnings.size(), 1u);
  EXPECT_EQ(curve.warnings[0], path + ": only the first 1000 of 1002 reflections are marked");
}

TEST(read_pattern_curve, fails_on_a_file_without_data_or_with_an_endless_line) {
  const temporary_directory dir;
  // Both lines start with an exclamation mark and count as headers, which leaves nothing to draw.
  const std::string headers_only = dir.write("empty.xy", "! Simulated pattern:\r\n!\r\n");
  EXPECT_EQ(read_pattern_curve(file_named(headers_only), std::nullopt).error,
            headers_only + " holds no data line: " + std::string(expected_formats));
  // Two good rows come first, so the expected error shows that points already read don't save the
  // file. The third line is one byte over max_line_length and all blanks: its length alone is what
  // fails it, before its content could matter.
  const std::string long_line =
      dir.write("long.xy", "  1 2\r\n  3 4\r\n" + std::string(max_line_length + 1, ' ') + "\n");
  EXPECT_EQ(
      read_pattern_curve(file_named(long_line), std::nullopt).error,
      long_line + ": line 3 has no line end within its first 1 MiB; this is not a pattern file");
  // /dev/zero delivers NUL bytes without end and without a line end. Reading it comes to a stop
  // because of the line length limit; without that limit this call would not return.
  EXPECT_EQ(read_pattern_curve(file_named("/dev/zero"), std::nullopt).error,
            "/dev/zero: line 1 has no line end within its first 1 MiB; this is not a pattern file");
  const std::string missing = (dir.path() / "gone.xy").string();
  // The second argument is the plot list that named the file. It changes the wording, so that the
  // user learns which list to correct; its name is enough, and the test creates no such list.
  EXPECT_EQ(read_pattern_curve(file_named(missing), file_named("tamrix.buf")).error,
            "the plot list tamrix.buf names " + missing +
                ", which cannot be read: No such file or directory");
}

TEST(find_input_files, finds_the_pattern_file_or_every_file_of_the_plot_list_in_order) {
  const temporary_directory dir;
  const std::string first = dir.write("tamrix.xy", sample_pattern);
  const std::string second = dir.write("tamrix 01.xy", "         30.00000          1.00000\r\n");
  const std::string third = dir.write(" lead'ing;blank.xy", "  1 2\n");
  // The list mixes what such a file may hold: CRLF line ends, an empty line, blanks and a tab
  // after a name, and a last line without a line end. Trailing blanks are dropped, but the blank
  // inside "tamrix 01.xy" has to survive.
  const std::string list =
      dir.write("tamrix.buf", first + "\r\n\r\n" + second + "  \t\r\n" + third + "\r\n" + first);
  const input_files inputs = find_input_files(options_for({list}, true));
  EXPECT_EQ(inputs.error, "");
  ASSERT_TRUE(inputs.plot_list.has_value());
  EXPECT_EQ(inputs.plot_list->name, list);
  std::vector<std::string> names;
  for (const input_file& file : inputs.files) names.push_back(file.name);
  // The empty line adds no entry, and the file listed twice appears twice, at positions 0 and 3.
  // Duplicates are kept because each line of the list stands for a curve of its own.
  EXPECT_EQ(names, (std::vector<std::string>{first, second, third, first}));
  // Entries for one file share an inode number and different files in one directory differ in it.
  // That identity is what lets files be compared whatever name they go by.
  EXPECT_EQ(inputs.files[0].inode, inputs.files[3].inode);
  EXPECT_NE(inputs.files[0].inode, inputs.files[1].inode);

  const input_files single = find_input_files(options_for({first}, false));
  EXPECT_EQ(single.error, "");
  EXPECT_FALSE(single.plot_list.has_value());
  ASSERT_EQ(single.files.size(), 1u);

  // The inputs are given as second, first and must come back that way: the order of the arguments
  // counts, with no sorting by name.
  const input_files several = find_input_files(options_for({second, first}, false));
  EXPECT_EQ(several.error, "");
  ASSERT_EQ(several.files.size(), 2u);
  EXPECT_EQ(several.files[0].name, second);
  EXPECT_EQ(several.files[1].name, first);
  const std::string missing = (dir.path() / "gone.xy").string();
  // One unreadable input fails the whole call although the other exists, and the message names the
  // one at fault.
  EXPECT_EQ(find_input_files(options_for({first, missing}, false)).error,
            "cannot read " + missing + ": No such file or directory");
}

TEST(find_input_files, looks_for_a_list_name_beside_the_list_when_the_current_directory_lacks_it) {
  const temporary_directory dir;
  fs::create_directory(dir.path() / "run");
  const std::string pattern = dir.write("run/tamrix.xy", sample_pattern);
  const std::string here = dir.write("here.xy", sample_pattern);
  // Three kinds of name: one that has to be looked up in the list's directory, one that can be
  // opened as written, and one found in neither place. The first case relies on the tests running
  // in a directory that has no tamrix.xy.
  const std::string list = dir.write("run/tamrix.buf", "tamrix.xy\r\n" + here + "\r\nnone.xy\r\n");
  const input_files inputs = find_input_files(options_for({list}, true));
  // tamrix.xy is not in the current directory but beside the list; none.xy is nowhere.
  EXPECT_EQ(inputs.error, "the plot list " + list +
                              " names none.xy, which cannot be read: No such file or directory");
  // Files found before the failing name stay in the result, so a caller has to look at error and
  // can't take a filled list as success.
  ASSERT_EQ(inputs.files.size(), 2u);
  // The name stored is the path where the file was found, not the bare name from the list, so that
  // it can be opened later without repeating the search.
  EXPECT_EQ(inputs.files[0].name, pattern);
  EXPECT_EQ(inputs.files[1].name, here);
}

TEST(read_pattern_curve, hints_at_the_1_of_a_plot_list_given_without_it) {
  const temporary_directory dir;
  const std::string pattern = dir.write("tamrix.xy", sample_pattern);
  // One of the two names, tamrix.bac, exists nowhere, so the hint doesn't depend on every line
  // naming a file that is there.
  const std::string named_buf = dir.write("tamrix.buf", "tamrix.xy\r\ntamrix.bac\r\n");
  // This list lacks the .buf ending, so the hint has to come from its lines naming a file that
  // exists.
  const std::string list = dir.write("list.txt", pattern + "\r\n" + pattern + "\r\n");
  // A line of text that names no existing file must get the plain error; a hint about plot lists
  // would mislead here.
  const std::string words = dir.write("words.txt", "no such file\r\n");
  for (const std::string& path : {named_buf, list}) {
    EXPECT_EQ(read_pattern_curve(file_named(path), std::nullopt).error,
              path + " holds no data line but names files: a plot list is drawn with 1 after its "
                     "name (curvista " + path + " 1)");
  }
  EXPECT_EQ(read_pattern_curve(file_named(words), std::nullopt).error,
            words + " holds no data line: " + std::string(expected_formats));
}

TEST(find_input_files, names_the_list_and_the_file_that_cannot_be_read) {
  const temporary_directory dir;
  const std::string present = dir.write("tamrix.xy", sample_pattern);
  const std::string missing = (dir.path() / "tamrix_03.xy").string();
  const std::string directory = dir.path().string();
  const auto error_of = [](const std::string& input, bool is_list) {
    return find_input_files(options_for({input}, is_list)).error;
  };
  EXPECT_EQ(error_of(missing, false), "cannot read " + missing + ": No such file or directory");
  // On POSIX systems a directory can be opened for reading and fails when it is read, so a
  // successful open is not enough to accept an input.
  EXPECT_EQ(error_of(directory, false), "cannot read " + directory + ": Is a directory");

  // The first name is readable, so the error has to come from going on to the second one.
  const std::string list = dir.write("tamrix.buf", present + "\r\n" + missing + "\r\n");
  EXPECT_EQ(error_of(list, true), "the plot list " + list + " names " + missing +
                                      ", which cannot be read: No such file or directory");
  const std::string empty_list = dir.write("empty.buf", "\r\n  \r\n");
  EXPECT_EQ(error_of(empty_list, true), "the plot list " + empty_list + " names no file");
  const std::string no_list = (dir.path() / "none.buf").string();
  EXPECT_EQ(error_of(no_list, true),
            "cannot read the plot list " + no_list + ": No such file or directory");
  // The explicit length 15 (9 + 1 + 5) is needed because building a string from a plain literal
  // would stop at the NUL. System calls stop there too: passed on as it is, this name would open
  // tamrix.xy, a different file from the one the line spells.
  const std::string nul_list =
      dir.write("nul.buf", present + "\n" + std::string("tamrix.xy\0.evil", 15) + "\n");
  EXPECT_EQ(error_of(nul_list, true),
            "the plot list " + nul_list + ": line 2 holds a NUL byte, which no file name can hold");
  // The endless line consists of NUL bytes as well, yet the length is what gets reported: a line
  // has to be complete before its bytes are judged as a name.
  EXPECT_EQ(error_of("/dev/zero", true),
            "the plot list /dev/zero: line 1 has no line end within its first 1 MiB; this is not "
            "a plot list");
  std::string many;
  // The <= makes one name more than the limit, 101 against 100. All of them name the same file, so
  // repeated names count towards the limit.
  for (std::size_t i = 0; i <= max_plot_list_files; ++i) many += present + "\n";
  const std::string long_list = dir.write("long.buf", many);
  EXPECT_EQ(error_of(long_list, true), "the plot list " + long_list + " names more than 100 files");
}

TEST(output_overwrites_input, finds_the_output_among_the_inputs_through_links) {
  const temporary_directory dir;
  const std::string first = dir.write("a.xy", sample_pattern);
  const std::string second = dir.write("b.xy", sample_pattern);
  const std::string list = dir.write("l.buf", first + "\n" + second + "\n");
  const input_files inputs = find_input_files(options_for({list}, true));
  // The checks below compare against the files found here, so going on after an error would test
  // nothing.
  ASSERT_EQ(inputs.error, "");
  const std::string symlink = (dir.path() / "sym.png").string();
  const std::string hard_link = (dir.path() / "hard.png").string();
  // The symbolic link leads to the second file and the hard link to the first, so each message
  // shows which input was matched. Comparing names would miss both, as neither link resembles its
  // target's name.
  fs::create_symlink(second, symlink);
  fs::create_hard_link(first, hard_link);
  const std::string advice = "; name another with -o";
  EXPECT_EQ(output_overwrites_input(second, "PNG", inputs),
            "the PNG " + second + " is the same file as " + second + ", which it draws" + advice);
  EXPECT_EQ(output_overwrites_input(symlink, "PNG", inputs),
            "the PNG " + symlink + " is the same file as " + second + ", which it draws" + advice);
  EXPECT_EQ(output_overwrites_input(hard_link, "PNG", inputs),
            "the PNG " + hard_link + " is the same file as " + first + ", which it draws" + advice);
  // The list is protected like the curves it names, but with other wording, since it is not itself
  // drawn.
  EXPECT_EQ(output_overwrites_input(list, "PNG", inputs),
            "the PNG " + list + " is the same file as the plot list " + list + advice);
  // An output that doesn't exist yet can't be one of the inputs, so a failed lookup means no
  // conflict and not an error.
  EXPECT_EQ(output_overwrites_input((dir.path() / "new.png").string(), "PNG", inputs),
            std::nullopt);
  const std::string dangling = (dir.path() / "dangling.png").string();
  // Following this link leads to no file, so it is treated like a new output.
  fs::create_symlink(dir.path() / "nowhere", dangling);
  EXPECT_EQ(output_overwrites_input(dangling, "PNG", inputs), std::nullopt);
}

}  // namespace
}  // namespace curvista
