#include "text/fixed_format.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace tamrix {
namespace {

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint32_t sign_mask = 0x8000'0000u;
constexpr std::uint32_t magnitude_mask = 0x7FFF'FFFFu;
constexpr std::uint32_t infinity_bits = 0x7F80'0000u;
constexpr std::uint32_t fraction_mask = 0x007F'FFFFu;
constexpr std::uint32_t hidden_bit = 0x0080'0000u;

constexpr std::uint64_t pow10_u64[20] = {1u,
                                         10u,
                                         100u,
                                         1000u,
                                         10000u,
                                         100000u,
                                         1000000u,
                                         10000000u,
                                         100000000u,
                                         1000000000u,
                                         10000000000u,
                                         100000000000u,
                                         1000000000000u,
                                         10000000000000u,
                                         100000000000000u,
                                         1000000000000000u,
                                         10000000000000000u,
                                         100000000000000000u,
                                         1000000000000000000u,
                                         10000000000000000000u};

// 10^0 .. 10^38; 10^38 < 2^127 and every finite float is below 10^39.
constexpr std::array<uint128, 39> pow10_u128 = [] {
  std::array<uint128, 39> table{};
  uint128 p = 1;
  for (uint128& entry : table) {
    entry = p;
    p *= 10;
  }
  return table;
}();

// 10^0 .. 10^10 are exact floats, and positive floats order like their bit patterns, so one
// integer comparison with these tells exactly whether |x| < 10^k: no rounding of a product or
// logarithm can misplace a value next to a power of ten.
constexpr std::uint32_t pow10_bits[11] = {
    std::bit_cast<std::uint32_t>(1e0f), std::bit_cast<std::uint32_t>(1e1f),
    std::bit_cast<std::uint32_t>(1e2f), std::bit_cast<std::uint32_t>(1e3f),
    std::bit_cast<std::uint32_t>(1e4f), std::bit_cast<std::uint32_t>(1e5f),
    std::bit_cast<std::uint32_t>(1e6f), std::bit_cast<std::uint32_t>(1e7f),
    std::bit_cast<std::uint32_t>(1e8f), std::bit_cast<std::uint32_t>(1e9f),
    std::bit_cast<std::uint32_t>(1e10f)};

// Two digits per table look-up halves the number of divisions, the dominant cost of the field.
constexpr char digit_pairs[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

// Number of decimal digits of v (1 for 0).
int digit_count(std::uint64_t v) {
  // bit_width * log10(2) is the digit count or one less; one comparison settles which, so the
  // length of a field is known before anything is written into it. v | 1 has as many digits
  // as v, and one for 0.
  const std::uint64_t u = v | 1u;
  const int t = (static_cast<int>(std::bit_width(u)) * 1233) >> 12;
  return t + (u >= pow10_u64[t] ? 1 : 0);
}

// Writes the decimal digits of v (at least one) so that the last one lands on end[-1]; returns
// the position of the first one.
char* write_digits_backward(char* end, std::uint64_t v) {
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    end -= 2;
    end[0] = digit_pairs[pair];
    end[1] = digit_pairs[pair + 1];
  }
  if (v >= 10) {
    const std::size_t pair = static_cast<std::size_t>(v) * 2;
    end -= 2;
    end[0] = digit_pairs[pair];
    end[1] = digit_pairs[pair + 1];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Writes exactly `count` digits of v (leading zeros included) ending at end[-1]; v < 10^count.
void write_fixed_digits_backward(char* end, std::uint64_t v, int count) {
  for (; count >= 2; count -= 2) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    end -= 2;
    end[0] = digit_pairs[pair];
    end[1] = digit_pairs[pair + 1];
  }
  if (count == 1) *--end = static_cast<char>('0' + v);
}

void fill_asterisks(char* out, int w) { std::memset(out, '*', static_cast<std::size_t>(w)); }

// NaN and Inf are left-aligned, unlike every number.
void write_not_finite(bool negative, bool is_nan, int w, char* out) {
  const char* text = is_nan ? (negative ? "-NaN" : "NaN") : (negative ? "-Inf" : "Inf");
  const int length = negative ? 4 : 3;
  if (length > w) {
    fill_asterisks(out, w);
    return;
  }
  std::memcpy(out, text, static_cast<std::size_t>(length));
  std::memset(out + length, ' ', static_cast<std::size_t>(w - length));
}

// A finite non-negative float as m * 2^e, m < 2^24.
struct binary_value {
  std::uint64_t m;
  int e;
};

binary_value decompose(std::uint32_t magnitude_bits) {
  const std::uint32_t biased = magnitude_bits >> 23;
  const std::uint32_t fraction = magnitude_bits & fraction_mask;
  if (biased == 0) return {fraction, -149};
  return {fraction | hidden_bit, static_cast<int>(biased) - 150};
}

// m * 2^e * 10^k rounded to an integer, an exact half going up. The caller guarantees the
// result is below 2^64 (k <= 9 and, when e >= 0, m * 2^e * 10^k < 2^64).
std::uint64_t scale_and_round(binary_value v, int k) {
  // m * 10^9 < 2^54: the product and the added half below never overflow.
  const std::uint64_t scaled = v.m * pow10_u64[k];
  if (v.e >= 0) return scaled << v.e;
  const int s = -v.e;
  if (s > 60) return 0;  // scaled / 2^s < 2^-6: rounds to zero
  return (scaled + (std::uint64_t{1} << (s - 1))) >> s;
}

// The rounded magnitude: n * 10^r.
struct rounded_value {
  std::uint64_t n;  // at most 10^9
  int r;            // -d <= r
};

// floor(log10(|x|)) for 1 <= |x|.
int decimal_exponent(std::uint32_t magnitude_bits, binary_value v) {
  if (magnitude_bits < pow10_bits[10]) {
    int k = 0;
    while (k < 9 && magnitude_bits >= pow10_bits[k + 1]) ++k;
    return k;
  }
  // Above 10^10 the powers of ten are no longer floats: compare the exact integer value.
  const uint128 value = static_cast<uint128>(v.m) << v.e;
  int k = 10;
  while (k < 38 && value >= pow10_u128[static_cast<std::size_t>(k + 1)]) ++k;
  return k;
}

// Nine significant digits at most, nothing below the d-th decimal: the rounding position is
// r = max(-d, E - 8), E = floor(log10 |x|), and n = round(|x| / 10^r).
rounded_value round_magnitude(std::uint32_t magnitude_bits, int d) {
  const binary_value v = decompose(magnitude_bits);
  if (magnitude_bits < pow10_bits[9 - d]) return {scale_and_round(v, d), -d};
  const int r = decimal_exponent(magnitude_bits, v) - 8;
  if (r <= 0) return {scale_and_round(v, -r), r};
  // |x| >= 10^9: an integer (e > 0) that can exceed 64 bits. Rare, so plain 128-bit division.
  const uint128 value = static_cast<uint128>(v.m) << v.e;
  const uint128 unit = pow10_u128[static_cast<std::size_t>(r)];
  uint128 q = value / unit;
  const uint128 remainder = value % unit;
  if (remainder >= unit - remainder) ++q;
  return {static_cast<std::uint64_t>(q), r};
}

}  // namespace

void format_fixed(float x, int w, int d, char* out) {
  assert(w >= 1 && w <= max_field_width && d >= 0 && d <= max_decimals);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t magnitude_bits = bits & magnitude_mask;
  if (magnitude_bits >= infinity_bits) {
    write_not_finite((bits & sign_mask) != 0, magnitude_bits != infinity_bits, w, out);
    return;
  }
  const rounded_value v = round_magnitude(magnitude_bits, d);
  const bool minus = (bits & sign_mask) != 0 && v.n != 0;

  std::uint64_t integer_part = 0;
  std::uint64_t decimals = 0;
  int integer_zeros = 0;  // zeros after the integer digits when r > 0
  if (v.r <= 0) {
    // n * 10^(r + d) <= 10^9 * 10^9 < 2^64: the whole field as one integer of its digits.
    const std::uint64_t all_digits = v.n * pow10_u64[v.r + d];
    integer_part = all_digits / pow10_u64[d];
    decimals = all_digits % pow10_u64[d];
  } else {
    integer_part = v.n;
    integer_zeros = v.r;
  }
  const int integer_length = integer_part != 0 ? digit_count(integer_part) + integer_zeros : 0;
  const int length = (minus ? 1 : 0) + integer_length + 1 + d;
  if (length > w) {
    fill_asterisks(out, w);
    return;
  }

  char* p = out + w;
  write_fixed_digits_backward(p, decimals, d);
  p -= d;
  *--p = '.';
  if (integer_part != 0) {
    p -= integer_zeros;
    std::memset(p, '0', static_cast<std::size_t>(integer_zeros));
    p = write_digits_backward(p, integer_part);
  } else if (length < w) {
    *--p = '0';
  }
  if (minus) *--p = '-';
  std::memset(out, ' ', static_cast<std::size_t>(p - out));
}

std::string format_fixed(float x, int w, int d) {
  assert(w >= 1 && w <= max_field_width);
  std::string s(static_cast<std::size_t>(w), ' ');
  format_fixed(x, w, d, s.data());
  return s;
}

void format_f15_5(float x, char* out) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t magnitude_bits = bits & magnitude_mask;
  bool minus = (bits & sign_mask) != 0;
  if (magnitude_bits >= infinity_bits) {
    write_not_finite(minus, magnitude_bits != infinity_bits, 15, out);
    return;
  }
  // "-100000000.00000" and "1000000000.00000" are 16 characters. Nothing below these bounds
  // rounds up to them: from 2^23 on every float is an integer, shown exactly.
  if (magnitude_bits >= pow10_bits[9] || (minus && magnitude_bits >= pow10_bits[8])) {
    fill_asterisks(out, 15);
    return;
  }
  const binary_value v = decompose(magnitude_bits);
  std::uint64_t all_digits = 0;  // |x| rounded, times 10^5
  if (magnitude_bits < pow10_bits[4]) {
    all_digits = scale_and_round(v, 5);
  } else {
    // 10^4 <= |x| < 10^9: nine significant digits, k = 8 - E of them decimals.
    const int k = 4 - (magnitude_bits >= pow10_bits[5]) - (magnitude_bits >= pow10_bits[6]) -
                  (magnitude_bits >= pow10_bits[7]) - (magnitude_bits >= pow10_bits[8]);
    all_digits = scale_and_round(v, k) * pow10_u64[5 - k];
  }
  if (all_digits == 0) minus = false;

  // A constant-size copy of blanks first is cheaper than a blank run of variable length after.
  std::memcpy(out, "               ", 15);
  // Both halves fit 32 bits, whose divisions by constants are the cheapest.
  auto integer_part = static_cast<std::uint32_t>(all_digits / 100000);
  const auto decimals = static_cast<std::uint32_t>(all_digits % 100000);
  const std::uint32_t high_pair = decimals / 1000;
  const std::uint32_t low_three = decimals % 1000;
  std::memcpy(out + 10, digit_pairs + high_pair * 2, 2);
  std::memcpy(out + 12, digit_pairs + (low_three / 10) * 2, 2);
  out[14] = static_cast<char>('0' + low_three % 10);
  out[9] = '.';
  char* p = out + 9;
  if (integer_part == 0) *--p = '0';  // at most "-0.00000": always room for the leading zero
  while (integer_part >= 100) {
    p -= 2;
    std::memcpy(p, digit_pairs + (integer_part % 100) * 2, 2);
    integer_part /= 100;
  }
  if (integer_part >= 10) {
    p -= 2;
    std::memcpy(p, digit_pairs + integer_part * 2, 2);
  } else if (integer_part > 0) {
    *--p = static_cast<char>('0' + integer_part);
  }
  if (minus) *--p = '-';
}

void format_integer(std::int32_t v, int w, char* out) {
  assert(w >= 1 && w <= max_field_width);
  // Negating in unsigned arithmetic keeps INT32_MIN representable.
  const std::uint32_t magnitude =
      v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  const int length = digit_count(magnitude) + (v < 0 ? 1 : 0);
  if (length > w) {
    fill_asterisks(out, w);
    return;
  }
  char* p = write_digits_backward(out + w, magnitude);
  if (v < 0) *--p = '-';
  std::memset(out, ' ', static_cast<std::size_t>(p - out));
}

std::string format_integer(std::int32_t v, int w) {
  assert(w >= 1 && w <= max_field_width);
  std::string s(static_cast<std::size_t>(w), ' ');
  format_integer(v, w, s.data());
  return s;
}

}  // namespace tamrix
