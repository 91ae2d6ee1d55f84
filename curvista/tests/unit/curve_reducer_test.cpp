// Unit tests of curvista: the reducer that bounds a curve.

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

#include "curvista/curve_reducer.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// The lowest and highest intensity of the points in each interval of `width`.
std::map<std::int64_t, std::pair<double, double>> extremes_by_interval(
    const std::vector<data_point>& points, double width) {
  std::map<std::int64_t, std::pair<double, double>> extremes;
  for (const data_point& p : points) {
    const auto interval = static_cast<std::int64_t>(std::floor(p.two_theta / width));
    auto [it, added] = extremes.try_emplace(interval, p.intensity, p.intensity);
    it->second.first = std::min(it->second.first, p.intensity);
    it->second.second = std::max(it->second.second, p.intensity);
  }
  return extremes;
}

TEST(curve_reducer, keeps_a_small_curve_whole) {
  curve_reducer reducer;
  std::vector<data_point> points;
  for (std::size_t i = 0; i < curve_reducer::max_runs; ++i) {
    points.push_back({static_cast<double>(i % 7), static_cast<double>(i)});  // x goes back too
    reducer.add(points.back());
  }
  const std::vector<data_point> kept = reducer.points();
  ASSERT_EQ(kept.size(), points.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].intensity, points[i].intensity);
}

TEST(curve_reducer, keeps_the_ends_and_the_extremes_of_every_narrow_interval) {
  // A million points of a noisy pattern over 10..110 degrees, sharp peaks included.
  std::vector<data_point> points;
  curve_reducer reducer;
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < 1000000; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double x = 10.0 + static_cast<double>(i) * 1e-4;
    const double peak = (i % 99991 == 0) ? 5000.0 : 0.0;
    points.push_back({x, 100.0 + std::sin(x) * 50.0 + static_cast<double>(noise >> 24) + peak});
    reducer.add(points.back());
  }
  const std::vector<data_point> kept = reducer.points();
  EXPECT_LE(kept.size(), 4 * curve_reducer::max_runs);
  EXPECT_GE(kept.size(), curve_reducer::max_runs);
  EXPECT_EQ(reducer.points_added(), points.size());
  EXPECT_EQ(kept.front().two_theta, points.front().two_theta);
  EXPECT_EQ(kept.back().two_theta, points.back().two_theta);
  for (std::size_t i = 1; i < kept.size(); ++i) ASSERT_LT(kept[i - 1].two_theta, kept[i].two_theta);
  // 100 degrees on 1000 pixels: every interval of 1/8 degree (a power of two, so made of whole
  // intervals of the reducer) holds the same extremes before and after.
  EXPECT_EQ(extremes_by_interval(kept, 0.125), extremes_by_interval(points, 0.125));
}

TEST(curve_reducer, stays_bounded_on_curves_that_go_back_and_forth_or_span_every_double) {
  curve_reducer zigzag;
  for (std::size_t i = 0; i < 300000; ++i) {
    zigzag.add({(i % 2 == 0) ? -1e300 : 1e300, static_cast<double>(i)});
  }
  EXPECT_LE(zigzag.points().size(), 4 * curve_reducer::max_runs);
  EXPECT_EQ(zigzag.points().back().intensity, 299999.0);

  curve_reducer spread;
  for (std::size_t i = 0; i < 100000; ++i) {
    const double x = std::ldexp(1.0, static_cast<int>(i % 2000) - 1000) * ((i % 3 == 0) ? -1 : 1);
    spread.add({x, 1.0});
  }
  EXPECT_LE(spread.points().size(), 4 * curve_reducer::max_runs);

  curve_reducer flat;  // one 2theta: one run, whose four points come in file order
  for (std::size_t i = 0; i < 100000; ++i) flat.add({5.0, static_cast<double>((i + 500) % 1000)});
  std::vector<double> intensities;
  for (const data_point& p : flat.points()) intensities.push_back(p.intensity);
  EXPECT_EQ(intensities, (std::vector<double>{500.0, 999.0, 0.0, 499.0}));
}

}  // namespace
}  // namespace curvista
