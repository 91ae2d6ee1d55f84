#include "base/cpu_level.h"

#include <cpuid.h>

#include <cstdint>

namespace tamrix {

namespace {

struct cpu_features {
  bool avx2 = false;    // with FMA and BMI2
  bool avx512 = false;  // F, DQ, BW and VL
};

// The register state the system saves for each thread (XCR0): vector registers it does not
// save cannot be used, whatever the processor has.
std::uint64_t saved_register_state() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32) | low;
}

// From two cpuid leaves and XCR0, the same checks as the compiler's __builtin_cpu_supports,
// whose library asks a dozen leaves more at every start: in a virtual machine each is a trip
// to the hypervisor, which cost a short run about 0.1 ms.
cpu_features detect_features() {
  cpu_features found;
  if (__get_cpuid_max(0, nullptr) < 7) return found;
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  __cpuid(1, a, b, c, d);
  const bool avx_usable = (c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0 && (c & bit_FMA) != 0;
  if (!avx_usable) return found;
  const std::uint64_t xcr0 = saved_register_state();
  constexpr std::uint64_t sse_and_avx_state = 0x6;
  constexpr std::uint64_t avx512_state = 0xE0;  // opmask, upper halves of zmm0-15, zmm16-31
  if ((xcr0 & sse_and_avx_state) != sse_and_avx_state) return found;
  __cpuid_count(7, 0, a, b, c, d);
  found.avx2 = (b & bit_AVX2) != 0 && (b & bit_BMI2) != 0;
  found.avx512 = found.avx2 && (xcr0 & avx512_state) == avx512_state && (b & bit_AVX512F) != 0 &&
                 (b & bit_AVX512DQ) != 0 && (b & bit_AVX512BW) != 0 && (b & bit_AVX512VL) != 0;
  return found;
}

const cpu_features& features() {
  static const cpu_features found = detect_features();
  return found;
}

cpu_level detect_fastest() {
  if (cpu_runs(cpu_level::avx512)) return cpu_level::avx512;
  if (cpu_runs(cpu_level::avx2)) return cpu_level::avx2;
  return cpu_level::baseline;
}

}  // namespace

bool cpu_runs(cpu_level level) {
  switch (level) {
    case cpu_level::baseline:
      return true;
    case cpu_level::avx2:
      return features().avx2;
    case cpu_level::avx512:
      return features().avx512;
  }
  return false;
}

cpu_level fastest_cpu_level() {
  static const cpu_level fastest = detect_fastest();
  return fastest;
}

std::string_view cpu_level_name(cpu_level level) {
  switch (level) {
    case cpu_level::baseline:
      return "baseline";
    case cpu_level::avx2:
      return "avx2";
    case cpu_level::avx512:
      return "avx512";
  }
  return "?";
}

}  // namespace tamrix
