// Every way of formatting many F(15.5) fields must give the bytes of format_f15_5, value by
// value, wherever the values fall in a group of lanes, with the byte after each field and
// nothing else touched. Each variant is run on its own; one the processor lacks is skipped.

#include "text/f15_5_fields.h"

#include "support/level_names.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/fixed_format.h"

namespace tamrix {
namespace {

std::vector<float> edge_values() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> v = {0.0f,
                          -0.0f,
                          std::bit_cast<float>(0x0000'0001u),  // the smallest subnormal
                          std::bit_cast<float>(0x007F'FFFFu),  // the largest subnormal
                          std::bit_cast<float>(0x0080'0000u),  // the smallest normal
                          0.000004f,
                          0.000005f,
                          -0.000005f,
                          0.000015f,
                          0.5f,
                          0.015625f,
                          -0.015625f,
                          9.999996f,
                          -9.999996f,
                          99.999995f,
                          999.99999f,
                          9999.999f,
                          -9999.999f,
                          std::nextafter(1.0e4f, 0.0f),
                          -std::nextafter(1.0e4f, 0.0f),
                          1.0e4f,
                          -1.0e4f,
                          12345.678f,
                          1.0e8f,
                          -1.0e8f,
                          1.0e9f,
                          3.0e38f,
                          inf,
                          -inf,
                          std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN()};
  // Every tie of the fifth decimal among the first thousand, and the values beside them.
  for (int j = 1; j < 2000; j += 2) {
    const float tie = static_cast<float>(j) / 64.0f;
    for (const float x : {tie, std::nextafter(tie, 0.0f), std::nextafter(tie, 1.0e9f)}) {
      v.push_back(x);
      v.push_back(-x);
    }
  }
  // Powers of ten and their neighbours, from far below the last decimal up.
  for (float p = 1.0e-7f; p < 2.0e4f; p *= 10.0f) {
    v.push_back(std::nextafter(p, 0.0f));
    v.push_back(p);
    v.push_back(-std::nextafter(p, 1.0e9f));
  }
  return v;
}

std::vector<float> random_values(std::uint32_t seed, std::size_t n) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> typical(-3000.0f, 12000.0f);
  std::vector<float> v;
  for (std::size_t i = 0; i < n; ++i) {
    // Half of them any bit pattern, half in the range of pattern values.
    v.push_back(i % 2 == 0 ? std::bit_cast<float>(static_cast<std::uint32_t>(generator()))
                           : typical(generator));
  }
  return v;
}

class fields : public ::testing::TestWithParam<field_variant> {
 protected:
  void SetUp() override {
    if (!variant_available(GetParam())) {
      GTEST_SKIP() << "this processor cannot run the " << variant_name(GetParam()) << " variant";
    }
  }

  // Formats values[0 .. n - 1] at the given stride into a guarded buffer and compares every
  // byte with format_f15_5's fields, the byte after each, and the untouched rest.
  void check(const std::vector<float>& values, std::size_t n, std::size_t stride) {
    constexpr char untouched = '#';
    constexpr char after = '\r';
    std::string got(n * stride + 8, untouched);
    format_f15_5_fields(GetParam(), values.data(), n, got.data(), stride, after);
    std::string want(got.size(), untouched);
    for (std::size_t i = 0; i < n; ++i) {
      format_f15_5(values[i], want.data() + i * stride);
      want[i * stride + 15] = after;
    }
    if (got == want) return;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string field = got.substr(i * stride, stride);
      const std::string wanted = want.substr(i * stride, stride);
      if (field != wanted) {
        ADD_FAILURE() << "value " << i << " of " << n << " (bits 0x" << std::hex
                      << std::bit_cast<std::uint32_t>(values[i]) << std::dec << ", stride "
                      << stride << "): [" << field << "], expected [" << wanted << "]";
        return;
      }
    }
    ADD_FAILURE() << "bytes written after the last field";
  }
};

TEST_P(fields, edge_values_give_the_bytes_of_format_f15_5) {
  const std::vector<float> values = edge_values();
  for (const std::size_t stride : {16u, 20u, 36u}) check(values, values.size(), stride);
}

// Every count up to two groups of the widest lanes, so that each value is met in every lane
// and in the last, incomplete group.
TEST_P(fields, every_count_and_lane_gives_the_same_bytes) {
  const std::vector<float> values = random_values(20261215u, 40);
  for (std::size_t n = 0; n <= values.size(); ++n) check(values, n, 36);
  // Each edge value in each lane of a group.
  std::vector<float> shifted = random_values(7u, 8);
  for (const float x : edge_values()) {
    shifted.insert(shifted.begin(), x);
    shifted.pop_back();
    check(shifted, shifted.size(), 16);
  }
}

TEST_P(fields, random_values_give_the_bytes_of_format_f15_5) {
  const std::vector<float> values = random_values(42u, 200000);
  check(values, values.size(), 16);
}

INSTANTIATE_TEST_SUITE_P(variants, fields,
                         ::testing::Values(field_variant::one_by_one, field_variant::avx512),
                         [](const auto& test) { return std::string(variant_name(test.param)); });

TEST(fields, the_run_uses_avx512_exactly_where_the_processor_has_it) {
  EXPECT_EQ(fastest_variant(), variant_available(field_variant::avx512)
                                   ? field_variant::avx512
                                   : field_variant::one_by_one);
}

}  // namespace
}  // namespace tamrix
