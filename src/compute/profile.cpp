#include "compute/profile.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace tamrix {

namespace {

// Below this exponent argument exp() is under 6.9e-46, less than 2^-150 (7.0e-46, half the
// smallest subnormal float), so it rounds to 0.0f whatever the last bits of exp() are. Skipping
// the call there gives the same g as calling it; NaN arguments fail the comparison and still go
// through exp().
constexpr double exp_float_zero_below = -104.0;

}  // namespace

profile_coefficients profile_coefficients_of(const reflection& r) {
  const double h = static_cast<double>(r.fwhm);
  profile_coefficients c;
  c.gauss_norm = (2.0 / h) * static_cast<double>(gauss_const);
  c.gauss_width = gauss_k / (h * h);
  c.lorentz_norm = 2.0 / (static_cast<double>(pi_f) * h);
  c.lorentz_width = 4.0 / (h * h);
  c.intensity = static_cast<double>(r.intensity);
  c.eta = static_cast<double>(r.eta);
  c.tth = static_cast<double>(r.tth);
  return c;
}

double calcul_profil(const profile_coefficients& c, float x) {
  const double d = static_cast<double>(x) - c.tth;
  const double d2 = d * d;
  // 0 - w d2 rather than -w * d2: the same value for every number (exp(+0) = exp(-0)), but a
  // NaN keeps its sign instead of being flipped, so a NaN result carries the sign of its
  // source whatever operand order the compiler picks when two NaNs meet.
  const double arg = 0.0 - c.gauss_width * d2;
  const float g = arg < exp_float_zero_below ? 0.0f : static_cast<float>(std::exp(arg));
  const double gauss = c.intensity * (c.gauss_norm * static_cast<double>(g));
  const double lorentz = c.intensity * (c.lorentz_norm / (1.0 + c.lorentz_width * d2));
  return c.eta * lorentz + (1.0 - c.eta) * gauss;
}

namespace {

// Small batches: the scratch lives on the stack, which must stay shallow for a run near its
// memory limit to stop with a message rather than fault while growing its stack.
constexpr std::size_t profile_batch = 64;

// calcul_profil over a batch, in three loops: the squared distances (kept in `out`), then the
// exponentials (a call each, where one is needed), then the values. The first and the last
// have no call and no dependence between iterations, so the compiler computes as many points
// at once as the level's vectors hold, with the same IEEE operations in the same order as
// calcul_profil: every bit stays.
[[gnu::always_inline]] inline void profile_loop(const profile_coefficients& coefficients,
                                                const float* x, double* out, std::size_t n) {
  // A copy: `out` is a double*, which could otherwise point into the coefficients, and their
  // reloads would keep the loops from being vectorised.
  const profile_coefficients c = coefficients;
  float g[profile_batch];
  for (std::size_t first = 0; first < n; first += profile_batch) {
    const std::size_t m = std::min(profile_batch, n - first);
    double* d2 = out + first;
    for (std::size_t k = 0; k < m; ++k) {
      const double d = static_cast<double>(x[first + k]) - c.tth;
      d2[k] = d * d;
    }
    // Away from its peak a reflection's Gaussian part is 0 at every point of a batch: one pass
    // without a call or a branch per point finds that, and the batch then needs no exponential.
    double arg[profile_batch];
    std::uint64_t without_exp = 0;
    for (std::size_t k = 0; k < m; ++k) {
      arg[k] = 0.0 - c.gauss_width * d2[k];
      without_exp += arg[k] < exp_float_zero_below ? 1u : 0u;
    }
    if (without_exp == m) {
      std::fill_n(g, m, 0.0f);
    } else {
      for (std::size_t k = 0; k < m; ++k) {
        g[k] = arg[k] < exp_float_zero_below ? 0.0f : static_cast<float>(std::exp(arg[k]));
      }
    }
    for (std::size_t k = 0; k < m; ++k) {
      const double gauss = c.intensity * (c.gauss_norm * static_cast<double>(g[k]));
      const double lorentz = c.intensity * (c.lorentz_norm / (1.0 + c.lorentz_width * d2[k]));
      d2[k] = c.eta * lorentz + (1.0 - c.eta) * gauss;
    }
  }
}

// profile_loop's values added to sum[], batch by batch. A batch where every exponential
// argument is below exp_float_zero_below has g = 0 at every point: its values are formed in
// one loop with the same operations, in the same order, as profile_loop's last one with a g of
// 0 (the Gaussian term is then the same for every point, computed once).
[[gnu::always_inline]] inline void add_profile_loop(const profile_coefficients& coefficients,
                                                    const float* x, double* sum, std::size_t n) {
  // A copy: the sum is written through a double*, which could otherwise point into the
  // coefficients, and their reloads would keep the loops from being vectorised.
  const profile_coefficients c = coefficients;
  double v[profile_batch];
  const double gauss_far = c.intensity * (c.gauss_norm * static_cast<double>(0.0f));
  for (std::size_t first = 0; first < n; first += profile_batch) {
    const std::size_t m = std::min(profile_batch, n - first);
    const float* xs = x + first;
    double* out = sum + first;
    std::uint64_t with_exp = 0;
    for (std::size_t k = 0; k < m; ++k) {
      const double d = static_cast<double>(xs[k]) - c.tth;
      const double arg = 0.0 - c.gauss_width * (d * d);
      with_exp += arg < exp_float_zero_below ? 0u : 1u;
    }
    if (with_exp != 0) {
      profile_loop(c, xs, v, m);
      for (std::size_t k = 0; k < m; ++k) out[k] += v[k];
      continue;
    }
    for (std::size_t k = 0; k < m; ++k) {
      const double d = static_cast<double>(xs[k]) - c.tth;
      const double d2 = d * d;
      const double lorentz = c.intensity * (c.lorentz_norm / (1.0 + c.lorentz_width * d2));
      out[k] += c.eta * lorentz + (1.0 - c.eta) * gauss_far;
    }
  }
}

// Every peak's values added in turn, so that each point's sum is formed in table order.
[[gnu::always_inline]] inline void add_profiles_loop(std::span<const profile_coefficients> peaks,
                                                     const float* x, double* sum, std::size_t n) {
  for (const profile_coefficients& peak : peaks) add_profile_loop(peak, x, sum, n);
}

void add_profiles_baseline(std::span<const profile_coefficients> peaks, const float* x,
                           double* sum, std::size_t n) {
  add_profiles_loop(peaks, x, sum, n);
}

[[TAMRIX_TARGET_AVX2]] void add_profiles_avx2(std::span<const profile_coefficients> peaks,
                                              const float* x, double* sum, std::size_t n) {
  add_profiles_loop(peaks, x, sum, n);
}

[[TAMRIX_TARGET_AVX512]] void add_profiles_avx512(std::span<const profile_coefficients> peaks,
                                                  const float* x, double* sum, std::size_t n) {
  add_profiles_loop(peaks, x, sum, n);
}

void profile_baseline(const profile_coefficients& c, const float* x, double* out, std::size_t n) {
  profile_loop(c, x, out, n);
}

[[TAMRIX_TARGET_AVX2]] void profile_avx2(const profile_coefficients& c, const float* x, double* out,
                                         std::size_t n) {
  profile_loop(c, x, out, n);
}

[[TAMRIX_TARGET_AVX512]] void profile_avx512(const profile_coefficients& c, const float* x,
                                             double* out, std::size_t n) {
  profile_loop(c, x, out, n);
}

}  // namespace

void profile_values(cpu_level level, const profile_coefficients& c, const float* x, double* out,
                    std::size_t n) {
  assert(cpu_runs(level));
  switch (level) {
    case cpu_level::baseline:
      profile_baseline(c, x, out, n);
      return;
    case cpu_level::avx2:
      profile_avx2(c, x, out, n);
      return;
    case cpu_level::avx512:
      profile_avx512(c, x, out, n);
      return;
  }
}

void profile_values(const profile_coefficients& c, const float* x, double* out, std::size_t n) {
  profile_values(fastest_cpu_level(), c, x, out, n);
}

void add_profile_values(cpu_level level, std::span<const profile_coefficients> peaks,
                        const float* x, double* sum, std::size_t n) {
  assert(cpu_runs(level));
  switch (level) {
    case cpu_level::baseline:
      add_profiles_baseline(peaks, x, sum, n);
      return;
    case cpu_level::avx2:
      add_profiles_avx2(peaks, x, sum, n);
      return;
    case cpu_level::avx512:
      add_profiles_avx512(peaks, x, sum, n);
      return;
  }
}

void add_profile_values(std::span<const profile_coefficients> peaks, const float* x, double* sum,
                        std::size_t n) {
  add_profile_values(fastest_cpu_level(), peaks, x, sum, n);
}

void tch_calcul_h_eta(float fwhm_g, float fwhm_l, float& fwhm, float& eta) {
  constexpr double c4 = static_cast<double>(2.69269f);
  constexpr double c3 = static_cast<double>(2.42843f);
  constexpr double c2 = static_cast<double>(4.47163f);
  constexpr double c1 = static_cast<double>(0.07842f);
  constexpr double exponent = static_cast<double>(0.2f);
  constexpr double e1 = static_cast<double>(1.36603f);
  constexpr double e2 = static_cast<double>(0.47719f);
  constexpr double e3 = static_cast<double>(0.11116f);

  // Powers by plain products in double: the squares of the floats are exact, the higher
  // powers build on them (x^4 = x^2 * x^2, x^3 = x^2 * x, x^5 = x^4 * x). Each term is
  // coefficient * a^m * b^n, multiplied left to right, and the terms are summed in order.
  const double a = static_cast<double>(fwhm_g);
  const double b = static_cast<double>(fwhm_l);
  const double a2 = a * a;
  const double a3 = a2 * a;
  const double a4 = a2 * a2;
  const double a5 = a4 * a;
  const double b2 = b * b;
  const double b3 = b2 * b;
  const double b4 = b2 * b2;
  const double b5 = b4 * b;
  const double s = a5 + c4 * a4 * b + c3 * a3 * b2 + c2 * a2 * b3 + c1 * a * b4 + b5;

  const float s_f = static_cast<float>(s);
  fwhm = static_cast<float>(std::pow(static_cast<double>(s_f), exponent));

  const double q = b / static_cast<double>(fwhm);
  const double q2 = q * q;
  const double q3 = q2 * q;
  eta = static_cast<float>((e1 * q - e2 * q2) + e3 * q3);
}

}  // namespace tamrix
