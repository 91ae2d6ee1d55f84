#pragma once
// Peak shape mathematics: the pseudo-Voigt contribution of one reflection at one 2theta, and
// the conversion of a Gaussian and a Lorentzian width into one FWHM and a Lorentzian fraction.
//
// Every printed digit of a pattern depends on the exact order of the operations below, so the
// constants are fixed by their bit patterns and each rounding to 32 bits happens where it is
// written, never elsewhere. All other arithmetic is in double.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/cpu_level.h"
#include "records/run_settings.h"

namespace tamrix {

// One unit in the last place below the float nearest to pi: the fourth decimal of printed
// pattern values depends on this exact value, so it must not be replaced by a library pi.
inline constexpr float pi_f = std::bit_cast<float>(std::uint32_t{0x40490FDAu});
// The float nearest to 1 / pi_f (not to the true 1/pi, which would be 0x3EA2F983).
inline constexpr float inv_pi_f = std::bit_cast<float>(std::uint32_t{0x3EA2F984u});
inline constexpr float ln2_f = std::bit_cast<float>(std::uint32_t{0x3F317218u});
// sqrt(ln 2 / pi): (float)sqrt((double)ln2_f * (double)inv_pi_f). The square root is not a
// constant expression, so the value is written by its bit pattern and the derivation is checked
// by the tests.
inline constexpr float gauss_const = std::bit_cast<float>(std::uint32_t{0x3EF07EF7u});
// 4 ln 2 from the 32-bit ln2, kept in double (not rounded to 32 bits).
inline constexpr double gauss_k = 4.0 * static_cast<double>(ln2_f);

// The per-reflection part of the profile, computed once per reflection. Every field is the
// double value the profile formula uses, so evaluating it at each point gives the same bits as
// recomputing the coefficients there.
struct profile_coefficients {
  double gauss_norm = 0.0;     // (2 / H) * gauss_const
  double gauss_width = 0.0;    // gauss_k / (H * H)
  double lorentz_norm = 0.0;   // 2 / (pi_f * H)
  double lorentz_width = 0.0;  // 4 / (H * H)
  double intensity = 0.0;
  double eta = 0.0;
  double tth = 0.0;
};

// From the reflection's fwhm H, intensity, eta and tth. No check of H: zero gives infinite or
// undefined coefficients (the values of that reflection are then not numbers), a negative H
// gives a negative peak of the same shape.
[[nodiscard]] profile_coefficients profile_coefficients_of(const reflection& r);

// The contribution of the reflection at 2theta x, in double (not rounded to 32 bits):
//   d = x - tth, d2 = d * d, g = (float)exp(-gauss_width * d2),
//   eta * I * (lorentz_norm / (1 + lorentz_width * d2)) + (1 - eta) * I * (gauss_norm * g).
// No cut-off distance: every reflection contributes everywhere.
[[nodiscard]] double calcul_profil(const profile_coefficients& c, float x);

// calcul_profil(c, x[k]) into out[k] for k < n, the same bits, computed many points at once
// with the fastest vector instructions the processor has.
void profile_values(const profile_coefficients& c, const float* x, double* out, std::size_t n);
// The same with the instructions of `level`, for the tests and the benchmarks. Contract: the
// processor runs it (cpu_runs).
void profile_values(cpu_level level, const profile_coefficients& c, const float* x, double* out,
                    std::size_t n);

// For each reflection of `peaks` in turn, sum[k] += calcul_profil(peak, x[k]) for k < n: the
// same bits as adding the values of profile_values one by one, in the same order, without
// storing them first. Where no point of a batch needs a reflection's exponential (every point
// far from its peak) the distance, the Lorentzian part and the sum are formed in one pass; the
// Lorentzian part is still computed at every point.
void add_profile_values(std::span<const profile_coefficients> peaks, const float* x, double* sum,
                        std::size_t n);
// The same with the instructions of `level`, for the tests and the benchmarks. Contract: the
// processor runs it (cpu_runs).
void add_profile_values(cpu_level level, std::span<const profile_coefficients> peaks,
                        const float* x, double* sum, std::size_t n);

// Thompson-Cox-Hastings: from the Gaussian width a = fwhm_g and the Lorentzian width
// b = fwhm_l, the FWHM H = S^0.2 (S the width polynomial, rounded to 32 bits; the exponent is
// the float 0.2) and eta = (1.36603 q - 0.47719 q^2) + 0.11116 q^3 with q = b / H, both rounded
// to 32 bits. eta is not limited to 0 ... 1 here: the caller does that. No check of the
// inputs; both widths zero give q = 0/0 and a NaN eta.
void tch_calcul_h_eta(float fwhm_g, float fwhm_l, float& fwhm, float& eta);

}  // namespace tamrix
