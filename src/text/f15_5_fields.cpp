#include "text/f15_5_fields.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "base/cpu_level.h"
#include "text/fixed_format.h"

namespace tamrix {
namespace {

// 10^4 as a float's bits: every value below it in magnitude takes the shared path.
constexpr std::uint64_t ten_thousand_bits = 0x461C'4000u;
static_assert(std::bit_cast<std::uint32_t>(1.0e4f) == ten_thousand_bits);

// Divisions by constants as products and shifts, exact over the ranges they are used on:
// n < 10^9 for 10^5, n < 10^5 for 10^4, n < 10^4 for 100, n < 100 for 10.
constexpr std::uint64_t by_100000 = 1407374884u;  // then >> 47
constexpr std::uint64_t by_10000 = 107375u;       // then >> 30
constexpr std::uint32_t by_100 = 10486u;          // then >> 20
constexpr std::uint16_t by_10 = 103u;             // then >> 10

// With M = ceil(2^k / d) and e = M d - 2^k, n M / 2^k = n / d + n e / (d 2^k): the floor is
// that of n / d for every n < limit when (limit - 1) e < 2^k.
constexpr bool divides_exactly(std::uint64_t multiplier, int shift, std::uint64_t divisor,
                               std::uint64_t limit) {
  const std::uint64_t power = std::uint64_t{1} << shift;
  const std::uint64_t excess = multiplier * divisor - power;
  return multiplier * divisor >= power && excess < divisor && (limit - 1) * excess < power;
}
static_assert(divides_exactly(by_100000, 47, 100000, 1000000000));
static_assert(divides_exactly(by_10000, 30, 10000, 100000));
static_assert(divides_exactly(by_100, 20, 100, 10000));
static_assert(divides_exactly(by_10, 10, 10, 100));
// The products stay within their lanes: 64, 64, 32 and 16 bits.
static_assert(by_100000 * 999999999u >> 47 < 10000 && by_100 * 9999u < (1ull << 32) &&
              by_10 * 99u < (1u << 16));

// Lanes of 64 bits, also seen as 32- and 16-bit halves for the digit steps, whose products
// stay within them. Eight lanes fill an AVX-512 register. (The same code on four lanes for
// AVX2, or on one 64-bit word with masks for the halves, was measured no faster than
// format_f15_5: without AVX-512 the 64-bit products are long sequences of shifts and adds.)
template <int lanes>
struct lane_types {
  __extension__ typedef std::uint64_t u64 __attribute__((vector_size(8 * lanes)));
  __extension__ typedef std::uint32_t u32 __attribute__((vector_size(4 * lanes)));
  __extension__ typedef std::uint32_t u32x2 __attribute__((vector_size(8 * lanes)));
  __extension__ typedef std::uint16_t u16x4 __attribute__((vector_size(8 * lanes)));
};
// Four decimal digits in each 32-bit half of every lane (each half below 10^4) as bytes, the
// first digit in the lowest byte (the first in memory): hundreds and the rest in 16-bit
// quarters, then tens and units in bytes.
// (Vectors go by reference: a vector argument or result would change with the target.)
template <int lanes>
[[gnu::always_inline]] inline void four_digit_halves(const typename lane_types<lanes>::u64& quads,
                                                     typename lane_types<lanes>::u64& digits) {
  using u64 = typename lane_types<lanes>::u64;
  using u32x2 = typename lane_types<lanes>::u32x2;
  using u16x4 = typename lane_types<lanes>::u16x4;
  const auto halves = (u32x2)quads;
  const u32x2 hundreds = (halves * by_100) >> 20;
  const auto pairs = (u16x4)(hundreds | ((halves - hundreds * 100u) << 16));
  const auto tens = (u16x4)((pairs * by_10) >> 10);
  digits = (u64)(tens | (u16x4)((pairs - tens * 10u) << 8));
}

// The fields of x[0] .. x[lanes - 1]. Each value below 10^4 in magnitude is m * 2^-s with
// m < 2^24 and 10 <= s <= 149; its field is round(|x| 10^5), an exact half going up, as
// hi (the integer part, < 10^4) and five decimals, the first one d1 and then r (< 10^4).
// Returns a mask of the lanes whose value is 10^4 or more in magnitude, or not finite: their
// field is left for format_f15_5.
template <int lanes>
[[gnu::always_inline]] inline unsigned format_group(const float* x, char* out, std::size_t stride,
                                                    char after) {
  using u64 = typename lane_types<lanes>::u64;
  typename lane_types<lanes>::u32 bits32;
  std::memcpy(&bits32, x, sizeof bits32);
  const u64 bits = __builtin_convertvector(bits32, u64);
  const u64 magnitude = bits & 0x7FFF'FFFFu;
  const u64 negative = bits >> 31;
  const u64 slow = (u64)(magnitude >= ten_thousand_bits);

  // m * 2^-s; a subnormal has no hidden bit and the exponent of the smallest normal.
  const u64 biased = magnitude >> 23;
  const u64 normal = (u64)(biased != 0) & 1u;
  const u64 m = (magnitude & 0x7F'FFFFu) | (normal << 23);
  u64 s = 150u - (biased | (1u - normal));  // 150 - max(biased, 1)
  // From s = 62 on the result is 0 whatever s is (m 10^5 < 2^41): stopping there keeps every
  // shift below 64.
  s = s - ((s - 62u) & (0u - ((u64)(s > 62u) & 1u)));
  const u64 scaled = m * 100000u;
  const u64 n = (scaled + ((u64{} + 1u) << (s - 1u))) >> s;
  const u64 minus = negative & ((u64)(n != 0) & 1u);

  const u64 hi = (n * by_100000) >> 47;
  const u64 lo = n - hi * 100000u;
  const u64 d1 = (lo * by_10000) >> 30;
  const u64 r = lo - d1 * 10000u;
  u64 digits;
  four_digit_halves<lanes>(hi | (r << 32), digits);

  // Field positions 4 .. 8: a blank, then the integer digits; the leading zeros of the integer
  // part (all but its last digit when it is 0) and the place before them become blanks, and
  // the place just before the first digit shown takes the sign.
  const u64 zeros = ((u64)(hi < 1000u) & 1u) + ((u64)(hi < 100u) & 1u) + ((u64)(hi < 10u) & 1u);
  u64 head = 0x20u | (((digits & 0xFFFF'FFFFu) + 0x3030'3030u) << 8);
  const u64 blanked = ((u64{} + 1u) << (zeros * 8u + 8u)) - 1u;
  head = (head & ~blanked) | (0x20'2020'2020u & blanked);
  head += (minus * 0x0Du) << (zeros * 8u);  // '-' is 0x2D, a blank 0x20
  const u64 first_half = 0x2020'2020u | (head << 32);
  const u64 second_half =
      (head >> 32) | (u64{} + (std::uint64_t{'.'} << 8)) | ((d1 + '0') << 16) |
      (((digits >> 32) + 0x3030'3030u) << 24) |
      (u64{} + (static_cast<std::uint64_t>(static_cast<unsigned char>(after)) << 56));
  unsigned slow_lanes = 0;
  for (int i = 0; i < lanes; ++i) {
    char* field = out + static_cast<std::size_t>(i) * stride;
    const std::uint64_t a = first_half[i];
    const std::uint64_t b = second_half[i];
    std::memcpy(field, &a, 8);
    std::memcpy(field + 8, &b, 8);
    slow_lanes |= static_cast<unsigned>(slow[i] & 1u) << i;
  }
  return slow_lanes;
}

template <int lanes>
[[gnu::always_inline]] inline void format_all(const float* x, std::size_t n, char* out,
                                              std::size_t stride, char after) {
  constexpr auto group = static_cast<std::size_t>(lanes);
  std::size_t i = 0;
  for (; i + group <= n; i += group) {
    const unsigned slow = format_group<lanes>(x + i, out + i * stride, stride, after);
    if (slow == 0) continue;
    for (std::size_t k = 0; k < group; ++k) {
      if ((slow >> k & 1u) != 0) format_f15_5(x[i + k], out + (i + k) * stride);
    }
  }
  if (i == n) return;
  // The last values go through the same path, padded with zeros, into a place of their own.
  float rest[group] = {};
  char fields[group * 16];
  std::memcpy(rest, x + i, (n - i) * sizeof(float));
  const unsigned slow = format_group<lanes>(rest, fields, 16, after);
  for (std::size_t k = 0; i + k < n; ++k) {
    char* field = out + (i + k) * stride;
    if ((slow >> k & 1u) != 0) {
      format_f15_5(rest[k], field);
      field[15] = after;
    } else {
      std::memcpy(field, fields + 16 * k, 16);
    }
  }
}

void format_one_by_one(const float* x, std::size_t n, char* out, std::size_t stride, char after) {
  for (std::size_t i = 0; i < n; ++i) {
    format_f15_5(x[i], out + i * stride);
    out[i * stride + 15] = after;
  }
}

[[TAMRIX_TARGET_AVX512]] void format_avx512(const float* x, std::size_t n, char* out,
                                            std::size_t stride, char after) {
  format_all<8>(x, n, out, stride, after);
}

}  // namespace

bool variant_available(field_variant variant) {
  switch (variant) {
    case field_variant::one_by_one:
      return true;
    case field_variant::avx512:
      return cpu_runs(cpu_level::avx512);
  }
  return false;
}

field_variant fastest_variant() {
  return fastest_cpu_level() == cpu_level::avx512 ? field_variant::avx512
                                                  : field_variant::one_by_one;
}

std::string_view variant_name(field_variant variant) {
  switch (variant) {
    case field_variant::one_by_one:
      return "one_by_one";
    case field_variant::avx512:
      return "avx512";
  }
  return "?";
}

void format_f15_5_fields(field_variant variant, const float* x, std::size_t n, char* out,
                         std::size_t stride, char after) {
  assert(stride >= 16 && variant_available(variant));
  switch (variant) {
    case field_variant::one_by_one:
      format_one_by_one(x, n, out, stride, after);
      return;
    case field_variant::avx512:
      format_avx512(x, n, out, stride, after);
      return;
  }
}

void format_f15_5_fields(const float* x, std::size_t n, char* out, std::size_t stride, char after) {
  format_f15_5_fields(fastest_variant(), x, n, out, stride, after);
}

}  // namespace tamrix
