#pragma once
// The 2theta grid: how many points a range holds and where each point lies.

#include <cstddef>
#include <cstdint>

#include "base/cpu_level.h"

namespace tamrix {

// (double)tth_max - (double)tth_min, divided by (double)step, plus 1, all in double: the
// quotient that calcul_npts truncates. It must be formed in double: a 32-bit step is slightly
// off its decimal value, and 32-bit arithmetic would round 10 / 0.1f to exactly 100.
[[nodiscard]] double grid_quotient(float tth_min, float tth_max, float step);

// False when the truncated quotient is finite and 2^31 or more: such a count does not fit a
// 32-bit npts and the caller refuses the settings. A quotient that is not finite (zero step)
// fits, as npts 0.
[[nodiscard]] bool npts_fits(float tth_min, float tth_max, float step);

// The number of grid points: grid_quotient truncated toward zero (not rounded), 0 when the
// quotient is not finite. A negative quotient gives a negative count (no pass of the grid
// loop). Counts that do not fit 32 bits saturate at the int32 limits; callers check
// npts_fits first.
[[nodiscard]] std::int32_t calcul_npts(float tth_min, float tth_max, float step);

// 2theta of grid point i (1-based): (float)((double)tth_min + (double)(i - 1) * (double)step).
// Each point is computed from its index, so rounding cannot drift along the grid.
// Inline, so that the grid's loops over points keep it in registers and vectorise it.
[[nodiscard]] inline float calcul_tth_point(float tth_min, float step, std::int32_t i) {
  // (i - 1) in double: exact, and no overflow for any int32 index.
  const double offset = (static_cast<double>(i) - 1.0) * static_cast<double>(step);
  return static_cast<float>(static_cast<double>(tth_min) + offset);
}

// calcul_tth_point for the n points first, first + 1, ... into out[0 .. n - 1], the same bits,
// many points at once with the fastest vector instructions the processor has. Contract: the
// indices do not pass the int32 limit.
void tth_points(float tth_min, float step, std::int32_t first, float* out, std::size_t n);
// The same with the instructions of `level`, for the tests. Contract: the processor runs it.
void tth_points(cpu_level level, float tth_min, float step, std::int32_t first, float* out,
                std::size_t n);

}  // namespace tamrix
