#include "compute/grid.h"

#include <cmath>
#include <limits>

namespace tamrix {

namespace {

// 2^31, exactly representable in double.
constexpr double int32_bound = 2147483648.0;

}  // namespace

double grid_quotient(float tth_min, float tth_max, float step) {
  const double range = static_cast<double>(tth_max) - static_cast<double>(tth_min);
  return range / static_cast<double>(step) + 1.0;
}

bool npts_fits(float tth_min, float tth_max, float step) {
  const double q = grid_quotient(tth_min, tth_max, step);
  return !std::isfinite(q) || std::trunc(q) < int32_bound;
}

std::int32_t calcul_npts(float tth_min, float tth_max, float step) {
  const double q = std::trunc(grid_quotient(tth_min, tth_max, step));
  if (!std::isfinite(q)) return 0;
  if (q >= int32_bound) return std::numeric_limits<std::int32_t>::max();
  if (q < -int32_bound) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(q);
}

}  // namespace tamrix
