#include "compute/profile.h"
#include "support/float_text.h"
#include "support/level_names.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace tamrix {
namespace {

using testing::bits;
using testing::fixed;

reflection peak(float tth, float intensity, float fwhm, float eta) {
  reflection r;
  r.tth = tth;
  r.intensity = intensity;
  r.fwhm = fwhm;
  r.eta = eta;
  return r;
}

// The profile exactly as written, with exp() called at every point: the reference for the
// skipped exponential.
double plain_profile(const reflection& r, float x) {
  const double h = static_cast<double>(r.fwhm);
  const double gauss_norm = (2.0 / h) * static_cast<double>(gauss_const);
  const double gauss_width = gauss_k / (h * h);
  const double lorentz_norm = 2.0 / (static_cast<double>(pi_f) * h);
  const double lorentz_width = 4.0 / (h * h);
  const double d = static_cast<double>(x) - static_cast<double>(r.tth);
  const double d2 = d * d;
  const float g = static_cast<float>(std::exp(-gauss_width * d2));
  const double i = static_cast<double>(r.intensity);
  const double gauss = i * (gauss_norm * static_cast<double>(g));
  const double lorentz = i * (lorentz_norm / (1.0 + lorentz_width * d2));
  const double e = static_cast<double>(r.eta);
  return e * lorentz + (1.0 - e) * gauss;
}

TEST(profile_constants, have_their_bit_patterns_and_derivations) {
  EXPECT_EQ(bits(pi_f), 0x40490FDAu);
  EXPECT_EQ(bits(inv_pi_f), 0x3EA2F984u);
  EXPECT_EQ(bits(ln2_f), 0x3F317218u);
  EXPECT_EQ(bits(gauss_const), 0x3EF07EF7u);
  const float derived =
      static_cast<float>(std::sqrt(static_cast<double>(ln2_f) * static_cast<double>(inv_pi_f)));
  EXPECT_EQ(bits(derived), bits(gauss_const));
  EXPECT_EQ(gauss_k, 2.7725887298583984);
}

// Intensity 1000, fwhm 0.125, at 30 degrees, evaluated at 30 + d.
TEST(calcul_profil, gives_the_worked_values) {
  struct row {
    float eta;
    float x;
    const char* expected;
  };
  const row rows[] = {
      {0.5f, 30.0f, "6304.22853"},    {0.5f, 30.0625f, "3152.11427"},
      {0.5f, 29.9375f, "3152.11427"}, {0.5f, 30.125f, "744.15517"},
      {0.5f, 30.25f, "149.85023"},    {0.0f, 30.0f, "7515.49864"},
      {0.0f, 30.0625f, "3757.74932"}, {1.0f, 30.0f, "5092.95842"},
      {1.0f, 30.0625f, "2546.47921"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "eta " << r.eta << " x " << r.x);
    const profile_coefficients c = profile_coefficients_of(peak(30.0f, 1000.0f, 0.125f, r.eta));
    EXPECT_EQ(fixed(calcul_profil(c, r.x), 5), r.expected);
  }
}

TEST(calcul_profil, centre_value_rounds_to_the_printed_float) {
  const profile_coefficients c = profile_coefficients_of(peak(30.0f, 1000.0f, 0.125f, 0.5f));
  EXPECT_EQ(static_cast<float>(calcul_profil(c, 30.0f)), 6304.228515625f);
}

TEST(calcul_profil, far_tails_are_never_cut_off) {
  // 150 degrees away the Gaussian is 0, the Lorentzian still contributes.
  const profile_coefficients c = profile_coefficients_of(peak(30.0f, 1000.0f, 0.125f, 0.5f));
  const double v = calcul_profil(c, 180.0f);
  EXPECT_GT(v, 0.0);
  const double d2 = 150.0 * 150.0;
  EXPECT_EQ(v, 0.5 * (1000.0 * (c.lorentz_norm / (1.0 + c.lorentz_width * d2))));
}

TEST(calcul_profil, negative_fwhm_gives_the_negated_peak) {
  const profile_coefficients pos = profile_coefficients_of(peak(30.0f, 1000.0f, 0.125f, 0.3f));
  const profile_coefficients neg = profile_coefficients_of(peak(30.0f, 1000.0f, -0.125f, 0.3f));
  for (const float x : {30.0f, 30.01f, 29.9375f, 30.25f, 31.0f, 45.0f}) {
    SCOPED_TRACE(::testing::Message() << "x " << x);
    EXPECT_EQ(calcul_profil(neg, x), -calcul_profil(pos, x));
  }
}

// The exponential is skipped where it rounds to 0.0f anyway; the values must keep every bit.
TEST(calcul_profil, skipping_the_exponential_keeps_every_bit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<reflection> peaks = {
      peak(30.0f, 1000.0f, 0.125f, 0.5f), peak(30.0f, 1000.0f, -0.125f, 0.5f),
      peak(30.0f, 1000.0f, 0.125f, 0.0f), peak(90.0f, 5.0f, 2.0f, 0.1f),
      peak(10.0f, 1.0f, 1.0e-3f, 0.7f),   peak(30.0f, 1000.0f, 0.0f, 0.5f),
      peak(30.0f, 1000.0f, nan, 0.5f),    peak(30.0f, 1000.0f, inf, 0.5f),
      peak(nan, 1000.0f, 0.125f, 0.5f),   peak(30.0f, -7.0f, 0.05f, 1.0f),
  };
  for (const reflection& r : peaks) {
    const profile_coefficients c = profile_coefficients_of(r);
    std::vector<float> xs = {nan, inf, -inf, 0.0f, 180.0f, r.tth};
    // A spread of distances on both sides.
    for (int k = -400; k <= 400; ++k) xs.push_back(r.tth + static_cast<float>(k) * 0.05f);
    // Every float around the distance where the exponent argument crosses -104, where the
    // result of exp() rounded to 32 bits turns from a subnormal to 0.
    if (std::isfinite(c.gauss_width) && c.gauss_width > 0.0) {
      for (const double arg : {103.9, 104.0, 104.1}) {
        const float edge = static_cast<float>(c.tth + std::sqrt(arg / c.gauss_width));
        float up = edge;
        float down = edge;
        for (int k = 0; k < 2000; ++k) {
          xs.push_back(up);
          xs.push_back(down);
          up = std::nextafter(up, inf);
          down = std::nextafter(down, -inf);
        }
      }
    }
    for (const float x : xs) {
      const double fast = calcul_profil(c, x);
      const double plain = plain_profile(r, x);
      // Numbers must agree to the bit. Which of two NaNs survives when they meet is up to the
      // compiler's operand order, so NaNs only have to agree on being NaN here; their sign is
      // checked below.
      const bool same = std::isnan(plain) ? std::isnan(fast) : bits(fast) == bits(plain);
      if (!same) {
        ADD_FAILURE() << "tth " << r.tth << " fwhm " << r.fwhm << " eta " << r.eta << " x " << x
                      << ": " << fast << " != " << plain;
        break;
      }
    }
  }
}

// The sign of a NaN decides how a data line prints it, so a NaN result must carry the sign of
// its one source: the default NaN of inf * 0 (sign set on x86-64) for a zero fwhm, the NaN itself
// for a NaN fwhm.
TEST(calcul_profil, nan_results_keep_the_sign_of_their_source) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    float fwhm;
    bool negative;
  };
  const row rows[] = {{0.0f, true}, {-0.0f, true}, {nan, false}, {-nan, true}};
  for (const row& r : rows) {
    for (const float eta : {0.0f, 0.5f, 1.0f}) {
      for (const float x : {30.0f, 30.5f, 100.0f}) {
        SCOPED_TRACE(::testing::Message() << "fwhm " << r.fwhm << " eta " << eta << " x " << x);
        const double v =
            calcul_profil(profile_coefficients_of(peak(30.0f, 1000.0f, r.fwhm, eta)), x);
        EXPECT_TRUE(std::isnan(v));
        EXPECT_EQ(std::signbit(v), r.negative);
      }
    }
  }
}

// The batch at every level of vector instructions the processor runs gives the bits of
// calcul_profil point by point, NaNs included with their sign, across the distance where the
// exponential starts to be skipped, at every place in a batch.
class profile_batch : public ::testing::TestWithParam<cpu_level> {};

TEST_P(profile_batch, gives_the_bits_of_calcul_profil) {
  if (!cpu_runs(GetParam())) {
    GTEST_SKIP() << "this processor cannot run the " << cpu_level_name(GetParam()) << " level";
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<reflection> peaks = {
      peak(30.0f, 1000.0f, 0.125f, 0.5f), peak(30.0f, 1000.0f, -0.125f, 0.5f),
      peak(90.0f, 5.0f, 2.0f, 0.1f),      peak(10.0f, 1.0f, 1.0e-3f, 0.7f),
      peak(30.0f, 1000.0f, 0.0f, 0.5f),   peak(30.0f, 1000.0f, -0.0f, 0.0f),
      peak(30.0f, 1000.0f, nan, 0.5f),    peak(30.0f, 1000.0f, -nan, 1.0f),
      peak(30.0f, 1000.0f, inf, 0.5f),    peak(nan, 1000.0f, 0.125f, 0.5f),
      peak(30.0f, -7.0f, 0.05f, 1.0f),
  };
  for (const reflection& r : peaks) {
    const profile_coefficients c = profile_coefficients_of(r);
    std::vector<float> xs = {nan, inf, -inf, 0.0f, 180.0f, r.tth};
    for (int k = -600; k <= 600; ++k) xs.push_back(r.tth + static_cast<float>(k) * 0.01f);
    if (std::isfinite(c.gauss_width) && c.gauss_width > 0.0) {
      float x = static_cast<float>(c.tth + std::sqrt(104.0 / c.gauss_width));
      for (int k = 0; k < 300; ++k, x = std::nextafter(x, 0.0f)) xs.push_back(x);
    }
    std::vector<double> out(xs.size() + 1, 12345.0);
    profile_values(GetParam(), c, xs.data(), out.data(), xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
      const double want = calcul_profil(c, xs[k]);
      // Numbers agree to the bit, a NaN keeps its sign; only where two NaNs meet (a NaN 2theta,
      // which no grid has, and a NaN coefficient) is the one that survives left open, as for
      // calcul_profil itself.
      const bool two_nans = std::isnan(xs[k]) && std::isnan(want);
      const bool same = two_nans ? std::isnan(out[k]) : bits(out[k]) == bits(want);
      if (!same) {
        ADD_FAILURE() << "tth " << r.tth << " fwhm " << r.fwhm << " eta " << r.eta << " x " << xs[k]
                      << " (point " << k << "): " << out[k] << " != " << want;
        break;
      }
    }
    EXPECT_EQ(out.back(), 12345.0) << "written past the batch";
  }
}

// The pattern's sum: every peak's value added in table order, batch by batch, the far batches
// in one pass, with the bits of adding calcul_profil's values one by one.
TEST_P(profile_batch, adds_every_peak_in_table_order_with_the_bits_of_calcul_profil) {
  if (!cpu_runs(GetParam())) {
    GTEST_SKIP() << "this processor cannot run the " << cpu_level_name(GetParam()) << " level";
  }
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<profile_coefficients> peaks;
  for (const reflection& r :
       {peak(30.0f, 1000.0f, 0.125f, 0.5f), peak(30.05f, 500.0f, 0.125f, 0.0f),
        peak(90.0f, 5.0f, 2.0f, 0.1f), peak(10.0f, 1.0f, 1.0e-3f, 0.7f),
        peak(30.0f, -7.0f, 0.05f, 1.0f), peak(150.0f, 3.0e4f, -0.3f, 0.25f),
        peak(60.0f, 1000.0f, inf, 0.5f)}) {
    peaks.push_back(profile_coefficients_of(r));
  }
  // Points far from every peak, and runs across each peak, in batches that begin anywhere.
  std::vector<float> xs;
  for (int k = 0; k <= 1800; ++k) xs.push_back(static_cast<float>(k) * 0.1f);
  for (const float centre : {30.0f, 90.0f, 10.0f, 150.0f}) {
    for (int k = -700; k <= 700; ++k) xs.push_back(centre + static_cast<float>(k) * 0.001f);
  }
  for (const double start : {0.0, 3.25}) {
    std::vector<double> sum(xs.size() + 1, start);
    sum.back() = 12345.0;
    add_profile_values(GetParam(), peaks, xs.data(), sum.data(), xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
      double want = start;
      for (const profile_coefficients& c : peaks) want += calcul_profil(c, xs[k]);
      if (bits(sum[k]) != bits(want)) {
        ADD_FAILURE() << "x " << xs[k] << " (point " << k << "), start " << start << ": "
                      << sum[k] << " != " << want;
        break;
      }
    }
    EXPECT_EQ(sum.back(), 12345.0) << "written past the points";
  }
}

INSTANTIATE_TEST_SUITE_P(levels, profile_batch,
                         ::testing::Values(cpu_level::baseline, cpu_level::avx2, cpu_level::avx512),
                         [](const auto& test) { return std::string(cpu_level_name(test.param)); });

TEST(tch_calcul_h_eta, gives_the_worked_values) {
  float fwhm = 0.0f;
  float eta = 0.0f;
  tch_calcul_h_eta(0.1f, 0.05f, fwhm, eta);
  EXPECT_EQ(fixed(static_cast<double>(fwhm), 6), "0.128828");
  EXPECT_EQ(fixed(static_cast<double>(eta), 6), "0.464794");
  // The exact floats of this evaluation order (powers as products, terms summed in order).
  EXPECT_EQ(fwhm, 0.128828034f);
  EXPECT_EQ(eta, 0.46479404f);
}

TEST(tch_calcul_h_eta, pure_gaussian_keeps_its_width) {
  float fwhm = 0.0f;
  float eta = -1.0f;
  tch_calcul_h_eta(0.1f, 0.0f, fwhm, eta);
  EXPECT_EQ(fwhm, 0.1f);
  EXPECT_EQ(eta, 0.0f);
  // The exponent is the float 0.2, not exactly 1/5: over usual widths the fifth root of a^5
  // comes back within one unit in the last place.
  for (const float a : {0.01f, 0.0137f, 0.05f, 0.125f, 0.3f, 1.0f, 2.5f, 7.0f}) {
    SCOPED_TRACE(::testing::Message() << "fwhm_g " << a);
    tch_calcul_h_eta(a, 0.0f, fwhm, eta);
    const std::int64_t ulps =
        static_cast<std::int64_t>(bits(fwhm)) - static_cast<std::int64_t>(bits(a));
    EXPECT_LE(std::abs(ulps), 1);
    EXPECT_EQ(eta, 0.0f);
  }
}

TEST(tch_calcul_h_eta, pure_lorentzian_keeps_its_width_and_eta_one) {
  for (const float b : {0.01f, 0.05f, 0.1f, 0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(::testing::Message() << "fwhm_l " << b);
    float fwhm = 0.0f;
    float eta = 0.0f;
    tch_calcul_h_eta(0.0f, b, fwhm, eta);
    const std::int64_t ulps =
        static_cast<std::int64_t>(bits(fwhm)) - static_cast<std::int64_t>(bits(b));
    EXPECT_LE(std::abs(ulps), 1);
    // The eta polynomial at q = 1 is 1 up to rounding; it is not limited here.
    EXPECT_NEAR(eta, 1.0f, 2.5e-7f);
  }
}

TEST(tch_calcul_h_eta, eta_stays_within_zero_and_one_for_non_negative_widths) {
  float previous = 0.0f;
  for (int k = 0; k <= 200; ++k) {
    const float b = static_cast<float>(k) * 0.01f;
    SCOPED_TRACE(::testing::Message() << "fwhm_l " << b);
    float fwhm = 0.0f;
    float eta = 0.0f;
    tch_calcul_h_eta(0.1f, b, fwhm, eta);
    EXPECT_GE(eta, 0.0f);
    EXPECT_LE(eta, 1.0f + 2.5e-7f);
    // The Lorentzian fraction grows with the Lorentzian width.
    EXPECT_GE(eta, previous);
    previous = eta;
  }
}

TEST(tch_calcul_h_eta, both_widths_zero_give_zero_fwhm_and_nan_eta) {
  float fwhm = 1.0f;
  float eta = 0.0f;
  tch_calcul_h_eta(0.0f, 0.0f, fwhm, eta);
  EXPECT_EQ(fwhm, 0.0f);
  EXPECT_TRUE(std::isnan(eta));
}

}  // namespace
}  // namespace tamrix
