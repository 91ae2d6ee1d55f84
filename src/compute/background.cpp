#include "compute/background.h"

#include "base/cpu_level.h"

#include <array>
#include <cassert>
#include <cstddef>

namespace tamrix {

namespace {

constexpr double tolerance = static_cast<double>(background_tolerance);

double tth_at(const background_point_table& table, std::int32_t i) {
  return static_cast<double>(table.back_tth[static_cast<std::size_t>(i)]);
}

double value_at(const background_point_table& table, std::int32_t i) {
  return static_cast<double>(table.back_value[static_cast<std::size_t>(i)]);
}

// Segment i .. i+1 (0-based) at x.
float interpolate(const background_point_table& table, std::int32_t i, double x) {
  const double x0 = tth_at(table, i);
  const double y0 = value_at(table, i);
  const double product = (x - x0) * (value_at(table, i + 1) - y0);
  return static_cast<float>(y0 + product / (tth_at(table, i + 1) - x0));
}

// Rules 1 and 2 (the ends); true when one of them gives the value.
bool end_value(const background_point_table& table, double x, float& value) {
  const std::int32_t n = table.n_back_points;
  if (x - tth_at(table, 0) <= tolerance) {
    value = table.back_value[0];
    return true;
  }
  if (x - tth_at(table, n - 1) > tolerance) {
    value = table.back_value[static_cast<std::size_t>(n - 1)];
    return true;
  }
  return false;
}

// Rule 3 from segment `first` on: the first i with x - X(i) > t and x - X(i+1) <= t.
float scan_segments(const background_point_table& table, double x, std::int32_t first) {
  const std::int32_t n = table.n_back_points;
  for (std::int32_t i = first; i + 1 < n; ++i) {
    if (x - tth_at(table, i) > tolerance && x - tth_at(table, i + 1) <= tolerance) {
      return interpolate(table, i, x);
    }
  }
  return 0.0f;
}

}  // namespace

namespace {

// What the polynomial needs of the settings, converted to double once.
struct polynomial_terms {
  double tth_min;
  double range;
  bool empty_range;
  std::array<double, max_back_coeff> c;
};

polynomial_terms terms_of(const run_settings& settings) {
  polynomial_terms t{};
  t.tth_min = static_cast<double>(settings.tth_min);
  t.range = static_cast<double>(settings.tth_max) - t.tth_min;
  t.empty_range = settings.tth_min == settings.tth_max;
  for (std::size_t k = 0; k < max_back_coeff; ++k) {
    t.c[k] = static_cast<double>(settings.back_coeff[k]);
  }
  return t;
}

float polynomial_at(const polynomial_terms& t, float x) {
  const double u = t.empty_range ? 0.0 : (static_cast<double>(x) - t.tth_min) / t.range;
  const float v = static_cast<float>(u);
  const double vd = static_cast<double>(v);
  const float s = static_cast<float>(vd * vd);
  const double sd = static_cast<double>(s);
  const float u4 = static_cast<float>(sd * sd);
  const double u4d = static_cast<double>(u4);

  float b = static_cast<float>(t.c[0] * 1.0);
  b = static_cast<float>(static_cast<double>(b) + t.c[1] * u);
  b = static_cast<float>(static_cast<double>(b) + t.c[2] * sd);
  b = static_cast<float>(static_cast<double>(b) + t.c[3] * (vd * sd));
  b = static_cast<float>(static_cast<double>(b) + t.c[4] * u4d);
  b = static_cast<float>(static_cast<double>(b) + t.c[5] * (vd * u4d));
  return b;
}

}  // namespace

float polynomial_background(const run_settings& settings, float x) {
  return polynomial_at(terms_of(settings), x);
}

namespace {

// The batch loop, compiled once per level: its iterations do not depend on one another, so
// the compiler computes as many points at once as the level's vectors hold. Divisions,
// products and roundings are IEEE operations at every width, so every level gives the same
// bits.
[[gnu::always_inline]] inline void polynomial_loop(const run_settings& settings, const float* x,
                                                   float* out, std::size_t n) {
  const polynomial_terms t = terms_of(settings);
  for (std::size_t k = 0; k < n; ++k) out[k] = polynomial_at(t, x[k]);
}

void polynomial_baseline(const run_settings& settings, const float* x, float* out, std::size_t n) {
  polynomial_loop(settings, x, out, n);
}

[[TAMRIX_TARGET_AVX2]] void polynomial_avx2(const run_settings& settings, const float* x,
                                            float* out, std::size_t n) {
  polynomial_loop(settings, x, out, n);
}

[[TAMRIX_TARGET_AVX512]] void polynomial_avx512(const run_settings& settings, const float* x,
                                                float* out, std::size_t n) {
  polynomial_loop(settings, x, out, n);
}

}  // namespace

void polynomial_backgrounds(cpu_level level, const run_settings& settings, const float* x,
                            float* out, std::size_t n) {
  assert(cpu_runs(level));
  switch (level) {
    case cpu_level::baseline:
      polynomial_baseline(settings, x, out, n);
      return;
    case cpu_level::avx2:
      polynomial_avx2(settings, x, out, n);
      return;
    case cpu_level::avx512:
      polynomial_avx512(settings, x, out, n);
      return;
  }
}

void polynomial_backgrounds(const run_settings& settings, const float* x, float* out,
                            std::size_t n) {
  polynomial_backgrounds(fastest_cpu_level(), settings, x, out, n);
}

float calcul_background(float x, const background_point_table& table) {
  if (table.n_back_points <= 0) return 0.0f;
  const double xd = static_cast<double>(x);
  float value = 0.0f;
  if (end_value(table, xd, value)) return value;
  return scan_segments(table, xd, 0);
}

float background_cursor::at(float x) {
  const background_point_table& table = *table_;
  const std::int32_t n = table.n_back_points;
  if (n <= 0) return 0.0f;
  // For a fixed point, x - X > t can only turn from false to true as x grows (rounding is
  // monotonic), so the points passed at the previous x are still passed. A segment i can only
  // qualify when point i+1 is not passed, hence none before the last passed point can.
  if (!started_ || !(x >= last_x_)) passed_ = 0;
  started_ = true;
  last_x_ = x;

  const double xd = static_cast<double>(x);
  float value = 0.0f;
  if (end_value(table, xd, value)) return value;
  // Not rule 2, so the last point is not passed and the advance stops inside the table.
  while (passed_ < n && xd - tth_at(table, passed_) > tolerance) ++passed_;
  return scan_segments(table, xd, passed_ > 0 ? passed_ - 1 : 0);
}

}  // namespace tamrix
