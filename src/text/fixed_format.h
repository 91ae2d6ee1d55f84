#pragma once
// Fixed-width number fields of the output records.
//
// F(w.d): a 32-bit real in fixed-point form, right-aligned in w characters with d decimals,
// from the exact binary value of the float: at most nine significant digits and nothing below
// the d-th decimal are kept, the last kept digit rounded half away from zero, every position
// below the ninth significant digit shown as "0". A value that rounds to zero has no sign; a
// magnitude below 1 gets a leading "0" when the field has room for it; NaN and Inf ("-NaN",
// "-Inf" when the sign bit is set) are left-aligned; a text wider than the field gives w
// asterisks.
//
// I(w): a 32-bit integer right-aligned in w characters, w asterisks when it needs more.

#include <cstdint>
#include <string>

namespace tamrix {

inline constexpr int max_field_width = 64;
inline constexpr int max_decimals = 9;

// Writes exactly w characters to out. Contract: 1 <= w <= max_field_width, 0 <= d <= max_decimals.
void format_fixed(float x, int w, int d, char* out);
[[nodiscard]] std::string format_fixed(float x, int w, int d);

// F(15.5), the field of every data line: the same characters as format_fixed(x, 15, 5, out).
void format_f15_5(float x, char* out);

// Writes exactly w characters to out. Contract: 1 <= w <= max_field_width.
void format_integer(std::int32_t v, int w, char* out);
[[nodiscard]] std::string format_integer(std::int32_t v, int w);

}  // namespace tamrix
