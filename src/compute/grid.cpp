/*
 * Turns a 2theta range and step into a point count, and fills arrays with the 2theta of
 * consecutive points. The count and the check that it fits 32 bits both start from grid_quotient,
 * so they judge the same number. The fill is one loop body inlined into a function per instruction
 * level, with a switch choosing among them.
 */
#include "compute/grid.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace tamrix {

namespace {

// 2^31, exactly representable in double.
constexpr double int32_bound = 2147483648.0;

// Compiled once per level: the iterations do not depend on one another, so the compiler
// computes as many points at once as the level's vectors hold, with the same IEEE operations.
[[gnu::always_inline]] inline void tth_loop(float tth_min, float step, std::int32_t first,
                                            float* out, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    out[k] = calcul_tth_point(tth_min, step, first + static_cast<std::int32_t>(k));
  }
}

void tth_baseline(float tth_min, float step, std::int32_t first, float* out, std::size_t n) {
  tth_loop(tth_min, step, first, out, n);
}

// The target applies to the loop only because its body is inlined here.
[[TAMRIX_TARGET_AVX2]] void tth_avx2(float tth_min, float step, std::int32_t first, float* out,
                                     std::size_t n) {
  tth_loop(tth_min, step, first, out, n);
}

[[TAMRIX_TARGET_AVX512]] void tth_avx512(float tth_min, float step, std::int32_t first, float* out,
                                         std::size_t n) {
  tth_loop(tth_min, step, first, out, n);
}

}  // namespace

void tth_points(cpu_level level, float tth_min, float step, std::int32_t first, float* out,
                std::size_t n) {
  assert(cpu_runs(level));
  // The last index is formed in 64 bits so that the check itself cannot overflow; n == 0 comes
  // first because n - 1 would wrap.
  assert(n == 0 || static_cast<std::int64_t>(first) + static_cast<std::int64_t>(n - 1) <=
                       std::numeric_limits<std::int32_t>::max());
  switch (level) {
    case cpu_level::baseline:
      tth_baseline(tth_min, step, first, out, n);
      return;
    case cpu_level::avx2:
      tth_avx2(tth_min, step, first, out, n);
      return;
    case cpu_level::avx512:
      tth_avx512(tth_min, step, first, out, n);
      return;
  }
}

void tth_points(float tth_min, float step, std::int32_t first, float* out, std::size_t n) {
  tth_points(fastest_cpu_level(), tth_min, step, first, out, n);
}

double grid_quotient(float tth_min, float tth_max, float step) {
  const double range = static_cast<double>(tth_max) - static_cast<double>(tth_min);
  // The 1 counts the starting point: 0 to 10 by 0.5 is 20 steps, hence 21 points.
  return range / static_cast<double>(step) + 1.0;
}

bool npts_fits(float tth_min, float tth_max, float step) {
  const double q = grid_quotient(tth_min, tth_max, step);
  // Only the upper side is tested; a quotient below -2^31 passes and calcul_npts saturates it.
  return !std::isfinite(q) || std::trunc(q) < int32_bound;
}

std::int32_t calcul_npts(float tth_min, float tth_max, float step) {
  const double q = std::trunc(grid_quotient(tth_min, tth_max, step));
  // These tests must precede the cast, which is undefined for NaN, infinities and values outside
  // int32. -2^31 itself fits, so the lower test is strict.
  if (!std::isfinite(q)) return 0;
  if (q >= int32_bound) return std::numeric_limits<std::int32_t>::max();
  if (q < -int32_bound) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(q);
}

}  // namespace tamrix
