// Unit tests of curvista: the difference of two pattern files on the first one's grid.

#include "curvista/difference.h"

#include "curvista/data_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// Checks the curve that compute_difference makes of two files: the first minus the second, at the
// positions of the first, with the second interpolated in a straight line between its points. Each
// test writes small .xy files and passes their paths on through this helper. The refusals matter
// as much as the values, since a point outside the second file's range has nothing to be
// subtracted from it, and interpolation needs rising positions.
input_file file_named(const std::string& name) { return {name, 0, 0}; }

TEST(compute_difference, interpolates_the_second_onto_the_grid_of_the_first) {
  const temporary_directory dir;
  const std::string first = dir.write("a.xy", "! header\r\n  10 5\r\n  11 7\r\n  12.5 1\r\n");
  const std::string second = dir.write("b.xy", "  9 0\r\n  11 4\r\n  13 -2\r\n");
  const difference_curve result = compute_difference(file_named(first), file_named(second));
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.points.size(), 3u);
  EXPECT_EQ(result.points[0].two_theta, 10.0);
  // At 10 the second file is halfway from 0 at 9 to 4 at 11, so 2 is subtracted. At 12.5 it is
  // three quarters of the way from 4 to -2, which gives -0.5.
  EXPECT_DOUBLE_EQ(result.points[0].intensity, 5.0 - 2.0);
  EXPECT_DOUBLE_EQ(result.points[1].intensity, 7.0 - 4.0);
  EXPECT_DOUBLE_EQ(result.points[2].intensity, 1.0 - (-0.5));
}

TEST(compute_difference, refuses_files_outside_the_other_or_out_of_order) {
  const temporary_directory dir;
  const std::string wide = dir.write("wide.xy", "  10 1\r\n  20 1\r\n");
  const std::string narrow = dir.write("narrow.xy", "  12 1\r\n  18 1\r\n");
  const std::string low = dir.write("low.xy", "  5 1\r\n  15 1\r\n");
  const std::string back = dir.write("back.xy", "  10 1\r\n  15 1\r\n  12 1\r\n  20 1\r\n");
  const std::string empty = dir.write("empty.xy", "! nothing\r\n");
  const auto error_of = [](const std::string& a, const std::string& b) {
    return compute_difference(file_named(a), file_named(b)).error;
  };
  EXPECT_EQ(error_of(wide, narrow), "--diff: " + wide +
                                        " has a point at 2theta 10.00000, outside the range of " +
                                        narrow + ", which begins at 12.00000");
  EXPECT_EQ(error_of(wide, low), "--diff: " + wide +
                                     " has a point at 2theta 20.00000, outside the range of " +
                                     low + ", which ends at 15.00000");
  // The order is checked in either file: back.xy falls from 15 to 12 on its third line and is
  // named whether it comes second or first.
  EXPECT_EQ(error_of(narrow, back),
            "--diff: " + back + " does not run in increasing 2theta (line 3)");
  EXPECT_EQ(error_of(back, wide),
            "--diff: " + back + " does not run in increasing 2theta (line 3)");
  EXPECT_EQ(error_of(wide, empty), empty + " holds no data line: " + std::string(expected_formats));
  // The range check goes one way: 12 to 18 lies within 10 to 20, though the same two files are
  // refused when swapped.
  EXPECT_EQ(error_of(narrow, wide), "");
}

}  // namespace
}  // namespace curvista
