#include "base/cpu_level.h"

#include <gtest/gtest.h>

namespace tamrix {
namespace {

// The program reads the processor's features itself; the compiler's own checks (which also ask
// whether the system saves the wider registers) are the reference.
TEST(cpu_runs, agrees_with_the_compilers_checks) {
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                    __builtin_cpu_supports("bmi2");
  const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") &&
                      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl");
  EXPECT_TRUE(cpu_runs(cpu_level::baseline));
  EXPECT_EQ(cpu_runs(cpu_level::avx2), avx2);
  EXPECT_EQ(cpu_runs(cpu_level::avx512), avx512);
  const cpu_level fastest =
      avx512 ? cpu_level::avx512 : (avx2 ? cpu_level::avx2 : cpu_level::baseline);
  EXPECT_EQ(fastest_cpu_level(), fastest);
}

}  // namespace
}  // namespace tamrix
