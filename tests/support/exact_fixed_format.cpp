#include "support/exact_fixed_format.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrix::testing {
namespace {

// A non-negative integer as decimal digits, least significant first.
using decimal_digits = std::vector<std::uint8_t>;

decimal_digits to_digits(std::uint64_t v) {
  decimal_digits n;
  for (; v != 0; v /= 10) n.push_back(static_cast<std::uint8_t>(v % 10));
  return n;
}

// n *= factor; factor <= 2^32 keeps every intermediate inside 64 bits.
void multiply(decimal_digits& n, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (std::uint8_t& digit : n) {
    const std::uint64_t t = digit * factor + carry;
    digit = static_cast<std::uint8_t>(t % 10);
    carry = t / 10;
  }
  for (; carry != 0; carry /= 10) n.push_back(static_cast<std::uint8_t>(carry % 10));
}

// n *= base^count, in chunks of base^chunk.
void multiply_by_power(decimal_digits& n, std::uint64_t base, int count, int chunk) {
  std::uint64_t chunk_factor = 1;
  for (int i = 0; i < chunk; ++i) chunk_factor *= base;
  for (; count >= chunk; count -= chunk) multiply(n, chunk_factor);
  std::uint64_t rest = 1;
  for (int i = 0; i < count; ++i) rest *= base;
  multiply(n, rest);
}

// The exact decimal value of a finite non-negative float: all integer digits (no leading zero,
// empty below 1) and all fraction digits (as many as the binary fraction needs).
struct decimal_expansion {
  std::string integer;
  std::string fraction;
};

decimal_expansion expand(float magnitude) {
  int exponent = 0;
  const double f = std::frexp(static_cast<double>(magnitude), &exponent);
  // A float has at most 24 significant bits, so f * 2^24 is an integer: magnitude = m * 2^e.
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 24));
  const int e = exponent - 24;

  decimal_digits n = to_digits(m);
  int fraction_length = 0;
  if (e >= 0) {
    multiply_by_power(n, 2, e, 30);
  } else {
    // m * 2^e = m * 5^-e / 10^-e.
    multiply_by_power(n, 5, -e, 13);
    fraction_length = -e;
  }
  std::string all;
  for (auto it = n.rbegin(); it != n.rend(); ++it) all.push_back(static_cast<char>('0' + *it));
  const auto fraction_size = static_cast<std::size_t>(fraction_length);
  if (all.size() < fraction_size) all.insert(0, fraction_size - all.size(), '0');

  decimal_expansion out;
  out.integer = all.substr(0, all.size() - fraction_size);
  out.fraction = all.substr(all.size() - fraction_size);
  out.integer.erase(0, std::min(out.integer.find_first_not_of('0'), out.integer.size()));
  return out;
}

// Adds one unit in the last place of a digit string; an empty string counts as zero.
void increment(std::string& s) {
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  s.insert(0, 1, '1');
}

std::string fit(const std::string& text, int w, bool left_aligned) {
  const auto width = static_cast<std::size_t>(w);
  if (text.size() > width) return std::string(width, '*');
  const std::string blanks(width - text.size(), ' ');
  return left_aligned ? text + blanks : blanks + text;
}

}  // namespace

std::string exact_fixed_format(float x, int w, int d) {
  const bool negative = std::signbit(x);
  if (std::isnan(x) || std::isinf(x)) {
    return fit(std::string(negative ? "-" : "") + (std::isnan(x) ? "NaN" : "Inf"), w, true);
  }

  const decimal_expansion exact = expand(std::fabs(x));
  const int integer_length = static_cast<int>(exact.integer.size());
  std::string all = exact.integer + exact.fraction;
  const auto decimals = static_cast<std::size_t>(d);
  if (exact.fraction.size() < decimals) all.append(decimals - exact.fraction.size(), '0');

  // Digit i of `all` stands for 10^(integer_length - 1 - i). Keep the positions down to r.
  std::string kept;
  int r = -d;
  const std::size_t first_nonzero = all.find_first_not_of('0');
  if (first_nonzero == std::string::npos) {
    kept = "0";
  } else {
    const int leading_exponent = integer_length - 1 - static_cast<int>(first_nonzero);
    r = std::max(-d, leading_exponent - 8);
    const auto cut = static_cast<std::size_t>(integer_length - r);
    kept = all.substr(0, cut);
    // The dropped part is at least one half exactly when its first digit is 5 or more.
    if (cut < all.size() && all[cut] >= '5') increment(kept);
  }
  const bool rounds_to_zero = kept.find_first_not_of('0') == std::string::npos;

  std::string integer_digits;
  std::string fraction_digits;
  if (r >= 0) {
    integer_digits = kept + std::string(static_cast<std::size_t>(r), '0');
    fraction_digits = std::string(decimals, '0');
  } else {
    const auto kept_decimals = static_cast<std::size_t>(-r);
    if (kept.size() < kept_decimals) kept.insert(0, kept_decimals - kept.size(), '0');
    integer_digits = kept.substr(0, kept.size() - kept_decimals);
    fraction_digits =
        kept.substr(kept.size() - kept_decimals) + std::string(decimals - kept_decimals, '0');
  }
  integer_digits.erase(0, std::min(integer_digits.find_first_not_of('0'), integer_digits.size()));

  std::string text = negative && !rounds_to_zero ? "-" : "";
  if (integer_digits.empty() && static_cast<int>(text.size()) + 1 + d < w) integer_digits = "0";
  text += integer_digits + "." + fraction_digits;
  return fit(text, w, false);
}

}  // namespace tamrix::testing
