#pragma once
// Numbers as the tests compare them: floats bit for bit, so that a wrong last bit or a lost
// sign of zero shows, and reference decimals from the C library.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tamrix::testing {

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// `v` with `decimals` decimals, as printf's "%.*f" writes it.
inline std::string fixed(double v, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace tamrix::testing
