// Unit tests of curvista: the lines of a pattern file.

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

#include "curvista/pattern_file.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// ---- data lines ----

struct line_case {
  // The line as parse_line receives it, without the line feed; most rows keep the carriage return
  // of a CR LF file.
  std::string_view line;
  line_kind kind;
  // Both values stay at 0.0 in rows that expect no point, and the loop does not read them there.
  double two_theta = 0.0;
  double intensity = 0.0;
};

// The rows draw the border between two failures. A field that is wholly NaN, Inf or asterisks
// still counts as a number that cannot be drawn, so the line is unplottable. A wrong count of
// fields, or text that is only partly such a word ("NaNa", "**x"), makes the line malformed.
// Hexadecimal "0x1p3" is malformed too, although strtod would read it as 8.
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
    // Every row shares the same expectations, so the trace is what tells which line failed.
    SCOPED_TRACE(std::string(c.line));
    const parsed_line parsed = parse_line(c.line);
    EXPECT_EQ(parsed.kind, c.kind);
    // The coordinates are compared for points alone; for other kinds the test leaves their content
    // open.
    if (c.kind == line_kind::point) {
      EXPECT_DOUBLE_EQ(parsed.point.two_theta, c.two_theta);
      EXPECT_DOUBLE_EQ(parsed.point.intensity, c.intensity);
    }
  }
}

// A row counts only with the leading "!", a whole number from 1, a readable 2theta and three more
// fields. Asterisks are forgiven in the intensity, which becomes 0, but not in 2theta, without
// which a mark has no position. Whatever follows the fifth number is the label, even a lone "9";
// blanks inside it survive, as in "-1 0  10", while the tab and carriage return at the end go.
TEST(parse_reflection_row, reads_number_2theta_intensity_and_label_of_a_header_row_only) {
  const std::vector<std::pair<std::string_view, std::optional<reflection_mark>>> cases = {
      {"!    7    47.30140  2750.00000     0.06360     0.39500\r",
       reflection_mark{7, 47.3014, 2750.0, ""}},
      {"!   50   136.88520 **********     0.13220     0.57400",
       reflection_mark{50, 136.8852, 0.0, ""}},  // an intensity too wide: 0, never the strongest
      // A label column: the rest of the row, without the blanks around it.
      {"!    2    30.06250   250.00000     0.12500     0.00000  1 1 1 Ka2\r",
       reflection_mark{2, 30.0625, 250.0, "1 1 1 Ka2"}},
      {"!    1    30.00000  1000.00000  0.1  0.5  9", reflection_mark{1, 30.0, 1000.0, "9"}},
      {"! 12345   30.00000  1000.00000  0.1  0.5   -1 0  10  \t",
       reflection_mark{12345, 30.0, 1000.0, "-1 0  10"}},
      {"!    1    30.00000  1000.00000     0.12500", std::nullopt},  // four numbers
      {"!    1    30.00000  1000.00000     0.12500  hkl", std::nullopt},  // a word for eta
      {"!    0    30.00000  1000.00000     0.12500     0.50000", std::nullopt},
      {"!  1.5    30.00000  1000.00000     0.12500     0.50000", std::nullopt},
      {"!    1  **********  1000.00000     0.12500     0.50000", std::nullopt},
      {"!    1         nan  1000.00000     0.12500     0.50000", std::nullopt},
      {"!  2theta_min =        29.87500 deg.", std::nullopt},
      {"    1    30.00000  1000.00000     0.12500     0.50000", std::nullopt},  // not a comment
      {"!", std::nullopt},
  };
  for (const auto& [line, mark] : cases) {
    SCOPED_TRACE(std::string(line));
    const auto parsed = parse_reflection_row(line);
    // This has to be an ASSERT: the lines below dereference `parsed`, which would be undefined for
    // an empty optional. Rows without a mark end here, once both sides are known to be empty.
    ASSERT_EQ(parsed.has_value(), mark.has_value());
    if (!mark) continue;
    EXPECT_EQ(parsed->number, mark->number);
    // Exact equality is meant: the parsed text must give the same double as the literal in the
    // table, with no rounding on the way.
    EXPECT_EQ(parsed->two_theta, mark->two_theta);
    EXPECT_EQ(parsed->intensity, mark->intensity);
    EXPECT_EQ(parsed->label, mark->label);
  }
}

}  // namespace
}  // namespace curvista
