#pragma once
// Vector instructions chosen when the program runs. The hot loops are compiled once for each
// level below and the fastest one the processor runs is called, so that one binary runs on any
// x86-64 processor; every level gives the same results (the tests run each of them).

#include <string_view>

// The target attribute of code compiled for each level above the baseline, naming the same
// instruction sets that cpu_runs() checks: [[TAMRIX_TARGET_AVX2]] void f();
#define TAMRIX_TARGET_AVX2 gnu::target("avx2,fma,bmi2")
#define TAMRIX_TARGET_AVX512 gnu::target("avx2,fma,bmi2,avx512f,avx512dq,avx512bw,avx512vl")

namespace tamrix {

enum class cpu_level {
  baseline,  // x86-64: SSE2
  avx2,      // AVX2 and its companions (x86-64-v3)
  avx512,    // AVX-512 F, DQ, BW and VL (x86-64-v4)
};

// Whether this processor runs code compiled for `level`.
[[nodiscard]] bool cpu_runs(cpu_level level);
// The highest level this processor runs, found once.
[[nodiscard]] cpu_level fastest_cpu_level();
[[nodiscard]] std::string_view cpu_level_name(cpu_level level);

}  // namespace tamrix
