#pragma once
// Many F(15.5) fields at once: the same characters as format_f15_5 for each value. The data
// lines of a run are almost all of values below 10^4 in magnitude, whose field is nine digits
// (four before the point, five after); where the processor has AVX-512, those are computed for
// eight values side by side, and every other value (10^4 and above, NaN, Inf) by
// format_f15_5; elsewhere every field is format_f15_5's.
//
// Whether AVX-512 is used is decided when the program runs, so that one binary runs on any
// x86-64 processor. Every variant gives the same bytes; format_f15_5 is the reference.

#include <cstddef>
#include <string_view>

namespace tamrix {

// The ways of formatting many fields, from the reference on.
enum class field_variant {
  one_by_one,  // format_f15_5 for each value: the reference
  avx512,      // eight values at a time
};

// Whether this processor can run the variant.
[[nodiscard]] bool variant_available(field_variant variant);
// The fastest variant this processor runs, chosen once.
[[nodiscard]] field_variant fastest_variant();
[[nodiscard]] std::string_view variant_name(field_variant variant);

// For i < n: the field of x[i] at out + i * stride (15 characters), followed by the byte
// `after` (out + i * stride + 15). Contract: stride >= 16; the fields do not overlap x.
void format_f15_5_fields(const float* x, std::size_t n, char* out, std::size_t stride, char after);

// The same with a given variant, for the tests and the benchmarks. Contract: the processor
// runs it (variant_available).
void format_f15_5_fields(field_variant variant, const float* x, std::size_t n, char* out,
                         std::size_t stride, char after);

}  // namespace tamrix
