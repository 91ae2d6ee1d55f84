#include "base/cpu_level.h"

namespace tamrix {

namespace {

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
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
             __builtin_cpu_supports("bmi2");
    case cpu_level::avx512:
      return cpu_runs(cpu_level::avx2) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl");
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
