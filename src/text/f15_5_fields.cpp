#include "text/f15_5_fields.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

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
constexpr std::uint16_t by_10 = 6554u;            // then >> 16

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
static_assert(divides_exactly(by_10, 16, 10, 100));
// The products fit where they are made: the 64-bit products of 32-bit lanes, a signed 32-bit
// sum of 16-bit products (the multiplier of hi below 2^15), and a 32-bit product whose high
// 16 bits are kept.
static_assert(by_100000 < (1ull << 32) && by_10000 < (1ull << 32));
static_assert(by_100 < (1u << 15) && by_100 * 9999u < (1ull << 31) && by_10 * 99u < (1ull << 32));

// For a pair p < 100, p * by_10 holds the tens in its high 16 bits, and the fraction left in its
// low 16 bits, times 10, holds the units in its high 16 bits.
constexpr bool units_from_fraction() {
  for (std::uint32_t p = 0; p < 100; ++p) {
    const std::uint32_t product = p * by_10;
    if (product >> 16 != p / 10 || ((product & 0xFFFFu) * 10u) >> 16 != p % 10) return false;
  }
  return true;
}
static_assert(units_from_fraction());

// GCC 12's AVX-512 headers start some intrinsics from a deliberately undefined vector, which
// its own flow analysis then reports as possibly uninitialised.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The lanes of x[0] .. x[7] whose value is 10^4 or more in magnitude, or not finite, from the
// values widened to doubles (|x|). NaN is unordered: "not less than" holds for it too.
[[TAMRIX_TARGET_AVX512, gnu::always_inline]] inline __mmask8 slow_lanes(__m512d magnitude) {
  return _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(1.0e4), _CMP_NLT_UQ);
}

[[TAMRIX_TARGET_AVX512, gnu::always_inline]] inline __m512d magnitude_of(__m256 values) {
  return _mm512_abs_pd(_mm512_cvtps_pd(values));
}

// The fields of x[0] .. x[7], side by side in eight 64-bit lanes. A value below 10^4 in
// magnitude widens to a double exactly, and so does its product by 10^5: with |x| = m 2^-s
// (m < 2^24), the product is m 3125 2^(5-s), below 2^(41-s) and 2^30, its lowest bit at least
// 2^(5-s). Its field is that product rounded, an exact half going up: the integer part of the
// product plus 1/2, which is exact too while s <= 57 (its bits then span at most 53 places,
// from below 2^max(41-s,0) down to 2^min(5-s,-1)); from s = 58 on the product is below 2^-16,
// and the sum, however rounded, is below 1, as its integer part must be. That is n < 10^9,
// shown as hi (the integer part, < 10^4) and five decimals, the first one d1 and then r
// (< 10^4). Returns a mask of the lanes whose value is 10^4 or more in magnitude, or not
// finite: their field is left for format_f15_5.
[[TAMRIX_TARGET_AVX512, gnu::always_inline]] inline unsigned format_eight(const float* x, char* out,
                                                                          std::size_t stride,
                                                                          __m512i tail) {
  const __m256 values = _mm256_loadu_ps(x);
  const __m512d magnitude = magnitude_of(values);
  const __mmask8 slow = slow_lanes(magnitude);
  const __m512d scaled =
      _mm512_maskz_mul_pd(static_cast<__mmask8>(~slow), magnitude, _mm512_set1_pd(1.0e5));
  const __m512i n = _mm512_cvttpd_epu64(_mm512_add_pd(scaled, _mm512_set1_pd(0.5)));
  const auto negative = static_cast<__mmask8>(_mm256_movemask_ps(values));
  const __mmask8 minus = _mm512_mask_cmpneq_epu64_mask(negative, n, _mm512_setzero_si512());

  // The products of 32-bit halves, each below 2^32, are exact in 64 bits.
  const __m512i hi = _mm512_srli_epi64(
      _mm512_mul_epu32(n, _mm512_set1_epi64(static_cast<long long>(by_100000))), 47);
  const __m512i lo = _mm512_sub_epi64(n, _mm512_mul_epu32(hi, _mm512_set1_epi64(100000)));
  const __m512i d1 = _mm512_srli_epi64(
      _mm512_mul_epu32(lo, _mm512_set1_epi64(static_cast<long long>(by_10000))), 30);
  const __m512i r = _mm512_sub_epi64(lo, _mm512_mul_epu32(d1, _mm512_set1_epi64(10000)));

  // Four decimal digits in each 32-bit half (hi, then r) as bytes, the first digit in the
  // lowest byte (the first in memory): hundreds and the rest in 16-bit quarters, then tens and
  // units in bytes. Each 32-bit half is below 2^15, so its 16-bit products are exact.
  const __m512i halves = _mm512_or_si512(hi, _mm512_slli_epi64(r, 32));
  const __m512i hundreds =
      _mm512_srli_epi32(_mm512_madd_epi16(halves, _mm512_set1_epi32(by_100)), 20);
  const __m512i pairs = _mm512_or_si512(
      hundreds,
      _mm512_slli_epi32(
          _mm512_sub_epi32(halves, _mm512_madd_epi16(hundreds, _mm512_set1_epi32(100))), 16));
  // pairs * (2^16 / 10), a little more: the high half is the tens; the low half, the fraction
  // left, times 10, has the units in its high half.
  const __m512i by_10_pairs = _mm512_set1_epi16(static_cast<short>(by_10));
  const __m512i tens = _mm512_mulhi_epu16(pairs, by_10_pairs);
  const __m512i units =
      _mm512_mulhi_epu16(_mm512_mullo_epi16(pairs, by_10_pairs), _mm512_set1_epi16(10));
  const __m512i digits = _mm512_add_epi64(_mm512_or_si512(tens, _mm512_slli_epi16(units, 8)),
                                          _mm512_set1_epi64(0x3030'3030'3030'3030));

  // Field positions 4 .. 8: a blank, then the integer digits; the leading zeros of the integer
  // part (all but its last digit when it is 0) and the place before them become blanks, and
  // the place just before the first digit shown takes the sign. With z leading zeros, `keep`
  // is 56 - 8 z: the low z + 1 bytes of all ones shifted right by it are the blanked places,
  // and the sign's 0x0D (a blank plus 0x0D is '-') shifted right by it from the top byte is in
  // the last of them.
  const __m512i eight = _mm512_set1_epi64(8);
  __m512i keep = _mm512_set1_epi64(56);
  keep = _mm512_mask_sub_epi64(keep, _mm512_cmplt_epu64_mask(hi, _mm512_set1_epi64(1000)), keep,
                               eight);
  keep =
      _mm512_mask_sub_epi64(keep, _mm512_cmplt_epu64_mask(hi, _mm512_set1_epi64(100)), keep, eight);
  keep =
      _mm512_mask_sub_epi64(keep, _mm512_cmplt_epu64_mask(hi, _mm512_set1_epi64(10)), keep, eight);
  const __m512i blanked = _mm512_srlv_epi64(_mm512_set1_epi64(-1), keep);
  // A blank, then the integer digits, with the blanked places blank.
  __m512i head = _mm512_ternarylogic_epi64(blanked, _mm512_slli_epi64(digits, 8),
                                           _mm512_set1_epi64(0x20'2020'2020),
                                           0xAC);  // blanked ? blanks : digits
  head = _mm512_mask_add_epi64(
      head, minus, head,
      _mm512_srlv_epi64(_mm512_set1_epi64(static_cast<long long>(std::uint64_t{0x0D} << 56)),
                        keep));
  const __m512i first_half =
      _mm512_or_si512(_mm512_set1_epi64(0x2020'2020), _mm512_slli_epi64(head, 32));
  // The integer's last digit (never blank), the point, d1 and the four decimals r, then
  // `after`: the digits' bytes 3 and 4 .. 7 moved to places 0 and 3 .. 6 of each lane, and
  // `tail` (the point, after, and the '0' that d1 is added to).
  const __m512i moved = _mm512_shuffle_epi8(
      digits, _mm512_set4_epi32(static_cast<int>(0x800F'0E0D), static_cast<int>(0x0C80'800B),
                                static_cast<int>(0x8007'0605), static_cast<int>(0x0480'8003)));
  const __m512i second_half =
      _mm512_ternarylogic_epi64(moved, tail, _mm512_slli_epi64(d1, 16), 0xFE);  // a | b | c

  // Each field's two halves side by side in a 128-bit lane: fields 0, 2, 4, 6 and 1, 3, 5, 7.
  const __m512i even = _mm512_unpacklo_epi64(first_half, second_half);
  const __m512i odd = _mm512_unpackhi_epi64(first_half, second_half);
  const auto store = [&](int field, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(field) * stride),
                     bytes);
  };
  store(0, _mm512_castsi512_si128(even));
  store(1, _mm512_castsi512_si128(odd));
  store(2, _mm512_extracti64x2_epi64(even, 1));
  store(3, _mm512_extracti64x2_epi64(odd, 1));
  store(4, _mm512_extracti64x2_epi64(even, 2));
  store(5, _mm512_extracti64x2_epi64(odd, 2));
  store(6, _mm512_extracti64x2_epi64(even, 3));
  store(7, _mm512_extracti64x2_epi64(odd, 3));
  return slow;
}

// The fields of the values x[k] whose bit k is set in `slow`, at out + k * stride.
void put_slow_fields(const float* x, unsigned slow, char* out, std::size_t stride) {
  for (; slow != 0; slow &= slow - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(slow));
    format_f15_5(x[k], out + k * stride);
  }
}

[[TAMRIX_TARGET_AVX512]] void format_avx512(const float* x, std::size_t n, char* out,
                                            std::size_t stride, char after) {
  // The byte after each field, in the last place of every lane's second half.
  const __m512i after_byte = _mm512_set1_epi64(
      static_cast<long long>(static_cast<std::uint64_t>(static_cast<unsigned char>(after)) << 56));
  const __m512i point_and_zero =
      _mm512_set1_epi64((std::uint64_t{'0'} << 16) | (std::uint64_t{'.'} << 8));
  const __m512i tail = _mm512_or_si512(after_byte, point_and_zero);
  // No call in the loop: a call would take the vector registers, and the constants would be
  // made again in every pass, each with a broadcast on the port that the loop's shuffles and
  // comparisons already keep busy. The values the lanes leave (10^4 or more in magnitude, or
  // not finite: rare in a run) get their fields from format_f15_5 afterwards, over the ones
  // their lanes wrote.
  std::size_t i = 0;
  unsigned any_slow = 0;
  for (; i + 8 <= n; i += 8) any_slow |= format_eight(x + i, out + i * stride, stride, tail);
  for (std::size_t group = 0; any_slow != 0 && group < i; group += 8) {
    const unsigned slow = slow_lanes(magnitude_of(_mm256_loadu_ps(x + group)));
    if (slow != 0) put_slow_fields(x + group, slow, out + group * stride, stride);
  }
  if (i == n) return;
  // The last values go through the same path, padded with zeros, into a place of their own.
  float rest[8] = {};
  char fields[8 * 16];
  std::memcpy(rest, x + i, (n - i) * sizeof(float));
  const unsigned slow = format_eight(rest, fields, 16, tail);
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

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void format_one_by_one(const float* x, std::size_t n, char* out, std::size_t stride, char after) {
  for (std::size_t i = 0; i < n; ++i) {
    format_f15_5(x[i], out + i * stride);
    out[i * stride + 15] = after;
  }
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
