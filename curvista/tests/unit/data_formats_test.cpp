// Unit tests of curvista: the formats of measured data, line by line and file by file.

#include "curvista/data_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvista/input_files.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// Follows measured data from text to points, one stage per group of tests: the format chosen from
// name and first line, one line of columns, the wavelength in a header, an XRDML document held in
// a string, and last whole files through read_pattern_curve. Most tests loop over a table of rows,
// so a new case is usually a new row. The whole-file tests write their content into a temporary
// directory and pass the path on through file_named. Where a result is indexed, an ASSERT on its
// error or size comes first, so that a failed read ends the test instead of reading past the end.
TEST(format_of, goes_by_the_extension_then_by_the_first_line) {
  struct row {
    const char* name;
    const char* first_line;
    data_format format;
  };
  // The extensions .xrdml and .csv decide by themselves, in either case of letters, even over a
  // first line of plain columns. The names in .xy, .xye, .dat and .txt leave the choice to the
  // first line: an XML start gives xrdml, a comma or semicolon gives csv. A line that opens with !
  // or # is a comment, so its commas and semicolons do not count. In dir.csv/a.xy the .csv belongs
  // to the directory and must not be taken for the file's extension.
  const std::vector<row> rows = {
      {"a.xrdml", "", data_format::xrdml},
      {"a.XRDML", "10 20", data_format::xrdml},
      {"a.CSV", "10 20", data_format::csv},
      {"a.xy", "<?xml version=\"1.0\"?>", data_format::xrdml},
      {"a.dat", "\xef\xbb\xbf  <xrdMeasurements>", data_format::xrdml},
      {"a.dat", "2theta,counts", data_format::csv},
      {"a.txt", "10;20", data_format::csv},
      {"a.xy", "! Simulated pattern, with commas; and semicolons", data_format::columns},
      {"a.xy", "# angle, counts", data_format::columns},
      {"a.xye", "Angle Intensity Error", data_format::columns},
      {"dir.csv/a.xy", "10 20", data_format::columns},
  };
  for (const row& r : rows) {
    EXPECT_EQ(format_of(r.name, r.first_line), r.format) << r.name << " / " << r.first_line;
  }
}

TEST(parse_column_line, reads_two_or_three_numbers_between_blanks_commas_or_semicolons) {
  struct row {
    const char* line;
    column_separator separator;
    line_kind kind;
    data_point point;
    bool has_error;
  };
  const auto blanks = column_separator::blanks;
  const auto comma = column_separator::comma;
  const auto semicolon = column_separator::semicolon;
  // With semicolons between the columns a comma is a decimal mark, so "10,5;200,25" is 10.5 and
  // 200.25; with commas between them a comma at the end adds no third column, so has_error stays
  // false. NaN and **** stand in a line of the right shape and make it unplottable, whereas words
  // or a fourth column make it malformed. The byte order mark of the last row is a literal of its
  // own because a hex escape takes in each hex digit that follows, so it would swallow the "10".
  const std::vector<row> rows = {
      {"  10.5  200\r", blanks, line_kind::point, {10.5, 200.0, 0.0}, false},
      {"10.5\t200\t14.1", blanks, line_kind::point, {10.5, 200.0, 14.1}, true},
      {"10.5 200 14.1 3", blanks, line_kind::malformed, {}, false},  // four columns
      {"10.5", blanks, line_kind::malformed, {}, false},
      {"Angle Intensity", blanks, line_kind::malformed, {}, false},
      {"# 10 20", blanks, line_kind::blank_or_comment, {}, false},
      {"! 10 20", blanks, line_kind::blank_or_comment, {}, false},
      {"10 NaN", blanks, line_kind::unplottable, {}, false},
      {"10 ****", blanks, line_kind::unplottable, {}, false},
      {"10.5,200\r", comma, line_kind::point, {10.5, 200.0, 0.0}, false},
      {"\"10.5\", \"200\", \"3\"", comma, line_kind::point, {10.5, 200.0, 3.0}, true},
      {"10.5,200,", comma, line_kind::point, {10.5, 200.0, 0.0}, false},  // spreadsheet's end
      {"2theta,counts", comma, line_kind::malformed, {}, false},
      {"10,5;200,25", semicolon, line_kind::point, {10.5, 200.25, 0.0}, false},  // decimal comma
      {"10.5;200;1,5\r", semicolon, line_kind::point, {10.5, 200.0, 1.5}, true},
      {"10,5,200", semicolon, line_kind::malformed, {}, false},
      {"\xef\xbb\xbf" "10 20", blanks, line_kind::point, {10.0, 20.0, 0.0}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    const column_line parsed = parse_column_line(r.line, r.separator);
    EXPECT_EQ(parsed.kind, r.kind);
    // A line of another kind has no point to compare, so those rows leave it empty and the values
    // are checked for points alone.
    if (r.kind != line_kind::point) continue;
    EXPECT_DOUBLE_EQ(parsed.point.two_theta, r.point.two_theta);
    EXPECT_DOUBLE_EQ(parsed.point.intensity, r.point.intensity);
    EXPECT_DOUBLE_EQ(parsed.point.error, r.point.error);
    EXPECT_EQ(parsed.has_error, r.has_error);
  }
}

// The line has to open exactly with "! wavelength = ": a second blank after the mark already gives
// nothing. Of several numbers the first is taken, here 1.540598 of three, and a negative number or
// a word counts as no wavelength.
TEST(header_wavelength, reads_the_first_number_of_the_wavelength_line) {
  EXPECT_EQ(header_wavelength("! wavelength = 1.540598 1.544426 0.5\r"), 1.540598);
  EXPECT_EQ(header_wavelength("! wavelength = 0.7093171"), 0.7093171);
  EXPECT_EQ(header_wavelength("!  wavelength = 1.5"), std::nullopt);
  EXPECT_EQ(header_wavelength("! wavelength = -1"), std::nullopt);
  EXPECT_EQ(header_wavelength("! wavelength = x"), std::nullopt);
}

// A small XRDML document: one scan, positions given by `positions`, counts by `counts`.
std::string xrdml(const std::string& positions, const std::string& counts) {
  // Both arguments go in between the dataPoints tags as they are, so an empty string gives a
  // well-formed document that merely lacks that element.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
         " <xrdMeasurement measurementType=\"Scan\">\n"
         "  <scan appendNumber=\"0\" scanAxis=\"Gonio\">\n"
         "   <dataPoints>\n" +
         positions + counts +
         "   </dataPoints>\n"
         "  </scan>\n"
         " </xrdMeasurement>\n"
         "</xrdMeasurements>\n";
}

// The Omega axis runs from 5 to 5.5, apart from the 10 to 11 of 2Theta, so that taking the wrong
// axis shows in the first position.
const std::string two_theta_start_end =
    "<positions axis=\"2Theta\" unit=\"deg\"><startPosition>10</startPosition>"
    "<endPosition>11</endPosition></positions>\n"
    "<positions axis=\"Omega\" unit=\"deg\"><startPosition>5</startPosition>"
    "<endPosition>5.5</endPosition></positions>\n";

TEST(parse_xrdml, spreads_the_counts_from_start_to_end_or_takes_the_listed_positions) {
  // Five counts from 10 to 11 have four steps between them, both ends included: (11 - 10) / 4 =
  // 0.25, so the second point lies at 10.25 and the fifth at 11. These values are exact in binary,
  // which is why plain equality will do.
  const xrdml_data spread =
      parse_xrdml(xrdml(two_theta_start_end, "<counts unit=\"counts\">4 8 16 32 64</counts>"));
  ASSERT_EQ(spread.error, "");
  ASSERT_EQ(spread.scans.size(), 1u);
  ASSERT_EQ(spread.scans[0].size(), 5u);
  EXPECT_EQ(spread.scans[0][0].two_theta, 10.0);
  EXPECT_EQ(spread.scans[0][1].two_theta, 10.25);
  EXPECT_EQ(spread.scans[0][4].two_theta, 11.0);
  EXPECT_EQ(spread.scans[0][4].intensity, 64.0);

  // The values may come in an intensities element instead of counts, and a list gives one position
  // for each value.
  const xrdml_data listed = parse_xrdml(
      xrdml("<positions axis=\"2Theta\"><listPositions>20 20.5 21.5</listPositions></positions>",
            "<intensities unit=\"counts\">1 2 3</intensities>"));
  ASSERT_EQ(listed.error, "");
  ASSERT_EQ(listed.scans[0].size(), 3u);
  EXPECT_EQ(listed.scans[0][2].two_theta, 21.5);
  EXPECT_EQ(listed.scans[0][2].intensity, 3.0);
}

TEST(parse_xrdml, says_what_is_missing) {
  struct row {
    std::string document;
    std::string error;
  };
  // The scans are numbered from 1 in the messages. One word among the counts spoils the whole
  // scan, positions of Omega do not stand in for 2Theta, and three listed positions for two counts
  // are refused, not cut to the shorter length.
  const std::vector<row> rows = {
      {"<xrdMeasurements><scan>", "is not a well-formed XML document (Start-end tags mismatch"},
      {"<?xml version=\"1.0\"?><xrdMeasurements/>", "holds no scan (no <scan> element)"},
      {xrdml(two_theta_start_end, ""),
       "scan 1 has no counts or intensities that are all numbers"},
      {xrdml(two_theta_start_end, "<counts>1 x 3</counts>"),
       "scan 1 has no counts or intensities that are all numbers"},
      {xrdml("<positions axis=\"Omega\"><startPosition>1</startPosition><endPosition>2"
             "</endPosition></positions>",
             "<counts>1 2</counts>"),
       "scan 1 has no 2Theta positions"},
      {xrdml("<positions axis=\"2Theta\"><listPositions>1 2 3</listPositions></positions>",
             "<counts>1 2</counts>"),
       "scan 1 has 3 2Theta positions for 2 counts"},
      {xrdml("<positions axis=\"2Theta\"><startPosition>1</startPosition></positions>",
             "<counts>1 2</counts>"),
       "scan 1 has 2Theta positions without a startPosition and an endPosition or a list"},
  };
  for (const row& r : rows) {
    const xrdml_data data = parse_xrdml(r.document);
    // The beginning is compared because the XML message goes on with the place of the fault, as in
    // "at byte 23".
    EXPECT_TRUE(data.error.starts_with(r.error)) << data.error << "\nfor\n" << r.document;
  }
}

// The tests vary the path alone and leave the other two fields at zero.
input_file file_named(const std::string& name) { return {name, 0, 0}; }

// Each format read from a small file: its points, its errors and its warnings.
TEST(read_pattern_curve, reads_each_format_from_a_small_file) {
  const temporary_directory dir;
  struct row {
    std::string name;
    std::string content;
    std::vector<data_point> points;
    bool has_errors;
  };
  // A line of words before the data, such as "Angle Intensity", is passed over without a warning.
  // A third column is what sets has_errors, in .xye and .dat alike. The last file has the
  // extension .xy but holds XML, so its content decides.
  const std::vector<row> rows = {
      {"measured.xy", "# Bruker export\r\nAngle Intensity\r\n10 100\r\n10.5 200\r\n",
       {{10, 100}, {10.5, 200}}, false},
      {"measured.xye", "! header\n10 100 10\n10.5 200 14.1\n", {{10, 100, 10}, {10.5, 200, 14.1}},
       true},
      {"measured.dat", "Angle Intensity Error\n10 100 10\n", {{10, 100, 10}}, true},
      {"measured.csv", "2theta,counts\r\n10,100\r\n10.5,200\r\n", {{10, 100}, {10.5, 200}}, false},
      {"semicolons.txt", "\"2theta\";\"counts\"\n10,5;100,5\n11;200\n",
       {{10.5, 100.5}, {11, 200}}, false},
      {"scan.xrdml", xrdml(two_theta_start_end, "<counts>4 8 16 32 64</counts>"),
       {{10, 4}, {10.25, 8}, {10.5, 16}, {10.75, 32}, {11, 64}}, false},
      {"scan_by_content.xy",
       xrdml("<positions axis=\"2Theta\"><listPositions>20 21</listPositions></positions>",
             "<intensities>7 9</intensities>"),
       {{20, 7}, {21, 9}}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const read_curve curve = read_pattern_curve(file_named(dir.write(r.name, r.content)), {});
    ASSERT_EQ(curve.error, "");
    // The text after << is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(curve.warnings.empty()) << curve.warnings.front();
    EXPECT_EQ(curve.has_errors, r.has_errors);
    ASSERT_EQ(curve.points.size(), r.points.size());
    for (std::size_t i = 0; i < r.points.size(); ++i) {
      EXPECT_DOUBLE_EQ(curve.points[i].two_theta, r.points[i].two_theta);
      EXPECT_DOUBLE_EQ(curve.points[i].intensity, r.points[i].intensity);
      EXPECT_DOUBLE_EQ(curve.points[i].error, r.points[i].error);
    }
  }
}

TEST(read_pattern_curve, refuses_a_file_of_no_format_naming_what_was_expected) {
  const temporary_directory dir;
  const std::string expected(expected_formats);
  struct row {
    std::string name;
    std::string content;
    std::string error;  // after the path
  };
  // Byte 23 is the length of the two opening tags, 17 and 6 characters, where the text ends with
  // both still open. Lines of four columns count as no data, just as words do, and a header alone
  // is not enough.
  const std::vector<row> rows = {
      {"words.xy", "a text\nof words\n", " holds no data line: " + expected},
      {"four.dat", "1 2 3 4\n5 6 7 8\n", " holds no data line: " + expected},
      {"header.csv", "2theta,counts\n", " holds no data line: " + expected},
      {"broken.xrdml", "<xrdMeasurements><scan>\n",
       ": is not a well-formed XML document (Start-end tags mismatch at byte 23); " + expected},
      {"empty.xrdml", "<?xml version=\"1.0\"?>\n<x/>\n",
       ": holds no scan (no <scan> element); " + expected},
  };
  for (const row& r : rows) {
    const std::string path = dir.write(r.name, r.content);
    EXPECT_EQ(read_pattern_curve(file_named(path), {}).error, path + r.error);
  }
}

TEST(read_pattern_curve, takes_a_d_axis_wavelength_from_the_header_or_says_it_has_none) {
  const temporary_directory dir;
  const std::string with = dir.write(
      "with.xy", "! Simulated pattern: \r\n! wavelength = 1.5405929 1.5444274 0.5\r\n!\r\n"
                 "  30.0  5\r\n");
  const std::string without = dir.write("without.xy", "! Simulated pattern: \r\n  30.0  5\r\n");
  // The 0.0 leaves the wavelength to the file: the first read takes it from the header, the second
  // has none to take and fails.
  const axis_view d_axis{x_quantity::d, 0.0, std::nullopt};
  const read_curve read = read_pattern_curve(file_named(with), {}, d_axis);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.wavelength, 1.5405929);
  ASSERT_EQ(read.points.size(), 1u);
  // On a d axis two_theta holds d itself: 1.5405929 / (2 sin 15°) is about 2.976, the angle in the
  // sine being half of 2theta.
  EXPECT_NEAR(read.points[0].two_theta, 2.976, 0.001);  // d of Cu Ka1 at 30 degrees
  EXPECT_EQ(read_pattern_curve(file_named(without), {}, d_axis).error,
            "--x d and --x q need --lambda: " + without +
                " gives no wavelength in a \"! wavelength = \" line before its data");
}

}  // namespace
}  // namespace curvista
