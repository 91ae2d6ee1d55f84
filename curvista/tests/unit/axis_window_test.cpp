// Unit tests of curvista: the points of a curve as the picture's x axis sees them.

#include "curvista/axis_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace curvista {
namespace {

std::vector<double> kept_x(const axis_view& view, const std::vector<double>& two_thetas,
                           std::size_t& dropped) {
  curve_reducer reducer;
  axis_window window(view);
  for (const double t : two_thetas) window.add({t, 1.0}, reducer);
  dropped = window.dropped();
  std::vector<double> xs;
  for (const data_point& p : reducer.points()) xs.push_back(p.two_theta);
  return xs;
}

TEST(axis_window, keeps_the_range_and_the_points_just_outside_it) {
  std::size_t dropped = 0;
  const std::vector<double> grid = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(kept_x({x_quantity::two_theta, 0.0, axis_limits{3.5, 5.5}}, grid, dropped),
            (std::vector<double>{3, 4, 5, 6}));
  EXPECT_EQ(kept_x({x_quantity::two_theta, 0.0, axis_limits{4.0, 5.0}}, grid, dropped),
            (std::vector<double>{3, 4, 5, 6}));
  EXPECT_EQ(kept_x({x_quantity::two_theta, 0.0, axis_limits{20.0, 30.0}}, grid, dropped),
            std::vector<double>{});
  EXPECT_EQ(kept_x({x_quantity::two_theta, 0.0, {}}, grid, dropped), grid);
  // a curve that comes back into the range is joined to it through the edge each time
  EXPECT_EQ(
      kept_x({x_quantity::two_theta, 0.0, axis_limits{2.5, 3.5}}, {1, 2, 3, 9, 8, 3, 1}, dropped),
      (std::vector<double>{2, 3, 9, 8, 3, 1}));
  EXPECT_EQ(dropped, 0u);
}

TEST(axis_window, turns_two_theta_into_d_and_drops_points_without_one) {
  std::size_t dropped = 0;
  const std::vector<double> xs =
      kept_x({x_quantity::d, 2.0, std::nullopt}, {-1.0, 0.0, 60.0, 180.0, 181.0}, dropped);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_DOUBLE_EQ(xs[0], 2.0);  // lambda / (2 sin 30°)
  EXPECT_DOUBLE_EQ(xs[1], 1.0);
  EXPECT_EQ(dropped, 3u);
}

}  // namespace
}  // namespace curvista
