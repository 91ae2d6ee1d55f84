#include "compute/grid.h"
#include "support/float_text.h"
#include "support/level_names.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tamrix {
namespace {

using testing::fixed;

TEST(calcul_npts, counts_the_worked_ranges) {
  struct row {
    float tth_min;
    float tth_max;
    float step;
    std::int32_t npts;
    const char* last;  // the last grid point, printed with 5 decimals
  };
  const row rows[] = {
      {0.0f, 180.0f, 0.01f, 18001, "180.00000"}, {20.0f, 30.0f, 0.1f, 100, "29.90000"},
      {20.0f, 30.0f, 0.02f, 501, "30.00000"},    {10.0f, 100.0f, 0.05f, 1800, "99.95000"},
      {10.0f, 100.0f, 0.02f, 4501, "100.00000"}, {10.0f, 100.0f, 0.01f, 9001, "100.00000"},
      {25.0f, 25.0f, 0.01f, 1, "25.00000"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.tth_min << " to " << r.tth_max << " by " << r.step);
    const std::int32_t n = calcul_npts(r.tth_min, r.tth_max, r.step);
    EXPECT_EQ(n, r.npts);
    EXPECT_TRUE(npts_fits(r.tth_min, r.tth_max, r.step));
    EXPECT_EQ(fixed(static_cast<double>(calcul_tth_point(r.tth_min, r.step, n)), 5), r.last);
    EXPECT_EQ(calcul_tth_point(r.tth_min, r.step, 1), r.tth_min);
  }
}

TEST(calcul_npts, truncates_the_double_quotient) {
  // The 32-bit step is slightly off its decimal value; in 32-bit arithmetic 10 / 0.1f would be
  // exactly 100 and give 101 points.
  EXPECT_EQ(fixed(grid_quotient(20.0f, 30.0f, 0.1f), 7), "100.9999985");
  EXPECT_EQ(fixed(grid_quotient(20.0f, 30.0f, 0.02f), 7), "501.0000112");
}

TEST(calcul_npts, degenerate_steps_give_no_pass) {
  struct row {
    float tth_min;
    float tth_max;
    float step;
    std::int32_t npts;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const row rows[] = {
      {0.0f, 180.0f, 0.0f, 0},      // infinite quotient
      {20.0f, 20.0f, 0.0f, 0},      // 0/0
      {0.0f, 180.0f, nan, 0},       // not a number
      {0.0f, 180.0f, -1.0f, -179},  // negative step: a negative count
      {0.0f, 180.0f, -0.5f, -359},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.tth_min << " to " << r.tth_max << " by " << r.step);
    EXPECT_EQ(calcul_npts(r.tth_min, r.tth_max, r.step), r.npts);
    EXPECT_TRUE(npts_fits(r.tth_min, r.tth_max, r.step));
  }
}

TEST(npts_fits, refuses_counts_of_two_to_the_31_or_more) {
  struct row {
    float tth_min;
    float tth_max;
    float step;
    bool fits;
    std::int32_t npts;
  };
  const std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
  const std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
  const row rows[] = {
      // 2^31 - 2 steps of 1: 2^31 - 1 points, the largest count.
      {2.0f, 2147483648.0f, 1.0f, true, int_max},
      // One step more: 2^31 points.
      {1.0f, 2147483648.0f, 1.0f, false, int_max},
      {0.0f, 180.0f, 5.0e-8f, false, int_max},
      {0.0f, 180.0f, 0x1p-23f, true, 1509949441},
      // Too many points below zero still make no pass of the loop.
      {0.0f, 180.0f, -1.0e-8f, true, int_min},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.tth_min << " to " << r.tth_max << " by " << r.step);
    EXPECT_EQ(npts_fits(r.tth_min, r.tth_max, r.step), r.fits);
    EXPECT_EQ(calcul_npts(r.tth_min, r.tth_max, r.step), r.npts);
  }
}

TEST(calcul_tth_point, computes_each_point_from_its_index) {
  EXPECT_EQ(fixed(static_cast<double>(calcul_tth_point(0.0f, 0.01f, 1000)), 5), "9.99000");
  EXPECT_EQ(calcul_tth_point(0.0f, 0.01f, 18001), 180.0f);
  // Indexes at the int32 ends do not overflow.
  EXPECT_EQ(calcul_tth_point(0.0f, 1.0f, std::numeric_limits<std::int32_t>::max()), 2147483648.0f);
  EXPECT_EQ(calcul_tth_point(0.0f, 1.0f, std::numeric_limits<std::int32_t>::min()), -2147483648.0f);
}

// The points of a batch, at every level of vector instructions the processor runs, have the bits
// of the one-point form: over random grids, every length up to a few vectors (the loops' ends
// included), and indices up to the int32 limit.
class tth_batch : public ::testing::TestWithParam<cpu_level> {};

TEST_P(tth_batch, gives_the_bits_of_the_one_point_form) {
  if (!cpu_runs(GetParam())) {
    GTEST_SKIP() << "this processor cannot run the " << cpu_level_name(GetParam()) << " level";
  }
  std::mt19937 generator(2024u);
  std::uniform_real_distribution<float> place(-400.0f, 400.0f);
  std::uniform_real_distribution<float> width(1e-6f, 3.0f);
  std::uniform_int_distribution<std::int32_t> index(1, 50000000);
  for (int trial = 0; trial < 300; ++trial) {
    const float tth_min = place(generator);
    const float step = trial % 3 == 0 ? -width(generator) : width(generator);
    const std::size_t n = static_cast<std::size_t>(trial) % 70 + 1;
    const std::int32_t first = trial % 10 == 0 ? std::numeric_limits<std::int32_t>::max() -
                                                     static_cast<std::int32_t>(n - 1)
                                               : index(generator);
    std::vector<float> out(n + 1, -1.0f);
    tth_points(GetParam(), tth_min, step, first, out.data(), n);
    for (std::size_t k = 0; k < n; ++k) {
      const float expected = calcul_tth_point(tth_min, step, first + static_cast<std::int32_t>(k));
      ASSERT_EQ(std::bit_cast<std::uint32_t>(out[k]), std::bit_cast<std::uint32_t>(expected))
          << "trial " << trial << ", point " << k;
    }
    EXPECT_EQ(out[n], -1.0f) << "written past the batch";
  }
}

INSTANTIATE_TEST_SUITE_P(levels, tth_batch,
                         ::testing::Values(cpu_level::baseline, cpu_level::avx2, cpu_level::avx512),
                         [](const auto& test) { return std::string(cpu_level_name(test.param)); });

}  // namespace
}  // namespace tamrix
