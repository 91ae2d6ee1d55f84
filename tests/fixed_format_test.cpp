#include "text/fixed_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/exact_fixed_format.h"
#include "text/f15_5_fields.h"

namespace tamrix {
namespace {

// The sanitizers slow the formatter and the model down about tenfold: sample ten times fewer.
#if defined(__SANITIZE_ADDRESS__)
constexpr int sample_divisor = 10;
#else
constexpr int sample_divisor = 1;
#endif
constexpr auto sample_stride = static_cast<std::uint32_t>(sample_divisor);

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t to_bits(float x) { return std::bit_cast<std::uint32_t>(x); }

std::string describe(float x) {
  std::ostringstream s;
  s << std::setprecision(12) << x << " (bits 0x" << std::hex << to_bits(x) << ")";
  return s.str();
}

std::string right_aligned(const std::string& text, int w) {
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

std::string asterisks(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

// Runs a formatter into a buffer with guard bytes on both sides, so that a write outside the w
// characters of the field shows up as a difference.
template <typename Format>
std::string guarded(int w, Format format) {
  constexpr int guard = 8;
  char buffer[max_field_width + 2 * guard];
  std::memset(buffer, '#', sizeof buffer);
  format(buffer + guard);
  const auto width = static_cast<std::size_t>(w);
  std::string result(buffer + guard, width);
  for (int i = 0; i < guard; ++i) {
    if (buffer[i] != '#' || buffer[guard + w + i] != '#') return result + " <wrote outside>";
  }
  return result;
}

// Compares every field it is given with the exact model and reports the first differences.
// F(15.5) fields are also formatted in groups by every variant of format_f15_5_fields the
// processor runs.
class reference_sweep {
 public:
  void check(float x, int w, int d) {
    ++checked_;
    const std::string expected = tamrix::testing::exact_fixed_format(x, w, d);
    const std::string generic = guarded(w, [&](char* out) { format_fixed(x, w, d, out); });
    if (generic != expected) fail("format_fixed", x, w, d, generic, expected);
    if (w == 15 && d == 5) {
      const std::string fast = guarded(15, [&](char* out) { format_f15_5(x, out); });
      if (fast != expected) fail("format_f15_5", x, w, d, fast, expected);
      pending_.push_back(x);
      pending_expected_.push_back(expected);
      if (pending_.size() == group) check_groups();
    }
  }

  ~reference_sweep() {
    check_groups();
    EXPECT_EQ(failures_, 0) << "differences from the exact model among " << checked_ << " fields";
  }

 private:
  static constexpr std::size_t group = 61;  // not a multiple of any variant's lanes

  void check_groups() {
    for (const field_variant variant : {field_variant::avx512}) {
      if (!variant_available(variant)) continue;
      std::string fields(pending_.size() * 16, '#');
      format_f15_5_fields(variant, pending_.data(), pending_.size(), fields.data(), 16, '|');
      for (std::size_t i = 0; i < pending_.size(); ++i) {
        const std::string field = fields.substr(i * 16, 16);
        if (field != pending_expected_[i] + "|") {
          fail(variant_name(variant).data(), pending_[i], 15, 5, field, pending_expected_[i]);
        }
      }
    }
    pending_.clear();
    pending_expected_.clear();
  }

  void fail(const char* what, float x, int w, int d, const std::string& got,
            const std::string& expected) {
    if (++failures_ > 20) return;
    ADD_FAILURE() << what << " x=" << describe(x) << " w=" << w << " d=" << d << "\n  got      ["
                  << got << "]\n  expected [" << expected << "]";
  }

  long checked_ = 0;
  long failures_ = 0;
  std::vector<float> pending_;
  std::vector<std::string> pending_expected_;
};

struct fixed_case {
  float x;
  int w;
  int d;
  std::string expected;
};

float negative_nan() { return from_bits(0xFFC0'0000u); }

// Hand-checked fields. They pin down the production formatter and the exact model alike.
std::vector<fixed_case> hand_checked_cases() {
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {0.5f, 15, 5, right_aligned("0.50000", 15)},
      {0.01f, 15, 5, right_aligned("0.01000", 15)},
      {0.015625f, 15, 5, right_aligned("0.01563", 15)},
      {-0.015625f, 15, 5, right_aligned("-0.01563", 15)},
      {9.999996f, 15, 5, right_aligned("10.00000", 15)},
      {12345.678f, 15, 5, right_aligned("12345.67770", 15)},
      {123456.78f, 15, 5, right_aligned("123456.78100", 15)},
      {-0.000004f, 15, 5, right_aligned("0.00000", 15)},
      {-0.000006f, 15, 5, right_aligned("-0.00001", 15)},
      {1.0e9f, 15, 5, asterisks(15)},
      {-999.999f, 10, 5, "-999.99902"},
      {12345.6f, 10, 5, asterisks(10)},
      {negative_nan(), 15, 5, "-NaN           "},
      {180.0f, 15, 5, "      180.00000"},
      // Zero of either sign: no sign, and the leading "0" only when there is room for it.
      {0.0f, 15, 5, right_aligned("0.00000", 15)},
      {-0.0f, 15, 5, right_aligned("0.00000", 15)},
      {0.0f, 6, 5, ".00000"},
      {-0.0f, 6, 5, ".00000"},
      {0.0f, 5, 5, "*****"},
      {0.0f, 1, 0, "."},
      {0.0f, 2, 0, "0."},
      // The sign counts when deciding whether the leading "0" fits.
      {0.5f, 6, 5, ".50000"},
      {-0.5f, 7, 5, "-.50000"},
      {-0.5f, 8, 5, "-0.50000"},
      {-0.5f, 6, 5, "******"},
      // No decimals: the point stays, halves go away from zero.
      {123.0f, 4, 0, "123."},
      {123.0f, 3, 0, "***"},
      {0.5f, 2, 0, "1."},
      {0.5f, 1, 0, "*"},
      {2.5f, 3, 0, " 3."},
      {-2.5f, 3, 0, "-3."},
      {0.4f, 2, 0, "0."},
      {-0.4f, 3, 0, " 0."},
      // Nine significant digits, zeros beyond them.
      {123456789.0f, 20, 9, " 123456792.000000000"},
      {0.123456789f, 12, 9, " 0.123456791"},
      {1.0e10f, 12, 0, "10000000000."},
      {3.40282347e38f, 45, 5, "340282347000000000000000000000000000000.00000"},
      {3.40282347e38f, 44, 5, asterisks(44)},
      {-3.40282347e38f, 64, 9,
       right_aligned("-340282347000000000000000000000000000000.000000000", 64)},
      {std::numeric_limits<float>::denorm_min(), 12, 9, " 0.000000000"},
      {-std::numeric_limits<float>::denorm_min(), 12, 9, " 0.000000000"},
      // NaN and Inf are left-aligned; too narrow a field gives asterisks.
      {std::numeric_limits<float>::quiet_NaN(), 5, 5, "NaN  "},
      {inf, 15, 5, "Inf            "},
      {-inf, 15, 5, "-Inf           "},
      {inf, 3, 0, "Inf"},
      {inf, 2, 0, "**"},
      {-inf, 3, 0, "***"},
      {-inf, 4, 0, "-Inf"},
      {negative_nan(), 3, 5, "***"},
  };
}

TEST(fixed_format, hand_checked_fields) {
  for (const fixed_case& c : hand_checked_cases()) {
    SCOPED_TRACE(::testing::Message() << "x=" << describe(c.x) << " w=" << c.w << " d=" << c.d);
    ASSERT_EQ(c.expected.size(), static_cast<std::size_t>(c.w)) << "malformed case";
    const std::string field = guarded(c.w, [&](char* out) { format_fixed(c.x, c.w, c.d, out); });
    EXPECT_EQ(field, c.expected);
    // Only once the field stays inside its w characters: a stray write would corrupt the heap.
    if (field.size() == c.expected.size()) {
      EXPECT_EQ(format_fixed(c.x, c.w, c.d), c.expected);
    }
    EXPECT_EQ(tamrix::testing::exact_fixed_format(c.x, c.w, c.d), c.expected);
    if (c.w == 15 && c.d == 5) {
      EXPECT_EQ(guarded(15, [&](char* out) { format_f15_5(c.x, out); }), c.expected);
    }
  }
}

// Both sides of every bound where the field stops fitting: positive values from 10^9 on and
// negative ones from 10^8 on need 16 characters in F(15.5); 10^4 and -10^3 in F(10.5).
TEST(fixed_format, overflow_boundaries) {
  const std::vector<fixed_case> cases = {
      {1.0e9f, 15, 5, asterisks(15)},
      {std::nextafter(1.0e9f, 0.0f), 15, 5, "999999936.00000"},
      {std::nextafter(1.0e9f, 2.0e9f), 15, 5, asterisks(15)},
      {-1.0e8f, 15, 5, asterisks(15)},
      {std::nextafter(-1.0e8f, 0.0f), 15, 5, "-99999992.00000"},
      {std::nextafter(-1.0e8f, -2.0e8f), 15, 5, asterisks(15)},
      {-1.0e9f, 15, 5, asterisks(15)},
      {std::nextafter(-1.0e9f, 0.0f), 15, 5, asterisks(15)},
      {1.0e8f, 15, 5, "100000000.00000"},
      {1.0e4f, 10, 5, asterisks(10)},
      {std::nextafter(1.0e4f, 0.0f), 10, 5, "9999.99902"},
      {std::nextafter(1.0e4f, 2.0e4f), 10, 5, asterisks(10)},
      {-1.0e3f, 10, 5, asterisks(10)},
      {std::nextafter(-1.0e3f, 0.0f), 10, 5, "-999.99994"},
      {std::nextafter(-1.0e3f, -2.0e3f), 10, 5, asterisks(10)},
      {1.0e3f, 10, 5, "1000.00000"},
  };
  for (const fixed_case& c : cases) {
    EXPECT_EQ(format_fixed(c.x, c.w, c.d), c.expected) << "x=" << describe(c.x) << " w=" << c.w;
    if (c.w == 15) {
      EXPECT_EQ(guarded(15, [&](char* out) { format_f15_5(c.x, out); }), c.expected)
          << "x=" << describe(c.x);
    }
  }
  reference_sweep sweep;
  for (const float bound : {1.0e9f, -1.0e9f, 1.0e8f, -1.0e8f, 1.0e4f, -1.0e4f, 1.0e3f, -1.0e3f}) {
    float below = bound;
    float above = bound;
    for (int step = 0; step < 4; ++step) {
      for (const float x : {below, above}) {
        sweep.check(x, 15, 5);
        sweep.check(x, 10, 5);
      }
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, 2.0f * bound);
    }
  }
}

// Ties at the rounding position: x = j / 2^(k+1), j odd, has its last nonzero digit, a 5, at
// decimal k + 1. Within the range where F(15.5) rounds at decimal k they must round away from
// zero; the expected digits come from integer arithmetic on j alone, not from either formatter.
TEST(fixed_format, every_tie_at_the_rounding_position_rounds_away_from_zero) {
  struct tie_range {
    int k;               // decimals kept in F(15.5) over this range of magnitudes
    std::uint32_t low;   // odd j from low (inclusive) ...
    std::uint32_t high;  // ... to high (exclusive)
  };
  // k = 5 below 10^4; from 10^4 on nine significant digits leave 4, 3, 2 decimals. From 2^21 on
  // no float has a fraction fine enough to tie at the second decimal.
  const tie_range ranges[] = {
      {5, 1u, 640000u}, {4, 320000u, 3200000u}, {3, 1600000u, 16000000u}, {2, 8000000u, 1u << 24}};
  long checked = 0;
  long failures = 0;
  for (const tie_range& range : ranges) {
    std::uint64_t five_to_k = 1;
    for (int i = 0; i < range.k; ++i) five_to_k *= 5;
    std::uint64_t ten_to_rest = 1;  // zeros shown after the kept decimals
    for (int i = range.k; i < 5; ++i) ten_to_rest *= 10;
    const float scale = std::ldexp(1.0f, -(range.k + 1));
    for (std::uint32_t j = range.low | 1u; j < range.high; j += 2u * sample_stride) {
      const float x = static_cast<float>(j) * scale;  // exact: j < 2^24
      const std::uint64_t all_digits = (j * five_to_k + 1) / 2 * ten_to_rest;
      std::string decimals = std::to_string(all_digits % 100000);
      decimals.insert(0, 5 - decimals.size(), '0');
      const std::string text = std::to_string(all_digits / 100000) + "." + decimals;
      for (const float signed_x : {x, -x}) {
        const std::string field = right_aligned(signed_x < 0 ? "-" + text : text, 15);
        char fast[15];
        format_f15_5(signed_x, fast);
        const std::string generic = format_fixed(signed_x, 15, 5);
        checked += 2;
        if ((std::string(fast, 15) != field || generic != field) && ++failures <= 20) {
          ADD_FAILURE() << "x=" << describe(signed_x) << "\n  fast     [" << std::string(fast, 15)
                        << "]\n  generic  [" << generic << "]\n  expected [" << field << "]";
        }
        if (range.k == 5 && field.find_first_not_of(' ') >= 5) {
          checked += 1;
          const std::string narrow = format_fixed(signed_x, 10, 5);
          if (narrow != field.substr(5) && ++failures <= 20) {
            ADD_FAILURE() << "F(10.5) x=" << describe(signed_x) << " got [" << narrow << "]";
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0) << "among " << checked << " fields";
}

// Every float whose exact value has a 5 at the sixth decimal and nothing after it (the odd
// multiples of 1/64): ties of F(w.5) below 10^4, and values with a 25 or 75 dropped above it.
// Negative ones where they are ties; the sign elsewhere is covered by the other sweeps.
TEST(fixed_format_sweep, every_tie_of_the_fifth_decimal_matches_the_exact_model) {
  reference_sweep sweep;
  for (std::uint32_t j = 1; j < (1u << 24); j += 2u * sample_stride) {
    const float x = static_cast<float>(j) / 64.0f;
    sweep.check(x, 15, 5);
    if (x < 1.0e4f) {
      sweep.check(-x, 15, 5);
      sweep.check(-x, 10, 5);
    }
  }
}

TEST(fixed_format_sweep, random_bit_patterns_over_all_exponents) {
  std::mt19937 generator(20240611u);
  reference_sweep sweep;
  for (int i = 0; i < 2'000'000 / sample_divisor; ++i) {
    const float x = from_bits(static_cast<std::uint32_t>(generator()));
    sweep.check(x, 15, 5);
    sweep.check(x, 10, 5);
  }
}

// Every float of ranges where the digits are hardest: across each power of ten where the
// number of kept decimals changes, near the zero rounding bound, near 1 and at the top of a
// 2theta scan.
TEST(fixed_format_sweep, every_float_in_dense_ranges) {
  struct dense_range {
    float start;
    int count;
  };
  const dense_range ranges[] = {
      {0.0f, 100000},   {0.000004f, 300000}, {0.0098f, 400000},  {0.99f, 400000},
      {179.5f, 400000}, {9990.0f, 400000},   {99900.0f, 400000}, {999000.0f, 300000},
      {9.9e6f, 200000}, {9.95e7f, 100000},   {9.98e8f, 100000},
  };
  reference_sweep sweep;
  for (const dense_range& range : ranges) {
    std::uint32_t bits = to_bits(range.start);
    for (int i = 0; i < range.count; i += sample_divisor, bits += sample_stride) {
      // Alternating signs: both sides of every bound without doubling the run time.
      const float x = (i / sample_divisor) % 2 == 0 ? from_bits(bits) : -from_bits(bits);
      sweep.check(x, 15, 5);
      sweep.check(x, 10, 5);
    }
  }
}

TEST(fixed_format_sweep, powers_of_ten_and_their_neighbours) {
  const int shapes[][2] = {{15, 5}, {10, 5}, {20, 9}, {12, 0}, {3, 0}, {1, 0}, {45, 9}, {64, 9}};
  reference_sweep sweep;
  for (int k = -45; k <= 38; ++k) {
    const std::string literal = "1e" + std::to_string(k);
    const float power = std::strtof(literal.c_str(), nullptr);  // nearest float to 10^k
    float below = power;
    float above = power;
    for (int step = 0; step < 4; ++step) {
      for (const float x : {below, above, -below, -above}) {
        for (const auto& shape : shapes) sweep.check(x, shape[0], shape[1]);
      }
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
    }
  }
}

// All field shapes w = 1..20 (and two wide ones) with d = 0..9 on a mixed sample.
TEST(fixed_format_sweep, all_widths_and_decimals) {
  std::mt19937 generator(77u);
  std::vector<float> sample = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               negative_nan()};
  std::uniform_real_distribution<float> everyday(-1.0e5f, 1.0e5f);
  std::uniform_real_distribution<float> decade(-12.0f, 12.0f);
  std::uniform_int_distribution<int> decimal_place(0, 9);
  const int per_kind = 1200 / sample_divisor;
  for (int i = 0; i < per_kind; ++i) {
    sample.push_back(from_bits(static_cast<std::uint32_t>(generator())));
    sample.push_back(everyday(generator));
    const float magnitude = std::pow(10.0f, decade(generator));
    sample.push_back((generator() & 1u) != 0 ? magnitude : -magnitude);
    // A tie at decimal p: an odd multiple of 2^-(p+1), small enough to be exact.
    const int p = decimal_place(generator);
    const auto j = static_cast<float>((generator() % 4096u) * 2u + 1u);
    sample.push_back(std::ldexp((generator() & 1u) != 0 ? j : -j, -(p + 1)));
  }
  reference_sweep sweep;
  for (const float x : sample) {
    for (int d = 0; d <= max_decimals; ++d) {
      for (int w = 1; w <= 20; ++w) sweep.check(x, w, d);
      sweep.check(x, 45, d);
      sweep.check(x, max_field_width, d);
    }
  }
}

struct integer_case {
  std::int32_t v;
  int w;
  std::string expected;
};

TEST(integer_format, hand_checked_fields) {
  const std::int32_t min = std::numeric_limits<std::int32_t>::min();
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  const std::vector<integer_case> cases = {
      {18001, 6, " 18001"},
      {1800001, 6, "******"},
      {7, 4, "   7"},
      {0, 11, "          0"},
      {0, 1, "0"},
      {-1, 2, "-1"},
      {-1, 1, "*"},
      {-42, 6, "   -42"},
      {999999, 6, "999999"},
      {-99999, 6, "-99999"},
      {-100000, 6, "******"},
      {min, 11, "-2147483648"},
      {min, 10, "**********"},
      {min, 12, " -2147483648"},
      {max, 10, "2147483647"},
      {max, 9, "*********"},
      {10, 1, "*"},
      {100, 3, "100"},
  };
  for (const integer_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v=" << c.v << " w=" << c.w);
    const std::string field = guarded(c.w, [&](char* out) { format_integer(c.v, c.w, out); });
    EXPECT_EQ(field, c.expected);
    if (field.size() == c.expected.size()) {
      EXPECT_EQ(format_integer(c.v, c.w), c.expected);
    }
  }
}

// Every digit count and sign against std::to_string, in every width up to and past the fit.
TEST(integer_format, every_digit_count_in_every_width) {
  std::vector<std::int32_t> values = {0, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
  for (std::int64_t p = 1; p <= 1'000'000'000; p *= 10) {
    for (const std::int64_t v : {p - 1, p, p + 1, 2 * p, 9 * p + (p - 1)}) {
      if (v > std::numeric_limits<std::int32_t>::max()) continue;
      values.push_back(static_cast<std::int32_t>(v));
      values.push_back(static_cast<std::int32_t>(-v));
    }
  }
  std::mt19937 generator(5u);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<std::int32_t>(generator()));
  for (const std::int32_t v : values) {
    const std::string text = std::to_string(v);
    for (int w = 1; w <= 14; ++w) {
      const std::string expected =
          text.size() > static_cast<std::size_t>(w) ? asterisks(w) : right_aligned(text, w);
      ASSERT_EQ(guarded(w, [&](char* out) { format_integer(v, w, out); }), expected)
          << "v=" << v << " w=" << w;
    }
  }
}

}  // namespace
}  // namespace tamrix
