// What scatters: X-rays with the f' and f'' of anomalous dispersion, and neutrons. Structure
// factors are summed here over every atom of the cell, F = sum (f0 + f' + i f'') occ T
// exp(2 pi i h.x), and a powder line carries the mean of |F(h)|^2 and |F(-h)|^2.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "command_line.h"
#include "crystal.h"
#include "hand_form_factors.h"
#include "reflection_lines.h"

namespace tamrix_list {
namespace {

constexpr double cu_ka1 = 1.540593;
constexpr double two_pi = 2.0 * std::numbers::pi;

double dw(double u, double d) {
  const double s = 1.0 / (2.0 * d);
  return std::exp(-8 * std::numbers::pi * std::numbers::pi * u * s * s);
}

// Zincite, ZnO in P 63 m c: no centre of symmetry, so F(h) and F(-h) differ once f'' is in.
const std::string zincite =
    "data_zno\n_cell_length_a 3.2496\n_cell_length_b 3.2496\n_cell_length_c 5.2042\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
    "_space_group_name_H-M_alt 'P 63 m c'\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
    "Zn1 Zn 0.333333333333333 0.666666666666667 0 0.0070\n"
    "O1 O 0.333333333333333 0.666666666666667 0.3819 0.0080\n";

// f' and f'' at Cu Ka1 (8047.8 eV) by Cromer and Liberman's calculation, to six decimals; the
// values of International Tables Vol. C, Table 4.2.6.8, are -1.549 and 0.678 for Zn, 0.047 and
// 0.032 for O.
const std::complex<double> zinc_dispersion{-1.545757, 0.677752};
const std::complex<double> oxygen_dispersion{0.049388, 0.032236};

std::complex<double> zincite_f(const std::array<int, 3>& hkl, double d, bool anomalous) {
  const double s = 1.0 / (2.0 * d);
  const std::complex<double> zn =
      (testing::zinc_f.at(s) + (anomalous ? zinc_dispersion : 0.0)) * dw(0.007, d);
  const std::complex<double> o =
      (testing::oxygen_f.at(s) + (anomalous ? oxygen_dispersion : 0.0)) * dw(0.008, d);
  const auto [h, k, l] = hkl;
  const auto at = [&](double x, double y, double z) {
    return std::polar(1.0, two_pi * (h * x + k * y + l * z));
  };
  const double u = 0.3819;
  return zn * (at(1 / 3.0, 2 / 3.0, 0) + at(2 / 3.0, 1 / 3.0, 0.5)) +
         o * (at(1 / 3.0, 2 / 3.0, u) + at(2 / 3.0, 1 / 3.0, 0.5 + u));
}

TEST(anomalous_dispersion, a_line_carries_the_mean_of_f_h_and_f_minus_h_squared) {
  const crystal zno = crystal::from_cif_text(zincite, "zno.cif");
  const auto reflections = zno.reflections(0.8, INFINITY, {false, true, cu_ka1});
  ASSERT_GT(reflections.size(), 20u);
  bool friedel_pair_differs = false;
  for (const hkl_reflection& r : reflections) {
    const auto [h, k, l] = r.hkl;
    SCOPED_TRACE(::testing::Message() << h << " " << k << " " << l);
    const double plus = std::norm(zincite_f(r.hkl, r.d, true));
    const double minus = std::norm(zincite_f({-h, -k, -l}, r.d, true));
    EXPECT_NEAR(r.f_squared, (plus + minus) / 2, 1e-5 * (plus + minus) / 2 + 1e-9);
    friedel_pair_differs = friedel_pair_differs || std::fabs(plus - minus) > 1e-3 * plus;
  }
  EXPECT_TRUE(friedel_pair_differs) << "the test would not see F(h) taken for F(-h)";
}

TEST(anomalous_dispersion, is_left_out_on_request_and_without_a_wavelength) {
  const crystal zno = crystal::from_cif_text(zincite, "zno.cif");
  for (const hkl_reflection& r : zno.reflections(0.8, INFINITY)) {
    const double f2 = std::norm(zincite_f(r.hkl, r.d, false));
    EXPECT_NEAR(r.f_squared, f2, 1e-9 * f2 + 1e-12);
  }
}

// The options that reach the structure: anomalous dispersion by default for X-rays at the
// wavelength of Ka1, left out with --no-anomalous, never with neutrons.
TEST(anomalous_dispersion, is_on_by_default_at_the_first_lines_wavelength) {
  const auto probe = [](std::vector<std::string> args) {
    args.insert(args.begin(), "x.cif");
    return scattering_of(parse_command_line(args));
  };
  const scattering_choice x_rays = probe({"--lambda", "CuKa"});
  EXPECT_TRUE(x_rays.anomalous && !x_rays.neutron);
  EXPECT_EQ(x_rays.wavelength, 1.540593);
  EXPECT_FALSE(probe({"--no-anomalous"}).anomalous);
  const scattering_choice neutrons = probe({"--neutron", "--lambda", "1.594"});
  EXPECT_TRUE(neutrons.neutron && !neutrons.anomalous);
}

// Rock salt with neutrons: F = 4 (b_Na + b_Cl) or 4 (b_Na - b_Cl), b = 3.63 and 9.577 fm,
// the lengths of Neutron News 3 (1992) 29.
TEST(neutrons, structure_factors_are_sums_of_scattering_lengths) {
  const std::string cif =
      "data_nacl\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "_space_group_name_H-M_alt 'F m -3 m'\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_U_iso_or_equiv\nNa1 0 0 0 0.02\nCl1 0.5 0.5 0.5 0.015\n";
  const auto reflections =
      crystal::from_cif_text(cif, "nacl.cif").reflections(0.7, INFINITY, {true, false, 1.594});
  ASSERT_GT(reflections.size(), 10u);
  for (const hkl_reflection& r : reflections) {
    const auto [h, k, l] = r.hkl;
    SCOPED_TRACE(::testing::Message() << h << " " << k << " " << l);
    const double na = 3.63 * dw(0.02, r.d);
    const double cl = 9.577 * dw(0.015, r.d);
    const double f = (h + k + l) % 2 == 0 ? 4 * (na + cl) : 4 * (na - cl);
    EXPECT_NEAR(r.f_squared, f * f, 1e-9 * f * f);
  }
}

TEST(neutrons, are_not_polarised) {
  list_options options;
  options.neutron = true;
  options.radiation = {{1.594, 1.0, ""}};
  options.tth_min = 10;
  options.tth_max = 150;
  std::vector<hkl_reflection> reflections = {{{1, 1, 1}, 8, 3.0, 100.0},
                                             {{2, 0, 0}, 6, 1.0, 100.0}};
  const auto lines = lines_in_range(reflections, options);
  ASSERT_EQ(lines.size(), 2u);
  const auto lorentz = [](double tth) {
    const double t = tth / 2 * std::numbers::pi / 180;
    return 1 / (std::sin(t) * std::sin(t) * std::cos(t));
  };
  EXPECT_NEAR(lines[1].intensity / lines[0].intensity,
              6 * lorentz(lines[1].tth) / (8 * lorentz(lines[0].tth)), 1e-12);
}

}  // namespace
}  // namespace tamrix_list
