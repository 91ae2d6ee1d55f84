// The reflections of silicon, rock salt and corundum against values worked out here from the
// cell, the positions and tabulated form factors, never by the code under test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "crystal.h"
#include "hand_form_factors.h"
#include "reflection_lines.h"

namespace tamrix_list {
namespace {

using miller = std::array<int, 3>;

using testing::chlorine_f;
using testing::cromer_mann;
using testing::silicon_f;
using testing::sodium_f;

// f with its displacement factor exp(-B s^2).
double f_with_b(const cromer_mann& f, double b, double d) {
  // By Bragg's law sin(theta)/lambda equals 1/(2d), so the form factor depends on d alone and no
  // wavelength is needed.
  const double s = 1.0 / (2.0 * d);
  return f.at(s) * std::exp(-b * s * s);
}

constexpr double cu_ka1 = 1.540593;
// The cell edge and B repeat what the silicon CIF texts say; the expected values hold only while
// they agree.
constexpr double silicon_a = 5.431020511;
constexpr double silicon_b = 0.46;

const std::string silicon_cif =
    "data_si\n"
    "_cell_length_a 5.431020511\n_cell_length_b 5.431020511\n_cell_length_c 5.431020511\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_space_group_name_H-M_alt 'F d -3 m'\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
    "Si1 Si 0 0 0 0.46\n";

// Bragg's law solved for d at the largest angle: 140 degrees with Cu Ka1 gives 1.540593 / (2 sin
// 70) = 0.8197. Smaller spacings diffract beyond tth_max.
double d_min_for(double wavelength, double tth_max) {
  return wavelength / (2.0 * std::sin(tth_max / 2.0 * std::numbers::pi / 180.0));
}

// The inverse of d_min_for. It needs d >= wavelength / 2, since asin has no real value above 1.
double two_theta(double d, double wavelength) {
  return 2.0 * std::asin(wavelength / (2.0 * d)) * 180.0 / std::numbers::pi;
}

// Sorted |h| >= |k| >= |l|: the family of a cubic reflection.
miller cubic_family(miller m) {
  // Signs go before the sort, so that {-1, 1, -3} becomes {3, 1, 1} and not an order that depends
  // on the signs.
  for (int& i : m) i = std::abs(i);
  std::sort(m.begin(), m.end(), std::greater<>());
  return m;
}

// Distinct permutations and sign changes: the multiplicity in m-3m.
int cubic_multiplicity(const miller& m) {
  // The set drops images that coincide, through a zero index or equal indices. For 200, three
  // permutations times eight sign patterns make 24 insertions but 6 distinct images; 111 has one
  // permutation and 8 images.
  std::set<miller> images;
  miller p = cubic_family(m);
  // next_permutation runs through all orders only from the ascending one, while cubic_family sorts
  // descending.
  std::sort(p.begin(), p.end());
  do {
    for (int signs = 0; signs < 8; ++signs)
      images.insert({signs & 1 ? -p[0] : p[0], signs & 2 ? -p[1] : p[1], signs & 4 ? -p[2] : p[2]});
  } while (std::next_permutation(p.begin(), p.end()));
  return static_cast<int>(images.size());
}

// Compared with 0 rather than 1, because -3 % 2 is -1 in C++ and negative indices do come in.
bool all_odd(const miller& m) { return m[0] % 2 != 0 && m[1] % 2 != 0 && m[2] % 2 != 0; }
bool all_even(const miller& m) { return m[0] % 2 == 0 && m[1] % 2 == 0 && m[2] % 2 == 0; }

// Keys each reflection by its cubic family, which is right only for the m-3m crystals here. A
// second member of a family fails the test without stopping it, and the first one stays in the
// map.
std::map<miller, hkl_reflection> by_family(const std::vector<hkl_reflection>& reflections) {
  std::map<miller, hkl_reflection> families;
  for (const hkl_reflection& r : reflections) {
    EXPECT_TRUE(families.emplace(cubic_family(r.hkl), r).second) << "two of one family";
  }
  return families;
}

// The same silicon with the origin at the centre of symmetry (origin choice 2).
const std::string silicon_origin_2_cif =
    "data_si\n"
    "_cell_length_a 5.431020511\n_cell_length_b 5.431020511\n_cell_length_c 5.431020511\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_space_group_name_H-M_alt 'F d -3 m :2'\n"
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "_atom_site_B_iso_or_equiv\n"
    "Si1 0.125 0.125 0.125 0.46\n";

// The parameter is the CIF text. Moving the origin changes the phase of F but not its modulus, so
// one set of expectations serves both descriptions.
class silicon_in_either_origin : public ::testing::TestWithParam<std::string> {};

TEST_P(silicon_in_either_origin, structure_factors_follow_the_diamond_rules) {
  const crystal si = crystal::from_cif_text(GetParam(), "si.cif");
  const auto families = by_family(si.reflections(d_min_for(cu_ka1, 140.0), INFINITY));
  ASSERT_FALSE(families.empty());
  for (const auto& [family, r] : families) {
    const double f = f_with_b(silicon_f, silicon_b, r.d);
    const int sum = family[0] + family[1] + family[2];
    SCOPED_TRACE(::testing::Message() << family[0] << family[1] << family[2]);
    ASSERT_TRUE(all_odd(family) || all_even(family)) << "mixed indices are F-centring absences";
    // Diamond is two face-centred lattices a quarter of the body diagonal apart, so F = 4 f (1 +
    // i^(h+k+l)). An odd sum gives |F|^2 = 16 * 2 f^2 = 32 f^2, a sum of 4n gives F = 8 f, and any
    // other even sum, as in 222, cancels to rounding error.
    if (all_odd(family))
      EXPECT_NEAR(r.f_squared, 32.0 * f * f, 1e-9 * 32.0 * f * f);
    else if (sum % 4 == 0)
      EXPECT_NEAR(std::sqrt(r.f_squared), 8.0 * f, 1e-9 * 8.0 * f);
    else
      EXPECT_LT(r.f_squared, 1e-20);
    EXPECT_EQ(r.multiplicity, cubic_multiplicity(family));
    EXPECT_NEAR(r.d,
                silicon_a / std::sqrt(family[0] * family[0] + family[1] * family[1] +
                                      family[2] * family[2]),
                1e-12);
  }
  // Two kinds of missing intensity are kept apart here: what the space group forbids must not be
  // returned at all, while a reflection that vanishes only because of where the atoms sit must be
  // returned with F near zero.
  EXPECT_FALSE(families.contains({2, 0, 0})) << "200 is a space-group absence (h00: h = 4n)";
  EXPECT_TRUE(families.contains({2, 2, 2})) << "222 is allowed by the group, but F = 0";
}

INSTANTIATE_TEST_SUITE_P(silicon, silicon_in_either_origin,
                         ::testing::Values(silicon_cif, silicon_origin_2_cif),
                         [](const auto& param_info) {
                           // param_info.index counts from 0, so the order of the two texts in
                           // Values decides which one is called origin_choice_1.
                           return "origin_choice_" + std::to_string(param_info.index + 1);
                         });

// Symmetry operators, when given, settle the group: here P 1 21/c 1, whose screw axis and
// glide extinguish 0k0 with k odd and h0l with l odd.
TEST(symmetry_operators, settle_the_space_group_and_its_absences) {
  // No space group name or number is given, so the four operators are all there is to find the
  // group from.
  const std::string cif =
      "data_p21c\n"
      "_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 101.5\n_cell_angle_gamma 90\n"
      "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n"
      "'x, -y+1/2, z+1/2'\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "S1 0.1 0.2 0.3\nO1 0.35 0.05 0.15\n";
  const crystal structure = crystal::from_cif_text(cif, "p21c.cif");
  EXPECT_EQ(structure.summary().space_group, "P 1 21/c 1");
  const auto reflections = structure.reflections(0.9, INFINITY);
  ASSERT_GT(reflections.size(), 100u);
  // Without an 0k0 reflection in the list, the check that none has k odd would pass without
  // testing anything.
  bool even_0k0 = false;
  for (const hkl_reflection& r : reflections) {
    const auto [h, k, l] = r.hkl;
    SCOPED_TRACE(::testing::Message() << h << " " << k << " " << l);
    EXPECT_FALSE(h == 0 && l == 0 && k % 2 != 0);
    EXPECT_FALSE(k == 0 && l % 2 != 0);
    even_0k0 = even_0k0 || (h == 0 && l == 0);
    // 2/m: (h, k, l), (-h, k, -l) and their Friedel mates.
    const std::set<miller> equivalents = {{h, k, l}, {-h, k, -l}, {-h, -k, -l}, {h, -k, l}};
    // The set merges equivalents that coincide: a general hkl keeps 4, while 020 gives {0, 2, 0}
    // and {0, -2, 0} twice each and so counts 2.
    EXPECT_EQ(r.multiplicity, static_cast<int>(equivalents.size()));
  }
  EXPECT_TRUE(even_0k0);
}

TEST(silicon, the_list_holds_exactly_the_allowed_reflections_at_their_bragg_angles) {
  const crystal si = crystal::from_cif_text(silicon_cif, "si.cif");
  list_options options;
  // One wavelength means one line per reflection, which the size comparison below relies on.
  options.radiation = {{cu_ka1, 1.0, "CuKa1"}};
  options.tth_min = 10.0;
  options.tth_max = 140.0;
  const std::vector<list_line> lines =
      lines_in_range(si.reflections(d_min_for(cu_ka1, 140.0), INFINITY), options);

  // Walking h >= k >= l >= 0 meets each cubic family once, in the same form that cubic_family
  // returns. The bound of 12 is ample: a / d_min is 5.431 / 0.8197 = 6.6, so no index above 6 is
  // in range.
  std::vector<miller> expected;  // all odd, or all even with h + k + l = 4n
  for (int h = 0; h < 12; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const miller m{h, k, l};
        const double d = silicon_a / std::sqrt(h * h + k * k + l * l);
        // With this nesting h == 0 leaves only 000, which is no reflection and has an infinite d.
        // The d_min test comes before two_theta, so asin gets no argument above 1.
        if (h == 0 || d < d_min_for(cu_ka1, 140.0) || two_theta(d, cu_ka1) < 10.0) continue;
        // 222 has the sum 6 and is left out: reflections() returns it with F near zero, but the
        // list must not hold it.
        if (all_odd(m) || (all_even(m) && (h + k + l) % 4 == 0)) expected.push_back(m);
      }
  ASSERT_EQ(lines.size(), expected.size());
  // A set alone would hide a family listed twice. Together with the equal sizes asserted above,
  // equal sets mean that each family appears exactly once.
  std::set<miller> listed;
  for (const list_line& line : lines) {
    const miller family = cubic_family(line.reflection.hkl);
    listed.insert(family);
    const int n = family[0] * family[0] + family[1] * family[1] + family[2] * family[2];
    EXPECT_NEAR(line.tth, two_theta(silicon_a / std::sqrt(n), cu_ka1), 1e-4);
  }
  EXPECT_EQ(listed, std::set<miller>(expected.begin(), expected.end()));
  EXPECT_FALSE(listed.contains({2, 2, 2}));
  EXPECT_FALSE(listed.contains({2, 0, 0}));
  // Both have h^2 + k^2 + l^2 = 27, hence d = 1.0452 and 2theta near 94.95 degrees. Merging lines
  // by angle would lose one of them.
  EXPECT_TRUE(listed.contains({3, 3, 3}) && listed.contains({5, 1, 1}))
      << "two families at one 2theta stay two lines";
  // Known Bragg angles of silicon with Cu Ka1, to 10^-4 degrees.
  EXPECT_NEAR(lines.front().tth, 28.44186, 1e-4);
}

// Intensity = m |F|^2 Lp, scaled to the strongest, with and without a monochromator.
TEST(silicon, intensities_are_multiplicity_times_f_squared_times_lorentz_polarisation) {
  const crystal si = crystal::from_cif_text(silicon_cif, "si.cif");
  // At 0 the cosine is 1 and the polarisation term is the plain 1 + cos^2(2theta); at 26.6 degrees
  // cos^2 is about 0.80 and weakens the second term.
  for (const double monochromator : {0.0, 26.6}) {
    SCOPED_TRACE(monochromator);
    list_options options;
    options.radiation = {{cu_ka1, 1.0, "CuKa1"}};
    options.tth_min = 10.0;
    options.tth_max = 140.0;
    options.monochromator_tth = monochromator;
    options.scale = 500.0;
    const auto lines = lines_in_range(si.reflections(d_min_for(cu_ka1, 140.0), INFINITY), options);
    // The intensities are collected unscaled first, because the strongest one, which sets the
    // scale, is known only after the whole pass.
    std::vector<double> raw;
    for (const list_line& line : lines) {
      const double f = f_with_b(silicon_f, silicon_b, line.reflection.d);
      // Even indices can take 64 f^2 without a further check, since the list holds only those with
      // h + k + l = 4n.
      const double f2 = all_odd(line.reflection.hkl) ? 32 * f * f : 64 * f * f;
      // t is the full angle 2theta in radians, so t / 2 below is theta: Lp = (1 + cm^2
      // cos^2(2theta)) / (sin^2(theta) cos(theta)).
      const double t = line.tth * std::numbers::pi / 180.0;
      const double cm = std::cos(monochromator * std::numbers::pi / 180.0);
      const double lp = (1 + cm * cm * std::cos(t) * std::cos(t)) /
                        (std::sin(t / 2) * std::sin(t / 2) * std::cos(t / 2));
      raw.push_back(cubic_multiplicity(line.reflection.hkl) * f2 * lp);
    }
    const double strongest = *std::max_element(raw.begin(), raw.end());
    // The strongest line must come out as 500. The tolerance is absolute, 5e-7, and the same for
    // weak and strong lines.
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_NEAR(lines[i].intensity, raw[i] / strongest * 500.0, 1e-9 * 500.0);
  }
}

TEST(rock_salt, structure_factors_are_four_times_the_sum_or_the_difference) {
  const std::string cif =
      "data_nacl\n"
      "_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "_symmetry_space_group_name_H-M 'F m -3 m'\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_U_iso_or_equiv\n"
      "Na1 0 0 0 0.02\nCl1 0.5 0.5 0.5 0.015\n";
  const crystal nacl = crystal::from_cif_text(cif, "nacl.cif");
  const auto families = by_family(nacl.reflections(d_min_for(cu_ka1, 150.0), INFINITY));
  ASSERT_GT(families.size(), 10u);
  // B = 8 pi^2 U turns the U values of the CIF into the B that f_with_b expects: 0.02 becomes
  // 1.579 and 0.015 becomes 1.184.
  const double b_na = 8 * std::numbers::pi * std::numbers::pi * 0.02;
  const double b_cl = 8 * std::numbers::pi * std::numbers::pi * 0.015;
  for (const auto& [family, r] : families) {
    SCOPED_TRACE(::testing::Message() << family[0] << family[1] << family[2]);
    const double na = f_with_b(sodium_f, b_na, r.d);
    const double cl = f_with_b(chlorine_f, b_cl, r.d);
    // Asserted before F is worked out, because the choice below would treat mixed indices as all
    // odd.
    ASSERT_TRUE(all_odd(family) || all_even(family));
    // Chlorine sits at 1/2 1/2 1/2 and gets the phase exp(pi i (h+k+l)): +1 when all indices are
    // even, -1 when all are odd. The factor 4 counts the lattice points of the F-centred cell. The
    // sign of the difference does not matter, as only f * f is compared.
    const double f = all_even(family) ? 4 * (na + cl) : 4 * (na - cl);
    EXPECT_NEAR(r.f_squared, f * f, 1e-9 * f * f);
    EXPECT_EQ(r.multiplicity, cubic_multiplicity(family));
  }
  // One all-odd and one all-even family, so that both the difference and the sum have been tested.
  EXPECT_TRUE(families.contains({1, 1, 1}) && families.contains({2, 0, 0}));
}

// Anisotropic displacements equal in every direction act as the isotropic U they amount to.
TEST(rock_salt, isotropic_displacements_written_as_anisotropic_ones_give_the_same_factors) {
  // The atom loop carries no isotropic displacement, so the values can come only from the
  // anisotropic loop. Equal diagonal terms with zero off-diagonal ones mean an isotropic
  // displacement here because the cell axes are at right angles.
  const std::string cif =
      "data_nacl\n"
      "_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "_space_group_IT_number 225\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "Na1 0 0 0\nCl1 0.5 0.5 0.5\n"
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
      "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
      "_atom_site_aniso_U_23\n"
      "Na1 0.02 0.02 0.02 0 0 0\nCl1 0.015 0.015 0.015 0 0 0\n";
  const auto reflections =
      crystal::from_cif_text(cif, "nacl.cif").reflections(d_min_for(cu_ka1, 150.0), INFINITY);
  ASSERT_GT(reflections.size(), 10u);
  const double b_na = 8 * std::numbers::pi * std::numbers::pi * 0.02;
  const double b_cl = 8 * std::numbers::pi * std::numbers::pi * 0.015;
  for (const hkl_reflection& r : reflections) {
    const double na = f_with_b(sodium_f, b_na, r.d);
    const double cl = f_with_b(chlorine_f, b_cl, r.d);
    const double f = all_even(r.hkl) ? 4 * (na + cl) : 4 * (na - cl);
    EXPECT_NEAR(r.f_squared, f * f, 1e-9 * f * f);
  }
}

// Corundum, R-3c on hexagonal axes: Laue class -3m1 (12 equivalents at most).
std::set<miller> corundum_equivalents(const miller& m) {
  // Applies three generators until nothing new appears. An image is queued only when the set did
  // not hold it yet, so the loop ends once the set is closed. From {0, 0, 6} it finds just {0, 0,
  // -6}, giving 2; {1, 0, 4} gives 6.
  std::set<miller> seen{m};
  std::vector<miller> todo{m};
  while (!todo.empty()) {
    const miller x = todo.back();
    todo.pop_back();
    const miller images[] = {
        {x[1], -x[0] - x[1], x[2]},   // threefold along c
        {x[0], -x[0] - x[1], -x[2]},  // twofold along a
        {-x[0], -x[1], -x[2]},        // inversion (and Friedel)
    };
    for (const miller& image : images)
      if (seen.insert(image).second) todo.push_back(image);
  }
  return seen;
}

TEST(corundum, multiplicities_and_the_absences_of_the_rhombohedral_lattice_and_the_c_glide) {
  // The same a and c stand in the CIF text below; change them together.
  const double a = 4.7602;
  const double c = 12.9933;
  const std::string cif =
      "data_corundum\n"
      "_cell_length_a 4.7602\n_cell_length_b 4.7602\n_cell_length_c 12.9933\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
      "_space_group_name_H-M_alt 'R -3 c'\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n"
      "Al1 Al 0 0 0.35216\nO1 O 0.30624 0 0.25\n";
  const crystal corundum = crystal::from_cif_text(cif, "corundum.cif");
  const double d_min = d_min_for(cu_ka1, 120.0);
  const auto reflections = corundum.reflections(d_min, INFINITY);

  // Keyed by the whole set of equivalents, so the comparison does not depend on which member the
  // code under test picks to represent it.
  std::map<std::set<miller>, int> expected;  // every allowed set of equivalents
  // The ranges reach well past the limit: d_min is 0.8895 here, so |h| and |k| stay within a /
  // d_min = 5.4 and |l| within c / d_min = 14.6.
  for (int h = -12; h <= 12; ++h)
    for (int k = -12; k <= 12; ++k)
      for (int l = -30; l <= 30; ++l) {
        const double inv_d2 = 4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c);
        // 000 is skipped first, as its spacing would be a division by zero.
        if (inv_d2 == 0.0 || 1.0 / std::sqrt(inv_d2) < d_min) continue;
        const std::set<miller> equivalents = corundum_equivalents({h, k, l});
        // The rhombohedral lattice on hexagonal axes, obverse setting, allows -h + k + l = 3n: 1 0
        // 4 gives 3 and stays, 1 0 0 gives -1 and goes.
        const bool obverse = (((-h + k + l) % 3) + 3) % 3 == 0;
        // The glide rule is written for the form h -h l, so every equivalent has to be tried. 1 0
        // 1 passes the lattice rule and does not have that form itself, but its image -1 1 1 does,
        // with l odd.
        const bool glide_absent =
            std::any_of(equivalents.begin(), equivalents.end(),
                        [](const miller& m) { return m[1] == -m[0] && m[2] % 2 != 0; });
        // Each member of a family comes by in the loops and writes the same entry again, which
        // changes nothing.
        if (obverse && !glide_absent) expected[equivalents] = static_cast<int>(equivalents.size());
      }

  std::map<std::set<miller>, int> found;
  for (const hkl_reflection& r : reflections) {
    const auto equivalents = corundum_equivalents(r.hkl);
    // emplace fails when two reflections share a set of equivalents, so a family split in two is
    // caught here; the map comparison alone would not show it.
    EXPECT_TRUE(found.emplace(equivalents, r.multiplicity).second);
    const auto [h, k, l] = r.hkl;
    EXPECT_NEAR(r.d,
                1.0 / std::sqrt(4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c)),
                1e-9);
  }
  EXPECT_EQ(found, expected);
  // The first lines of corundum, in the indices a reader expects.
  ASSERT_GE(reflections.size(), 3u);
  // These also fix the order, by falling d (3.481, 2.551, 2.380), and the member that stands for
  // each family. 0 1 2 is not interchangeable with 1 0 2, which the lattice rule forbids.
  EXPECT_EQ(reflections[0].hkl, (miller{0, 1, 2}));
  EXPECT_EQ(reflections[1].hkl, (miller{1, 0, 4}));
  EXPECT_EQ(reflections[2].hkl, (miller{1, 1, 0}));
  EXPECT_FALSE(found.contains(corundum_equivalents({1, 0, 1}))) << "c-glide: h-h0l with l odd";
  EXPECT_FALSE(found.contains(corundum_equivalents({0, 0, 3}))) << "000l: l = 6n";
  EXPECT_TRUE(found.contains(corundum_equivalents({0, 0, 6})));
}

// A site on a special position counts once, however many symmetry images fall on it.
TEST(special_positions, an_atom_on_a_site_of_high_symmetry_is_not_counted_for_each_image) {
  // The origin of F m -3 m is mapped by the 192 operations of the cell onto only 4 distinct
  // positions. Counting every image would make F 48 times too large. The occupancy of 0.5 checks
  // that it is applied once as well.
  const std::string cif =
      "data_cu\n"
      "_cell_length_a 3.615\n_cell_length_b 3.615\n_cell_length_c 3.615\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "_space_group_IT_number 225\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_occupancy\n"
      "Cu1 0 0 0 0.5\n";
  const auto reflections =
      crystal::from_cif_text(cif, "cu.cif").reflections(d_min_for(cu_ka1, 60.0), INFINITY);
  ASSERT_FALSE(reflections.empty());
  constexpr cromer_mann copper_f{
      {13.3380, 7.1676, 5.6158, 1.6735}, {3.5828, 0.2470, 11.3966, 64.8126}, 1.1910};
  // The CIF gives no displacement parameter, so the bare form factor is expected, without an
  // exp(-B s^2) term.
  const double f = copper_f.at(1.0 / (2.0 * reflections[0].d));
  EXPECT_NEAR(std::sqrt(reflections[0].f_squared), 4 * 0.5 * f, 1e-9 * f);  // 4 atoms, half full
}

}  // namespace
}  // namespace tamrix_list
