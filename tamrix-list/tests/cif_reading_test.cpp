// How a CIF is read as its writer meant it: the origin of a group named without one, symmetry
// given as operators in any origin or as a Hall symbol, atoms on special positions and split
// sites, anisotropic displacements in each of their forms. Structures are compared with the
// same structure written another way, or with sums worked out here over every atom of the cell.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "crystal.h"
#include "hand_form_factors.h"

namespace tamrix_list {
namespace {

using miller = std::array<int, 3>;

constexpr double two_pi = 2.0 * std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// Symmetry operators written out here from generators, as integer rotations and translations
// in 24ths, so that a file can state its group as a list of operators in any origin.

struct test_op {
  // r[i][j] is the factor of input coordinate j in output coordinate i, so each inner array is one
  // part of the written triplet.
  std::array<std::array<int, 3>, 3> r;
  // 24 is divisible by 2, 3, 4, 6 and 8, so 1/2, 1/3, 1/4, 1/6 and 1/8 are the whole numbers 12,
  // 8, 6, 4 and 3, and operators can be compared exactly.
  std::array<int, 3> t;  // 24ths
  // std::set needs an order, and closure relies on it to tell a new operator from one already
  // found. Rotations are compared first, then translations.
  auto operator<=>(const test_op&) const = default;
};

// Applies b first, then a: the rotation is Ra Rb and the translation is ta + Ra tb.
test_op compose(const test_op& a, const test_op& b) {
  test_op c{};
  for (std::size_t i = 0; i < 3; ++i) {
    int t = a.t[i];
    for (std::size_t j = 0; j < 3; ++j) {
      for (std::size_t k = 0; k < 3; ++k) c.r[i][j] += a.r[i][k] * b.r[k][j];
      t += a.r[i][j] * b.t[j];
    }
    // The % operator keeps the sign of t, so -6 stays -6; adding 24 and reducing again gives 18.
    // With translations held in 0 to 23, operators that differ by a whole cell are equal, which is
    // what keeps the group finite.
    c.t[i] = ((t % 24) + 24) % 24;
  }
  return c;
}

// Starts from the identity and multiplies what it has by the generators until a whole round adds
// nothing. The generators must belong to one space group with translations in whole 24ths.
std::vector<test_op> closure(const std::vector<test_op>& generators) {
  std::set<test_op> group = {{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}};
  for (bool grew = true; grew;) {
    grew = false;
    // Each round walks a copy, so operators inserted during the round wait for the next one and
    // the walk does not run over a changing set.
    for (const test_op& a : std::set<test_op>(group))
      for (const test_op& g : generators) grew = group.insert(compose(a, g)).second || grew;
  }
  // The result is in the order of the set, not of discovery, so the identity need not be first:
  // y,x,-z sorts before it, as its first row starts with 0.
  return {group.begin(), group.end()};
}

// The same operation for atoms moved by +shift (24ths): x' = R x + t + shift - R shift.
test_op in_shifted_origin(test_op op, const std::array<int, 3>& shift) {
  // An inversion -x about the old origin with a shift of 3 gets t = 0 + 3 + 3 = 6, that is -x+1/4:
  // its centre has moved to 1/8 along with the atoms.
  for (std::size_t i = 0; i < 3; ++i) {
    int t = op.t[i] + shift[i];
    for (std::size_t j = 0; j < 3; ++j) t -= op.r[i][j] * shift[j];
    op.t[i] = ((t % 24) + 24) % 24;
  }
  return op;
}

// Writes an operator the way a CIF states it. The second quartz row (1, -1, 0) gives x-y, and the
// third with t = 16 gives z+2/3.
std::string triplet(const test_op& op) {
  std::string text;
  for (std::size_t i = 0; i < 3; ++i) {
    std::string part;
    for (std::size_t j = 0; j < 3; ++j) {
      const int c = op.r[i][j];
      if (c == 0) continue;
      // A plus sign is needed only between terms; a leading positive term goes without one.
      part += (c < 0 ? "-" : part.empty() ? "" : "+");
      if (std::abs(c) != 1) part += std::to_string(std::abs(c)) + "*";
      part += "xyz"[j];
    }
    if (op.t[i] != 0) {
      // Reduces the fraction: 18 has the common divisor 6 with 24 and becomes 3/4. The fixed plus
      // sign relies on translations that are already in 0 to 23.
      const int g = std::gcd(op.t[i], 24);
      part += "+" + std::to_string(op.t[i] / g) + "/" + std::to_string(24 / g);
    }
    text += (i ? "," : "") + part;
  }
  return text;
}

// The loop stays open at its end, so the text that follows must begin with its own loop_ or tag; a
// bare value would be taken for one more operator.
std::string operator_loop(const std::vector<test_op>& ops) {
  std::string text = "loop_\n_space_group_symop_operation_xyz\n";
  for (const test_op& op : ops) text += "'" + triplet(op) + "'\n";
  return text;
}

// ---------------------------------------------------------------------------------------------
// Structures

std::string cell_text(double a, double b, double c, double alpha, double beta, double gamma) {
  char text[300];
  std::snprintf(text, sizeof text,
                "_cell_length_a %.6g\n_cell_length_b %.6g\n_cell_length_c %.6g\n"
                "_cell_angle_alpha %.6g\n_cell_angle_beta %.6g\n_cell_angle_gamma %.6g\n",
                a, b, c, alpha, beta, gamma);
  return text;
}

// Seven lines, with the tags last, so a test can append further column tags before its rows; the
// values in a row must follow the same order. The strings below are built from this one when the
// program starts, in the order they are written, so it has to stand above them.
const std::string site_loop_header =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";

// MgAl2O4 in origin choice 2 (origin at the centre of symmetry), as databases write it.
const std::string spinel_cell = "data_spinel\n" + cell_text(8.0832, 8.0832, 8.0832, 90, 90, 90);
// Under origin choice 1 the twofold axis through the origin and the F centring would put an image
// of O1 at 0.2376 0.2376 0.2624. That is 0.0248 away in two coordinates, or 0.0248 * 1.414 *
// 8.0832 = 0.28 A, too close for two atoms.
const std::string spinel_sites = site_loop_header +
                                 "Mg1 Mg 0.125 0.125 0.125 0.006\n"
                                 "Al1 Al 0.5 0.5 0.5 0.005\n"
                                 "O1 O 0.2624 0.2624 0.2624 0.007\n";
// `more` goes in between the group name and the site loop. It must consist of whole lines, and it
// moves the line numbers of the sites.
std::string spinel_named(const std::string& name, const std::string& more = "") {
  return spinel_cell + "_space_group_name_H-M_alt '" + name + "'\n" + more + spinel_sites;
}
// F d -3 m in origin choice 2 from its generators (International Tables A, 227).
std::string spinel_by_operators() {
  // The third centring vector needs no entry: the two given add up to (12, 12, 24), which is
  // reduced to (1/2, 1/2, 0).
  const std::vector<test_op> generators = {
      {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {18, 6, 12}},   // -x+3/4,-y+1/4,z+1/2
      {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {6, 12, 18}},   // -x+1/4,y+1/2,-z+3/4
      {{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, 0}},       // z,x,y
      {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {18, 6, 12}},    // y+3/4,x+1/4,-z+1/2
      {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}},    // -x,-y,-z
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 12, 12}},     // F centring
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {12, 0, 12}},
  };
  const std::vector<test_op> ops = closure(generators);
  // 48 rotations times 4 centring vectors. A slip in a generator would most likely show here as
  // another count, apart from how the reader behaves.
  EXPECT_EQ(ops.size(), 192u);
  return spinel_cell + operator_loop(ops) + spinel_sites;
}

// Rutile, TiO2 in P 42/m n m, with anisotropic displacements written as U, as B and as beta.
const std::string rutile_head = "data_rutile\n" + cell_text(4.5937, 4.5937, 2.9587, 90, 90, 90) +
                                "_space_group_name_H-M_alt 'P 42/m n m'\n" + site_loop_header +
                                "Ti1 Ti 0 0 0 0.0066\nO1 O 0.3048 0.3048 0 0.0070\n";
// One row for Ti1 and one for O1, in the order U11, U22, U33, U12, U13, U23, which the suffixes
// and the index pairs in rutile_aniso must keep.
const std::array<std::array<double, 6>, 2> rutile_u = {{{0.0067, 0.0067, 0.0043, 0.0002, 0, 0},
                                                        {0.0062, 0.0062, 0.0044, -0.0021, 0, 0}}};
std::string rutile_aniso(const std::string& kind) {
  const double pi2 = std::numbers::pi * std::numbers::pi;
  // The reciprocal lengths are plainly 1/a, 1/b and 1/c only because the angles of the cell are
  // all 90 degrees.
  const double reciprocal[3] = {1 / 4.5937, 1 / 4.5937, 1 / 2.9587};
  // Turns the position in a row into its pair of axes: entry 3 is U12, so it takes a* and b*.
  const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  std::string text = rutile_head + "loop_\n_atom_site_aniso_label\n";
  for (const char* suffix : {"11", "22", "33", "12", "13", "23"})
    text += "_atom_site_aniso_" + kind + "_" + suffix + "\n";
  const char* labels[2] = {"Ti1", "O1"};
  for (std::size_t s = 0; s < 2; ++s) {
    text += labels[s];
    for (std::size_t n = 0; n < 6; ++n) {
      double value = rutile_u[s][n];
      // B = 8 pi^2 U and beta_ij = 2 pi^2 a*_i a*_j U_ij, while kind "U" is written unchanged. For
      // U11 = 0.0067 of Ti1 that gives B11 = 0.529 and beta11 = 0.00627.
      if (kind == "B") value *= 8 * pi2;
      if (kind == "beta") value *= 2 * pi2 * reciprocal[ij[n][0]] * reciprocal[ij[n][1]];
      char number[40];
      // Twelve digits keep the rounding of the text far below the relative 1e-9 to which the
      // reflections are compared.
      std::snprintf(number, sizeof number, " %.12g", value);
      text += number;
    }
    text += "\n";
  }
  return text;
}

// Alpha-quartz, P 32 2 1, in the origin of International Tables and in an origin of its own
// moved by (1/8, 1/12, 1/6), stated by its operators.
const std::string quartz_cell = "data_quartz\n" + cell_text(4.9134, 4.9134, 5.4052, 90, 90, 120);
// These two close to six operators: three turns about the screw axis, each with and without the
// twofold axis.
const std::vector<test_op> quartz_generators = {
    {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 16}},  // -y,x-y,z+2/3
    {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}},    // y,x,-z
};
std::string quartz_sites(const std::array<double, 3>& shift) {
  // Si lies on a twofold axis: x-y,-y,-z+1/3 sends (x, 0, 2/3) to (x, 0, -1/3), the same point one
  // cell lower. So 2/3 is computed, not written as a rounded decimal.
  const double si[3] = {0.4697, 0.0, 2.0 / 3.0};
  const double o[3] = {0.4135, 0.2669, 0.7857};
  char text[400];
  // 17 significant digits bring a double back unchanged, so the shift adds no rounding from the
  // text.
  std::snprintf(text, sizeof text, "Si1 Si %.17g %.17g %.17g 0.007\nO1 O %.17g %.17g %.17g 0.014\n",
                si[0] + shift[0], si[1] + shift[1], si[2] + shift[2], o[0] + shift[0],
                o[1] + shift[1], o[2] + shift[2]);
  return site_loop_header + text;
}
std::string quartz_in_its_own_origin() {
  // The operators and the atoms must move by the same amount: these 24ths are repeated as
  // fractions in the call of quartz_sites below. With this shift y,x,-z becomes
  // y+1/24,x+23/24,-z+1/3.
  const std::array<int, 3> shift = {3, 2, 4};  // 24ths
  std::vector<test_op> ops;
  for (const test_op& op : closure(quartz_generators)) ops.push_back(in_shifted_origin(op, shift));
  return quartz_cell + operator_loop(ops) + quartz_sites({3 / 24.0, 2 / 24.0, 4 / 24.0});
}

// ---------------------------------------------------------------------------------------------
// One structure written two ways gives one list.

struct same_structure_case {
  const char* name;
  // GoogleTest prints the parameter of a failing case; this shows its name in place of two whole
  // CIFs.
  friend void PrintTo(const same_structure_case& c, std::ostream* os) { *os << c.name; }
  std::string reference;
  std::string other;
};

class same_structure : public ::testing::TestWithParam<same_structure_case> {};

TEST_P(same_structure, gives_the_same_reflections) {
  const auto reference = crystal::from_cif_text(GetParam().reference, "a.cif").reflections(0.7, INFINITY);
  const auto other = crystal::from_cif_text(GetParam().other, "b.cif").reflections(0.7, INFINITY);
  // Two empty or very short lists would agree without proving anything.
  ASSERT_GT(reference.size(), 20u);
  // Has to end the test on failure, because the loop reads both lists with one index.
  ASSERT_EQ(reference.size(), other.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << reference[i].hkl[0] << " " << reference[i].hkl[1] << " "
                                    << reference[i].hkl[2]);
    // Comparing by index also requires both files to list the reflections in the same order and by
    // the same representative hkl.
    EXPECT_EQ(reference[i].hkl, other[i].hkl);
    EXPECT_EQ(reference[i].multiplicity, other[i].multiplicity);
    EXPECT_NEAR(reference[i].d, other[i].d, 1e-12);
    // The tolerance is scaled by the first reflection, not by the one compared, since a very weak
    // reflection would leave no room for rounding.
    EXPECT_NEAR(reference[i].f_squared, other[i].f_squared, 1e-9 * reference[0].f_squared);
  }
}

// The first of each pair is the plainly stated form and the second is the one under test. For the
// formula case, Z = 8 asks for 8 Mg, 16 Al and 32 O, just what the sites give in origin choice 2.
// The names become test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    table, same_structure,
    ::testing::Values(
        // The O atoms of spinel collide in origin choice 1: the data decide.
        same_structure_case{"spinel_named_without_its_origin", spinel_named("F d -3 m :2"),
                            spinel_named("F d -3 m")},
        same_structure_case{"spinel_with_its_formula_and_z", spinel_named("F d -3 m :2"),
                            spinel_named("F d -3 m",
                                         "_chemical_formula_sum 'Mg Al2 O4'\n"
                                         "_cell_formula_units_Z 8\n")},
        same_structure_case{"spinel_by_its_operators", spinel_named("F d -3 m :2"),
                            spinel_by_operators()},
        same_structure_case{"spinel_by_its_hall_symbol", spinel_named("F d -3 m :2"),
                            spinel_cell + "_space_group_name_Hall '-F 4vw 2vw 3'\n" +
                                spinel_sites},
        same_structure_case{"quartz_in_an_origin_no_table_lists",
                            quartz_cell + "_space_group_name_H-M_alt 'P 32 2 1'\n" +
                                quartz_sites({0, 0, 0}),
                            quartz_in_its_own_origin()},
        same_structure_case{"rutile_aniso_b", rutile_aniso("U"), rutile_aniso("B")},
        same_structure_case{"rutile_aniso_beta", rutile_aniso("U"), rutile_aniso("beta")}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Read in origin choice 1, spinel's strongest line would be 220; it is 311 (Cu Ka1, m |F|^2 Lp).
TEST(spinel, in_origin_choice_2_has_311_strongest_as_measured) {
  const auto reflections = crystal::from_cif_text(spinel_named("F d -3 m"), "s.cif")
                               .reflections(1.0, INFINITY);
  const auto intensity = [](const hkl_reflection& r) {
    // Bragg's law, sin(theta) = lambda / 2d. It has a solution only for d of at least 1.540593 / 2
    // = 0.77 A.
    const double theta = std::asin(1.540593 / (2 * r.d));
    const double c = std::cos(2 * theta);
    // Multiplicity times |F|^2 times the Lorentz-polarisation factor of a powder, (1 + cos^2
    // 2theta) / (sin^2 theta cos theta). It favours low angles, so |F|^2 alone could name another
    // line as the strongest.
    return r.multiplicity * r.f_squared * (1 + c * c) /
           (std::sin(theta) * std::sin(theta) * std::cos(theta));
  };
  // Points into `reflections`, which must not be empty and must outlive the pointer.
  const hkl_reflection* strongest = &reflections.front();
  for (const hkl_reflection& r : reflections)
    if (intensity(r) > intensity(*strongest)) strongest = &r;
  EXPECT_EQ(strongest->hkl, (miller{3, 1, 1}));
}

// ---------------------------------------------------------------------------------------------
// Hand sums over every atom of the cell (P1 images).

double s_of(double d) { return 1.0 / (2.0 * d); }
// The damping of an amplitude, not of an intensity: it is squared along with f in the tests. For U
// = 0.02 and d = 1, s is 0.5 and the factor is exp(-0.395) = 0.67.
double dw(double u, double d) {
  const double s = s_of(d);
  return std::exp(-8 * std::numbers::pi * std::numbers::pi * u * s * s);
}

// Rock salt with Na split 0.17 A off its site along the cube axes (24e, x = 0.03, a sixth
// occupied): six Na around each origin of the F lattice.
TEST(split_site, each_image_counts_with_the_occupancy_of_the_file) {
  // The same x as in the Na1 row below. Neighbouring images on two axes are 0.03 * 5.6402 * 1.414
  // = 0.239 A apart: more than same_atom_distance, so they stay separate atoms, and less than
  // near_image_distance, so the reader is told.
  const double x = 0.03;
  const std::string cif = "data_nacl\n" + cell_text(5.6402, 5.6402, 5.6402, 90, 90, 90) +
                          "_space_group_name_H-M_alt 'F m -3 m'\n" + site_loop_header +
                          "_atom_site_occupancy\n"
                          "Na1 Na 0.03 0 0 0.02 0.16666666667\nCl1 Cl 0.5 0.5 0.5 0.015 1\n";
  const crystal nacl = crystal::from_cif_text(cif, "split.cif");
  const auto reflections = nacl.reflections(0.6, INFINITY);
  ASSERT_GT(reflections.size(), 20u);
  for (const hkl_reflection& r : reflections) {
    const auto [h, k, l] = r.hkl;
    SCOPED_TRACE(::testing::Message() << h << " " << k << " " << l);
    const double na = testing::sodium_f.at(s_of(r.d)) * dw(0.02, r.d);
    const double cl = testing::chlorine_f.at(s_of(r.d)) * dw(0.015, r.d);
    // The four F-lattice translations give 4 (h, k, l all odd or all even).
    const double f = 4 * (na * 0.16666666667 * 2 *
                              (std::cos(two_pi * h * x) + std::cos(two_pi * k * x) +
                               std::cos(two_pi * l * x)) +
                          cl * std::cos(std::numbers::pi * (h + k + l)));
    // The added 1 leaves room for rounding when Na and Cl nearly cancel and f * f is close to 0.
    EXPECT_NEAR(r.f_squared, f * f, 1e-9 * (1 + f * f));
  }
  ASSERT_EQ(nacl.summary().warnings.size(), 1u);
  EXPECT_EQ(nacl.summary().warnings[0],
            "split.cif:17: atom site Na1 is 0.239 A from its own symmetry image: taken as a "
            "split site, each image an atom of occupancy 0.1667");
}

// Magnesium (hcp, P 63/m m c) with its atom on 2c = (1/3, 2/3, 1/4) written to three decimals:
// the atom is put back on the special position, the sum runs over its two exact positions.
TEST(special_position, written_to_three_decimals_is_the_exact_position) {
  // The first four numbers and the last add up to 11.99, close to the 12 electrons of Mg, as a
  // Cromer-Mann sum should at s = 0.
  constexpr testing::cromer_mann magnesium_f{
      {5.4204, 2.1735, 1.2269, 2.3073}, {2.8275, 79.2611, 0.3808, 7.1937}, 0.8584};
  // 0.333 and 0.667 are each 1/3000 off, which puts the atom 0.0019 A from the exact point. Its
  // images under the operators that keep that point are then less than 0.004 A away, far below
  // same_atom_distance, and merge into one atom.
  const std::string cif = "data_mg\n" + cell_text(3.2094, 3.2094, 5.2108, 90, 90, 120) +
                          "_space_group_name_H-M_alt 'P 63/m m c'\n" + site_loop_header +
                          "Mg1 Mg 0.333 0.667 0.25 0.01\n";
  const crystal mg = crystal::from_cif_text(cif, "mg.cif");
  // An atom that was put back must not be reported as a split site.
  EXPECT_TRUE(mg.summary().warnings.empty());
  const auto reflections = mg.reflections(0.7, INFINITY);
  ASSERT_GT(reflections.size(), 10u);
  for (const hkl_reflection& r : reflections) {
    const auto [h, k, l] = r.hkl;
    SCOPED_TRACE(::testing::Message() << h << " " << k << " " << l);
    const double f = magnesium_f.at(s_of(r.d)) * dw(0.01, r.d);
    // One term for (1/3, 2/3, 1/4) and one for (2/3, 1/3, 3/4). For 002 both are -1 and the
    // squared norm is 4; for 100 they add up to -1 and give 1; for 001 they cancel.
    const std::complex<double> sum =
        std::polar(1.0, two_pi * (h / 3.0 + 2 * k / 3.0 + l / 4.0)) +
        std::polar(1.0, two_pi * (2 * h / 3.0 + k / 3.0 + 3 * l / 4.0));
    EXPECT_NEAR(r.f_squared, f * f * std::norm(sum), 1e-9 * f * f);
  }
}

const std::string silicon_sites = site_loop_header + "Si1 Si 0 0 0 0.006\n";
// Six lines like other cells, and shared by the silicon and the rock salt cases below, where only
// the symmetry and the warnings matter and not the true size of the cell.
const std::string cubic_5_43 = cell_text(5.43, 5.43, 5.43, 90, 90, 90);

TEST(data_blocks, block_names_the_one_to_read) {
  const std::string text = spinel_named("F d -3 m :2") + "data_si\n" + cubic_5_43 +
                           "_space_group_name_H-M_alt 'F d -3 m:1'\n" + silicon_sites;
  // SI finds data_si, so the case of a block name does not count, and the summary gives the name
  // as the file spells it. The spinel block comes first, so a reader that ignored the name would
  // fail. A block asked for by name also brings no warning that the file holds others.
  const crystal si = crystal::from_cif_text(text, "two.cif", {"SI"});
  EXPECT_EQ(si.summary().block, "si");
  EXPECT_EQ(si.summary().space_group, "F d -3 m:1");
  EXPECT_TRUE(si.summary().warnings.empty());
}

// ---------------------------------------------------------------------------------------------
// Cells written coarser than their group's symmetry are fitted to it.

// b = a + 0.00007, a written to four decimals (0.0002), b to five (0.00002): the fitted a = b
// weights each a^2 by 1 / (2 a precision)^2.
TEST(coarse_cell, lengths_are_fitted_within_their_digits_each_weighted_by_its_precision) {
  const std::string cif = "data_rutile\n_cell_length_a 4.5937\n_cell_length_b 4.59377\n"
                          "_cell_length_c 2.9587\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
                          "_cell_angle_gamma 90\n_space_group_name_H-M_alt 'P 42/m n m'\n" +
                          site_loop_header + "Ti1 Ti 0 0 0 0.0066\nO1 O 0.3048 0.3048 0 0.007\n";
  // An error e in a changes a^2 by about 2 a e, hence these weights. As b has a tenth of the
  // uncertainty of a, it weighs about 100 times as much, and the fitted length is near 4.593769,
  // close to b.
  const double w_a = 1 / std::pow(2 * 4.5937 * 0.0002, 2);
  const double w_b = 1 / std::pow(2 * 4.59377 * 0.00002, 2);
  const double a = std::sqrt((w_a * 4.5937 * 4.5937 + w_b * 4.59377 * 4.59377) / (w_a + w_b));
  const auto cell = crystal::from_cif_text(cif, "coarse.cif").summary().cell;
  EXPECT_NEAR(cell[0], a, 1e-12);
  EXPECT_NEAR(cell[1], a, 1e-12);
  // c is tied to no other length in this group, so it must come back untouched; hence the exact
  // comparison.
  EXPECT_EQ(cell[2], 2.9587);
  EXPECT_EQ(cell[3], 90.0);
  EXPECT_EQ(cell[5], 90.0);
}

TEST(coarse_cell, a_hexagonal_angle_written_119_999_is_120) {
  const std::string cif = "data_quartz\n_cell_length_a 4.9134\n_cell_length_b 4.9134\n"
                          "_cell_length_c 5.4052\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
                          "_cell_angle_gamma 119.999\n_space_group_name_H-M_alt 'P 32 2 1'\n" +
                          quartz_sites({0, 0, 0});
  const auto cell = crystal::from_cif_text(cif, "coarse.cif").summary().cell;
  EXPECT_EQ(cell[3], 90.0);
  EXPECT_EQ(cell[4], 90.0);
  // Exact, since 120 follows from the symmetry and is not a fitted number. The lengths may move a
  // little in the same fit, but a and b must come out identical.
  EXPECT_EQ(cell[5], 120.0);
  EXPECT_NEAR(cell[0], 4.9134, 2e-4);
  EXPECT_EQ(cell[0], cell[1]);
}

// ---------------------------------------------------------------------------------------------
// What the reader says on standard error.

struct warning_case {
  const char* name;
  friend void PrintTo(const warning_case& c, std::ostream* os) { *os << c.name; }
  std::string cif;
  // The complete list in order; an empty one states that the file is read without a word.
  std::vector<std::string> warnings;
};

class reading_warnings : public ::testing::TestWithParam<warning_case> {};

TEST_P(reading_warnings, name_the_file_the_line_and_what_was_decided) {
  // Whole lists are compared, so a missing, extra, reworded or reordered warning fails. The name
  // w.cif is part of the expected texts.
  EXPECT_EQ(crystal::from_cif_text(GetParam().cif, "w.cif").summary().warnings,
            GetParam().warnings);
}


// Si at 0 0 0 makes 8 atoms in origin choice 1 and 16 in choice 2, so a formula with Z = 8
// decides, and without one both fit. The notes block holds no structure, so spinel is the one read
// and only `other` is reported. A stated multiplicity of 24 leaves 192 / 24 = 8 operations that
// keep Na1 in place, which fits, so its near images need no warning. Adding a line to a shared
// text changes the line numbers expected here.
INSTANTIATE_TEST_SUITE_P(
    table, reading_warnings,
    ::testing::Values(
        warning_case{"origin_decided_by_colliding_atoms",
                     spinel_named("F d -3 m"),
                     {"w.cif:8: F d -3 m has two origin choices and the file names neither: "
                      "origin choice 2 taken, since under origin choice 1 atoms of O1 and O1 "
                      "come 0.28 A apart"}},
        warning_case{"origin_decided_by_the_formula",
                     "data_si\n" + cubic_5_43 +
                         "_space_group_IT_number 227\n_chemical_formula_sum Si\n"
                         "_cell_formula_units_Z 8\n" + silicon_sites,
                     {"w.cif:8: F d -3 m has two origin choices and the file names neither: "
                      "origin choice 1 taken, since under origin choice 2 the cell would hold "
                      "Si16, not what the formula and Z say"}},
        warning_case{"origin_the_data_cannot_tell",
                     "data_si\n" + cubic_5_43 + "_space_group_name_H-M_alt 'F d -3 m'\n" +
                         silicon_sites,
                     {"w.cif:8: F d -3 m has two origin choices and the file does not say "
                      "which: origin choice 1 taken (both origin choices give atoms apart, and "
                      "no formula with Z to compare); write \"F d -3 m:2\" for the other"}},
        warning_case{"origin_named", "data_si\n" + cubic_5_43 +
                                         "_space_group_name_H-M_alt 'F d -3 m:1'\n" +
                                         silicon_sites,
                     {}},
        warning_case{"marked_anisotropic_without_an_aniso_row",
                     "data_nacl\n" + cubic_5_43 + "_space_group_name_H-M_alt 'F m -3 m'\n" +
                         site_loop_header +
                         "_atom_site_adp_type\nNa1 Na 0 0 0 0.02 Uani\nCl1 Cl 0.5 0.5 0.5 "
                         "0.015 Uiso\n",
                     {"w.cif:17: atom site Na1 is marked anisotropic but has no "
                      "_atom_site_aniso_ row: its isotropic U = 0.02 A^2 is used"}},
        warning_case{"several_structures",
                     "data_notes\n_journal_year 2026\n" + spinel_named("F d -3 m :2") +
                         "data_other\n" + cubic_5_43 + "_space_group_name_H-M_alt 'F d -3 m:1'\n" +
                         silicon_sites,
                     {"w.cif: data block spinel read; the file holds more structures (other): "
                      "--block NAME reads another"}},
        // The file's multiplicity says the six images are six atoms: no word about them.
        warning_case{"split_site_with_its_multiplicity_stated",
                     "data_nacl\n" + cubic_5_43 + "_space_group_name_H-M_alt 'F m -3 m'\n" +
                         site_loop_header +
                         "_atom_site_occupancy\n_atom_site_symmetry_multiplicity\n"
                         "Na1 Na 0.03 0 0 0.02 0.1667 24\nCl1 Cl 0.5 0.5 0.5 0.015 1 4\n",
                     {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tamrix_list
