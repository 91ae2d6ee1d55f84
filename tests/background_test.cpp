#include "compute/background.h"
#include "support/float_text.h"
#include "support/level_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tamrix {
namespace {

using testing::bits;
using testing::fixed;

using point = std::pair<float, float>;  // 2theta, background value

run_settings polynomial_settings(float tth_min, float tth_max, std::vector<float> coeffs) {
  run_settings s;
  s.tth_min = tth_min;
  s.tth_max = tth_max;
  s.back_type = back_type_polynomial;
  s.n_back_coeff = static_cast<std::int32_t>(coeffs.size());
  std::copy(coeffs.begin(), coeffs.end(), s.back_coeff.begin());
  return s;
}

background_point_table table_of(const std::vector<point>& points) {
  background_point_table t;
  for (std::size_t i = 0; i < points.size(); ++i) {
    t.back_tth[i] = points[i].first;
    t.back_value[i] = points[i].second;
  }
  t.n_back_points = static_cast<std::int32_t>(points.size());
  return t;
}

TEST(polynomial_background, gives_the_worked_values) {
  struct row {
    std::vector<float> coeffs;
    float x;
    const char* expected;
  };
  const std::vector<float> six = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};
  const row rows[] = {
      {six, 10.0f, "10.00000"},
      {six, 55.0f, "37.50000"},
      {six, 100.0f, "210.00000"},
      {{1.5f, -2.0f}, 40.0f, "0.83333"},
      // A BACK line with no values: every coefficient 0.
      {{}, 10.0f, "0.00000"},
      {{}, 55.0f, "0.00000"},
      {{}, 100.0f, "0.00000"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.coeffs.size() << " coefficients, x " << r.x);
    const float b = polynomial_background(polynomial_settings(10.0f, 100.0f, r.coeffs), r.x);
    EXPECT_EQ(fixed(static_cast<double>(b), 5), r.expected);
  }
  EXPECT_EQ(polynomial_background(polynomial_settings(10.0f, 100.0f, six), 100.0f), 210.0f);
  const float b = polynomial_background(polynomial_settings(10.0f, 100.0f, {1.5f, -2.0f}), 40.0f);
  EXPECT_EQ(fixed(static_cast<double>(b), 7), "0.8333333");
}

// Points where another reading of the evaluation order changes the float: the linear term uses
// u in double, the powers come from v = (float)u with rounded squares, and every partial sum
// is rounded.
TEST(polynomial_background, follows_the_rounding_of_each_term) {
  struct row {
    std::vector<float> coeffs;
    float x;
    float expected;
    float other_reading;  // what the other evaluation gives, for the reader
  };
  const row rows[] = {
      {{0.0f, 3.0f}, 14.9662113f, 0.165540382f, 0.165540367f},                        // c2 * v
      {{0.0f, 0.0f, 3.0f}, 61.238018f, 0.972346067f, 0.972346127f},                   // c3 * u * u
      {{0.0f, 0.0f, 0.0f, 1.0f}, 23.2822418f, 0.00321430108f, 0.00321430154f},        // u^3
      {{0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 35.3427353f, 0.00628700713f, 0.00628700666f},  // u^4
      {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 81.7218933f, 0.321400255f, 0.321400225f},  // u^5
      // 2^24 + 1 rounds back to 2^24 at every partial sum; one rounding at the end would
      // give 2^24 + 4.
      {{16777216.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 100.0f, 16777216.0f, 16777220.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "x " << r.x << ", not " << r.other_reading);
    EXPECT_EQ(polynomial_background(polynomial_settings(10.0f, 100.0f, r.coeffs), r.x), r.expected);
  }
}

TEST(polynomial_background, empty_range_gives_the_constant_term) {
  const run_settings s = polynomial_settings(20.0f, 20.0f, {5.0f, 7.0f, 9.0f, 1.0f, 2.0f, 3.0f});
  EXPECT_EQ(polynomial_background(s, 20.0f), 5.0f);
  EXPECT_EQ(polynomial_background(s, 25.0f), 5.0f);
}

// The batch at every level of vector instructions the processor runs gives the bits of the
// one-point form, at every place in a batch (the vector loops' ends included), over random
// ranges and coefficients, an empty range among them.
class polynomial_batch : public ::testing::TestWithParam<cpu_level> {};

TEST_P(polynomial_batch, gives_the_bits_of_the_one_point_form) {
  if (!cpu_runs(GetParam())) {
    GTEST_SKIP() << "this processor cannot run the " << cpu_level_name(GetParam()) << " level";
  }
  std::mt19937 generator(1512u);
  std::uniform_real_distribution<float> spread(-200.0f, 200.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const float tth_min = spread(generator);
    const float tth_max = trial % 50 == 0 ? tth_min : tth_min + std::abs(spread(generator));
    run_settings s = polynomial_settings(
        tth_min, tth_max,
        {spread(generator), spread(generator), spread(generator), spread(generator) * 1e-3f,
         spread(generator) * 1e3f, spread(generator) * 1e-6f});
    const std::size_t n = static_cast<std::size_t>(trial) % 37 + 1;
    std::vector<float> x(n);
    for (float& v : x)
      v = tth_min + (tth_max - tth_min + 1.0f) * std::abs(spread(generator)) / 200.0f;
    std::vector<float> out(n + 1, -1.0f);
    polynomial_backgrounds(GetParam(), s, x.data(), out.data(), n);
    for (std::size_t k = 0; k < n; ++k) {
      ASSERT_EQ(bits(out[k]), bits(polynomial_background(s, x[k])))
          << "trial " << trial << ", point " << k;
    }
    EXPECT_EQ(out[n], -1.0f) << "written past the batch";
  }
}

INSTANTIATE_TEST_SUITE_P(levels, polynomial_batch,
                         ::testing::Values(cpu_level::baseline, cpu_level::avx2, cpu_level::avx512),
                         [](const auto& test) { return std::string(cpu_level_name(test.param)); });

TEST(calcul_background, interpolates_by_the_three_rules) {
  struct row {
    const char* name;
    std::vector<point> points;
    float x;
    float expected;
  };
  const float t = background_tolerance;
  const std::vector<point> up = {{10.0f, 100.0f}, {20.0f, 200.0f}, {30.0f, 150.0f}};
  const std::vector<point> down = {{30.0f, 150.0f}, {20.0f, 200.0f}, {10.0f, 100.0f}};
  const std::vector<point> twin = {{10.0f, 100.0f}, {10.0f, 300.0f}, {20.0f, 200.0f}};
  const std::vector<point> single = {{20.0f, 50.0f}};
  const std::vector<point> unit = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  const row rows[] = {
      {"ascending", up, 5.0f, 100.0f},
      {"ascending", up, 10.0f, 100.0f},
      {"ascending", up, 15.0f, 150.0f},
      {"ascending", up, 20.0f, 200.0f},
      {"ascending", up, 25.0f, 175.0f},
      {"ascending", up, 30.0f, 150.0f},
      {"ascending", up, 35.0f, 150.0f},
      {"descending", down, 5.0f, 150.0f},
      {"descending", down, 25.0f, 150.0f},
      {"descending", down, 30.0f, 150.0f},
      {"descending", down, 35.0f, 100.0f},
      {"same 2theta twice", twin, 10.0f, 100.0f},
      {"same 2theta twice", twin, 10.5f, 295.0f},
      {"same 2theta twice", twin, 15.0f, 250.0f},
      {"same 2theta twice", twin, 20.0f, 200.0f},
      {"single point", single, 0.0f, 50.0f},
      {"single point", single, 20.0f, 50.0f},
      {"single point", single, 100.0f, 50.0f},
      {"empty table", {}, 20.0f, 0.0f},
      // Two segments contain x; the first in table order wins.
      {"overlapping segments",
       {{10.0f, 100.0f}, {20.0f, 200.0f}, {5.0f, 0.0f}, {15.0f, 50.0f}},
       12.0f,
       120.0f},
      // The first point holds up to X(1) + t, the tolerance included.
      {"tolerance", unit, t, 0.0f},
      {"tolerance", unit, std::nextafter(t, 1.0f), std::nextafter(t, 1.0f)},
      // The break point is shifted up by t: just above 20 is still the first segment.
      {"shifted break", up, std::nextafter(20.0f, 21.0f), 200.000015f},
      // x - X(1) is t plus 2^-45: above the float tolerance only when the difference is kept
      // in double and compared with the float 1.0E-5 (the double 1.0E-5 is larger).
      {"double difference", {{-0x1p-45f, 0.0f}, {1.0f, 1.0f}}, t, t},
      // Product first, then the division: the slope first would give 25.0000248 / 6.25000811.
      {"product first", {{0.0f, 0.0f}, {3.0f, 100.0f}}, 0.750000715f, 25.0000229f},
      {"product first", {{0.0f, 0.0f}, {10.0f, 100.0f}}, 0.625000834f, 6.25000858f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.name << ", x " << r.x);
    EXPECT_EQ(calcul_background(r.x, table_of(r.points)), r.expected);
  }
}

TEST(calcul_background, nan_2theta_matches_no_rule) {
  const background_point_table t = table_of({{10.0f, 100.0f}, {20.0f, 200.0f}});
  EXPECT_EQ(calcul_background(std::numeric_limits<float>::quiet_NaN(), t), 0.0f);
}

// The cursor must give the bits of the plain scan for any table and any order of calls.
TEST(background_cursor, matches_the_plain_scan) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(20240611u);
  std::uniform_real_distribution<float> tth(0.0f, 100.0f);
  std::uniform_real_distribution<float> value(-50.0f, 500.0f);

  struct table_case {
    std::string name;
    std::vector<point> points;
  };
  std::vector<table_case> cases;
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                              std::size_t{17}, std::size_t{500}}) {
    std::vector<point> pts(n);
    for (point& p : pts) p = {tth(rng), value(rng)};
    cases.push_back({"shuffled " + std::to_string(n), pts});
    std::sort(pts.begin(), pts.end());
    cases.push_back({"ascending " + std::to_string(n), pts});
    std::reverse(pts.begin(), pts.end());
    cases.push_back({"descending " + std::to_string(n), pts});
  }
  {
    std::vector<point> pts;
    for (int k = 0; k < 40; ++k) pts.push_back({static_cast<float>(k / 2) * 2.5f, value(rng)});
    cases.push_back({"pairs of equal 2theta", pts});
    pts[7].first = nan;
    pts[20].first = inf;
    pts[30].first = -inf;
    pts[33].second = nan;
    cases.push_back({"non-finite entries", pts});
  }

  for (const table_case& c : cases) {
    const background_point_table table = table_of(c.points);
    // An increasing grid with every point, its neighbours and its shifted break on it, then
    // steps back, repeats and NaN.
    std::vector<float> xs;
    for (int i = 0; i <= 2200; ++i) xs.push_back(-5.0f + static_cast<float>(i) * 0.05f);
    for (const point& p : c.points) {
      for (const float x :
           {p.first, p.first + background_tolerance,
            std::nextafter(p.first + background_tolerance, inf), std::nextafter(p.first, -inf)}) {
        xs.push_back(x);
      }
    }
    std::sort(xs.begin(), xs.end(), [](float a, float b) { return a < b; });
    const std::size_t grid_size = xs.size();
    for (std::size_t i = 0; i < grid_size; i += 97) xs.push_back(xs[i]);
    xs.insert(xs.end(), {nan, 50.0f, 50.0f, 10.0f, inf, -inf, 60.0f});

    background_cursor cursor(table);
    for (const float x : xs) {
      const float scanned = calcul_background(x, table);
      const float cursored = cursor.at(x);
      if (bits(scanned) != bits(cursored)) {
        ADD_FAILURE() << c.name << ", x " << x << ": " << cursored << " != " << scanned;
        break;
      }
    }
  }
}

}  // namespace
}  // namespace tamrix
