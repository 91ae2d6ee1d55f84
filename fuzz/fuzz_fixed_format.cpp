// Fuzzes the fixed-width number fields against their slow exact references.
//
// Input layout: bytes 0-3 the float's bits (little-endian), byte 4 the width w = 1 + b % 64,
// byte 5 the decimals d = b % 10. The same four bytes as an int32 and the same width check
// format_integer against snprintf.
//
// Each field is written into a heap buffer of exactly w characters, so a write past the field
// is caught by the address sanitizer. Any difference from the reference is a finding, and so
// is format_f15_5 differing from format_fixed(x, 15, 5).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "support/exact_fixed_format.h"
#include "text/fixed_format.h"

namespace {

[[noreturn]] void finding(const char* what, std::uint32_t bits, int w, int d, std::string_view got,
                          std::string_view expected) {
  std::fprintf(stderr,
               "fuzz_fixed_format: %s\n  bits 0x%08x w %d d %d\n  got      [%.*s]\n"
               "  expected [%.*s]\n",
               what, bits, w, d, static_cast<int>(got.size()), got.data(),
               static_cast<int>(expected.size()), expected.data());
  std::abort();
}

// The field as written into a buffer of exactly `w` characters.
template <typename Writer>
std::string written(int w, Writer write) {
  const auto width = static_cast<std::size_t>(w);
  const std::unique_ptr<char[]> field(new char[width]);
  std::memset(field.get(), '\x7f', width);  // a character no field holds
  write(field.get());
  return std::string(field.get(), width);
}

// I(w) from the C library: right-aligned, w asterisks when the number needs more room.
std::string reference_integer(std::int32_t v, int w) {
  char buffer[80];
  const int length = std::snprintf(buffer, sizeof buffer, "%*d", w, v);
  if (length > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::uint32_t bits = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                             std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
  float x = 0.0f;
  std::memcpy(&x, &bits, sizeof x);
  const int w = 1 + data[4] % tamrix::max_field_width;
  const int d = data[5] % (tamrix::max_decimals + 1);

  const std::string expected = tamrix::testing::exact_fixed_format(x, w, d);
  if (expected.size() != static_cast<std::size_t>(w)) {
    finding("the reference field is not w characters", bits, w, d, expected, expected);
  }
  const std::string got = written(w, [&](char* out) { tamrix::format_fixed(x, w, d, out); });
  if (got != expected)
    finding("format_fixed differs from the exact field", bits, w, d, got, expected);
  const std::string as_string = tamrix::format_fixed(x, w, d);
  if (as_string != got) finding("the string overload differs", bits, w, d, as_string, got);

  const std::string f15 = written(15, [&](char* out) { tamrix::format_f15_5(x, out); });
  const std::string general = written(15, [&](char* out) { tamrix::format_fixed(x, 15, 5, out); });
  if (f15 != general)
    finding("format_f15_5 differs from format_fixed(x, 15, 5)", bits, 15, 5, f15, general);
  const std::string exact15 = tamrix::testing::exact_fixed_format(x, 15, 5);
  if (f15 != exact15)
    finding("format_f15_5 differs from the exact field", bits, 15, 5, f15, exact15);

  const auto v = static_cast<std::int32_t>(bits);
  const std::string integer = written(w, [&](char* out) { tamrix::format_integer(v, w, out); });
  const std::string expected_integer = reference_integer(v, w);
  if (integer != expected_integer) {
    finding("format_integer differs from snprintf", bits, w, 0, integer, expected_integer);
  }
  if (tamrix::format_integer(v, w) != integer) {
    finding("the integer string overload differs", bits, w, 0, tamrix::format_integer(v, w),
            integer);
  }
  return 0;
}
