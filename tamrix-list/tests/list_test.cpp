// The lines of a list: the Ka doublet, widths, the choice of the 50 that tamrix reads, the
// numbers as written, and every bad input with its message and exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "crystal.h"
#include "list_file.h"
#include "list_test_support.h"
#include "radiation.h"
#include "reflection_lines.h"

namespace tamrix_list {
namespace {

using testing::example;
using testing::lines_of;
using testing::run_in_process;
using testing::scratch_dir;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Lorentz-polarisation factor for an unpolarised beam, (1 + cos^2(2theta)) / (sin^2(theta)
// cos(theta)). A constant factor is left out, so only ratios of two values mean anything. For
// silicon 1 1 1 the ratio between 28.51414 and 28.44186 degrees is about 0.9946; half of it is the
// 0.4973 that separates the two intensities in the extended list below.
double lp(double tth) {
  const double t = radians(tth);
  return (1 + std::cos(t) * std::cos(t)) / (std::sin(t / 2) * std::sin(t / 2) * std::cos(t / 2));
}

// Sets only the radiation and the range, both limits in degrees 2theta. Widths and all other
// options keep the defaults of list_options, so a test that depends on widths must set them
// itself.
list_options options_for(const std::string& lambda, double tth_min, double tth_max) {
  list_options options;
  options.radiation = radiation_from(lambda);
  options.tth_min = tth_min;
  options.tth_max = tth_max;
  return options;
}

// The limit of 0.5 A on d only has to lie below what the range can reach: with Cu Ka1 at 100
// degrees the smallest spacing is 1.540593 / (2 sin 50) = 1.0056 A. The surplus reflections are
// cut by lines_in_range, so a much shorter wavelength would need a lower limit here.
std::vector<list_line> silicon_lines(const list_options& options) {
  const crystal si = crystal::from_cif_file(example("silicon.cif"));
  return lines_in_range(si.reflections(0.5, INFINITY), options);
}

TEST(radiation, named_lines_and_the_doublet) {
  EXPECT_EQ(radiation_from("CuKa1").size(), 1u);
  // Line names are matched without regard to case.
  EXPECT_DOUBLE_EQ(radiation_from("cuka1")[0].wavelength, 1.540593);
  const auto doublet = radiation_from("MoKa");
  ASSERT_EQ(doublet.size(), 2u);
  EXPECT_DOUBLE_EQ(doublet[0].wavelength, 0.709300);
  EXPECT_DOUBLE_EQ(doublet[1].wavelength, 0.713590);
  // The weight of the second line is relative to the first: half, the usual ratio of Ka2 to Ka1.
  EXPECT_EQ(doublet[1].weight, 0.5);
  // Text that is a number is taken as the wavelength itself. at(0) throws if the result is empty,
  // which fails the test instead of reading past the end.
  EXPECT_DOUBLE_EQ(radiation_from("1.2").at(0).wavelength, 1.2);
}

// Each reflection gives a Ka1 line and, at its own 2theta, a Ka2 line of half the strength
// times the ratio of the Lorentz-polarisation factors.
TEST(doublet, ka2_lines_sit_at_their_own_bragg_angle_at_half_the_intensity) {
  // The Ka1 list is the reference: its reflections and intensities must all turn up again in the
  // doublet.
  const auto single = silicon_lines(options_for("CuKa1", 20, 100));
  const auto doublet = silicon_lines(options_for("CuKa", 20, 100));
  // Twice the count holds because no silicon reflection has its pair split by 20 or 100 degrees. A
  // limit such as 28.48 would fall between the two lines of 1 1 1, at 28.44186 and 28.51414, so
  // check this when changing the range.
  ASSERT_EQ(doublet.size(), 2 * single.size());
  for (const list_line& one : single) {
    // Looks up the line of this reflection that has the given index into the radiation, 0 for Ka1
    // and 1 for Ka2. Matching by indices and emission avoids any assumption about where the pair
    // stands in the sorted list.
    const auto find = [&](std::size_t emission) {
      return std::find_if(doublet.begin(), doublet.end(), [&](const list_line& l) {
        return l.reflection.hkl == one.reflection.hkl && l.emission == emission;
      });
    };
    const auto ka1 = find(0);
    const auto ka2 = find(1);
    // Both iterators are dereferenced below, so a line not found has to end the test here.
    ASSERT_TRUE(ka1 != doublet.end() && ka2 != doublet.end());
    const double d = one.reflection.d;
    // Bragg's law, 2theta = 2 asin(lambda / 2d). For 1 1 1, d = 3.13560 gives asin(1.540593 /
    // 6.2712) = 14.2209 degrees, so 2theta = 28.4419.
    EXPECT_NEAR(ka1->tth, 2 * std::asin(1.540593 / (2 * d)) * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(ka2->tth, 2 * std::asin(1.544427 / (2 * d)) * 180 / std::numbers::pi, 1e-9);
    // Ka1 has the full weight, so adding Ka2 must not change its intensity.
    EXPECT_NEAR(ka1->intensity, one.intensity, 1e-9);
    // Multiplicity, |F|^2 and scale are the same for both lines and cancel in the ratio. What
    // remains is the weight of 0.5 and the two angle factors; structure factors computed
    // separately for each wavelength would break this equality.
    EXPECT_NEAR(ka2->intensity / ka1->intensity, 0.5 * lp(ka2->tth) / lp(ka1->tth), 1e-12);
  }
  // The lines are merged in angle order, not listed as all Ka1 and then all Ka2. Equal
  // neighbouring angles would also pass.
  EXPECT_TRUE(std::is_sorted(doublet.begin(), doublet.end(),
                             [](const list_line& a, const list_line& b) { return a.tth < b.tth; }));
}

TEST(widths, caglioti_and_the_lorentzian_width_at_each_angle) {
  list_options options = options_for("CuKa1", 20, 100);
  // The initialiser follows the field order: U, V, W, eta, the flag that selects Voigt widths,
  // then the two Lorentzian coefficients. With these values FWHM^2 is lowest at tan(theta) = 0.25,
  // where it is 0.000625 - 0.00125 + 0.004 = 0.003375, so the square root is real at every angle.
  options.widths = {0.01, -0.005, 0.004, 0.3, false, 0, 0};
  for (const list_line& line : silicon_lines(options)) {
    const double t = std::tan(radians(line.tth / 2));
    EXPECT_NEAR(line.fwhm, std::sqrt(0.01 * t * t - 0.005 * t + 0.004), 1e-12);
    EXPECT_EQ(line.eta, 0.3);
  }
  // With U and V zero the Gaussian width is sqrt(0.0025) = 0.05 at every angle, so all the angle
  // dependence is in the Lorentzian width. Its first coefficient goes with tan(theta), the second
  // with 1/cos(theta); the two differ here so that swapping them would show.
  options.widths = {0.0, 0.0, 0.0025, 0.5, true, 0.02, 0.03};
  for (const list_line& line : silicon_lines(options)) {
    const double theta = radians(line.tth / 2);
    EXPECT_NEAR(line.fwhm, 0.05, 1e-12);
    EXPECT_NEAR(line.fwhm_l, 0.02 * std::tan(theta) + 0.03 / std::cos(theta), 1e-12);
  }
}

// Fills only the angle and the intensity, which is all that the selection test compares; the other
// fields keep their defaults.
list_line line_at(double tth, double intensity) {
  list_line line;
  line.tth = tth;
  line.intensity = intensity;
  return line;
}

TEST(selection, the_fifty_strongest_in_2theta_order_or_all_with_the_warning) {
  std::vector<list_line> lines;
  // 37 and 60 have no common factor, so the intensities are 1 to 60, each once, in an order
  // unrelated to the angle: i = 0, 1, 2 gives 1, 38, 15. The 50 strongest are therefore 11 to 60,
  // and the ten left out are 1 to 10, scattered over the range.
  for (int i = 0; i < 60; ++i) lines.push_back(line_at(10.0 + i, (i * 37) % 60 + 1.0));
  const tamrix_selection kept = select_for_tamrix(lines, false);
  ASSERT_EQ(kept.lines.size(), 50u);
  EXPECT_EQ(kept.beyond_tamrix, 10u);
  // Whole numbers this small are exact in a double, so plain equality is enough.
  EXPECT_EQ(kept.weakest_read, 11.0);
  for (std::size_t i = 0; i < kept.lines.size(); ++i) {
    EXPECT_GE(kept.lines[i].intensity, 11.0);
    if (i > 0) {
      // Choosing by strength must not leave the lines in order of strength: the kept ones are
      // still in 2theta order. The angles are all different, so the comparison can be strict.
      EXPECT_LT(kept.lines[i - 1].tth, kept.lines[i].tth);
    }
  }
  EXPECT_EQ(selection_warning(kept, false),
            "60 reflections in range, tamrix reads 50: the 10 weakest are left out (the weakest "
            "kept has intensity 11.00000; --all writes them all)");

  // Writing all lines does not change what tamrix reads, so there is still a warning. It speaks of
  // the first 50 by angle, which here are not the 50 strongest, and quotes the same limit of 11 to
  // show which strengths matter.
  const tamrix_selection all = select_for_tamrix(lines, true);
  EXPECT_EQ(all.lines.size(), 60u);
  EXPECT_EQ(selection_warning(all, true),
            "60 reflections in range, tamrix reads 50: all are written, but tamrix reads only "
            "the first 50 in 2theta order (the 50 strongest reach down to intensity 11.00000)");

  // The limit itself: exactly 50 lines are all kept and the warning is an empty string, so a
  // caller can tell from the text alone whether there is anything to say.
  lines.resize(50);
  EXPECT_EQ(select_for_tamrix(lines, false).lines.size(), 50u);
  EXPECT_EQ(selection_warning(select_for_tamrix(lines, false), false), "");
}

// MIN, MAX and STEP keep their legacy five decimals wherever those give the value back; a step
// of 0.000004 was written as 0.00000, a step tamrix cannot use.
TEST(keyword_number, five_decimals_when_they_suffice_else_every_digit_needed) {
  // The test for five decimals is whether the text reads back as the same value. 0.00001 passes
  // and stays fixed, 5.000001 would become 5.00000 and 0.0123456 would become 0.01235, so both get
  // all their digits, and 4e-06 would vanish to 0.00000.
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {0.01, "0.01000"},      {150.0, "150.00000"}, {10.1, "10.10000"},
      {0.00001, "0.00001"},   {4e-06, "4e-06"},     {0.0123456, "0.0123456"},
      {5.000001, "5.000001"}, {1e-06, "1e-06"},
  };
  for (const auto& row : rows) EXPECT_EQ(keyword_number(row.value), row.text) << row.value;
}

// Five decimals leave 0.0123456 with four significant digits, 0.01235, but 0.00123456 with only
// three, 0.00123, so that one is written with an exponent. Zero has no significant digits to lose
// and stays in the fixed form.
TEST(list_number, five_decimals_or_four_significant_digits) {
  EXPECT_EQ(list_number(1000.0), "1000.00000");
  EXPECT_EQ(list_number(0.0123456), "0.01235");
  EXPECT_EQ(list_number(0.00123456), "1.2346E-03");
  EXPECT_EQ(list_number(0.0), "0.00000");
}

TEST(list_file, header_keywords_and_a_comment_before_each_reflection) {
  // No --lambda is given, so this also fixes the default wavelength, that of Cu Ka1. --xy selects
  // Voigt widths, which is why NPROF is 7 below where the pseudo-Voigt list further down has 5.
  const auto result = run_in_process(
      {example("silicon.cif"), "--range", "20:50", "--step", "0.02", "--xy", "0.01,0.02"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = lines_of(result.out);
  // The first two lines are read by index and the last loop starts at the third, so there must be
  // at least two.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "REFLECTIONS = ALL");
  EXPECT_EQ(lines[1], "WAVELENGTH = 1.540593");
  // MIN is searched for because the number of comment lines above it may change; what follows is
  // checked at fixed distances from it. The two blanks before the equals sign are part of the
  // keyword line.
  const auto keyword = std::find(lines.begin(), lines.end(), "MIN  = 20.00000");
  ASSERT_NE(keyword, lines.end());
  EXPECT_EQ(keyword[1], "MAX  = 50.00000");
  EXPECT_EQ(keyword[2], "STEP = 0.02000");
  EXPECT_EQ(keyword[3], "NPROF = 7");
  EXPECT_EQ(keyword[4], "! 1 1 1  d = 3.13560  m = 8");
  // The ten characters compared are the padded 2theta alone, so the intensity and widths after it
  // are not tested here.
  EXPECT_EQ(keyword[5].substr(0, 10), "  28.44186");
  EXPECT_TRUE(keyword[5].ends_with(" ! 1 1 1")) << keyword[5];
  EXPECT_EQ(keyword[6], "! 2 2 0  d = 1.92016  m = 12");
  // Four keyword lines and two lines for each of the two reflections make eight, with nothing
  // after them. The next silicon reflection, 3 1 1, lies near 56 degrees, beyond the range.
  EXPECT_EQ(keyword + 8, lines.end());
  // Between the wavelength and MIN only comment lines may stand, each starting with an exclamation
  // mark.
  for (auto line = lines.begin() + 2; line != keyword; ++line) EXPECT_EQ(line->front(), '!');
}

// The whole extended list of a doublet: the keywords first, the three numbers of the radiation,
// each reflection line labelled, Ka2 marked on the second line of each pair.
TEST(list_file, extended_list_of_a_doublet_labels_every_line) {
  // The list names the CIF file by the path it was given, so the expected text is built from the
  // scratch path. The data block keeps its own name, silicon, although the copy is called si.cif.
  const scratch_dir dir;
  std::filesystem::copy_file(example("silicon.cif"), dir / "si.cif");
  const auto result = run_in_process({dir / "si.cif", "--lambda", "CuKa", "--range", "20:50"});
  ASSERT_EQ(result.status, 0) << result.err;
  // Each reflection line holds 2theta, intensity, FWHM and eta. For the first, tan(14.22093
  // degrees) = 0.25343, so FWHM^2 = 0.004 * 0.06422 - 0.002 * 0.25343 + 0.003 = 0.00275 and the
  // FWHM is 0.05244. The strongest line, 1 1 1 Ka1, is scaled to 1000 and the others to it, so a
  // change in the scattering factors shows in the 2 2 0 intensities.
  EXPECT_EQ(result.out,
            "REFLECTIONS = ALL\n"
            "WAVELENGTH = 1.540593 1.544427 0.5\n"
            "! Reflection list written by tamrix-list from " +
                dir / "si.cif" +
                " (data block silicon)\n"
                "! F d -3 m:1, a b c = 5.43102 5.43102 5.43102 A, alpha beta gamma = 90 90 90 "
                "deg, 1 site\n"
                "! lambda = 1.540593 A (CuKa1) and 1.544427 A (CuKa2) at 0.5 of the intensity\n"
                "! intensity = m |F|^2 Lp, strongest = 1000\n"
                "! X-rays: form factors of the neutral atoms with f', f'' at 1.540593 A "
                "(Cromer-Liberman)\n"
                "! FWHM^2 = U tan^2(theta) + V tan(theta) + W, U, V, W = 0.004, -0.002, 0.003; "
                "eta = 0.5\n"
                "MIN  = 20.00000\n"
                "MAX  = 50.00000\n"
                "STEP = 0.01000\n"
                "NPROF = 5\n"
                "! 1 1 1  d = 3.13560  m = 8  CuKa1\n"
                "  28.44186 1000.00000 0.05244 0.50000 ! 1 1 1\n"
                "! 1 1 1  d = 3.13560  m = 8  CuKa2\n"
                "  28.51414 497.30350 0.05244 0.50000 ! 1 1 1 Ka2\n"
                "! 2 2 0  d = 1.92016  m = 12  CuKa1\n"
                "  47.30188 652.06264 0.05377 0.50000 ! 2 2 0\n"
                "! 2 2 0  d = 1.92016  m = 12  CuKa2\n"
                "  47.42680 324.08666 0.05379 0.50000 ! 2 2 0 Ka2\n");
}

// Past 50 lines an extended list keeps every one, with no warning: tamrix reads them all.
TEST(list_file, extended_list_keeps_every_line_beyond_fifty) {
  // The same arguments go to the run and to parse_command_line, so the lines counted directly and
  // the lines written come from the same options.
  const std::vector<std::string> args = {example("corundum.cif"), "--lambda", "CuKa", "--range",
                                         "10:150"};
  const auto result = run_in_process(args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const list_options options = parse_command_line(args);
  const crystal corundum = crystal::from_cif_file(example("corundum.cif"));
  // At 150 degrees Cu Ka1 reaches down to 1.540593 / (2 sin 75) = 0.79747 A, so 0.3 A leaves out
  // nothing that belongs in the range.
  const auto lines = lines_in_range(corundum.reflections(0.3, INFINITY), options);
  // Makes sure the example really goes past the 50 lines of the legacy limit; a smaller structure
  // would let the count below agree without testing anything.
  ASSERT_GT(lines.size(), 100u);
  const auto written = lines_of(result.out);
  // Reflection lines start with a blank from the padded angle and carry their label after an
  // exclamation mark. Comment lines start with the mark and keyword lines with a letter, so
  // neither is counted.
  const auto labelled = std::count_if(written.begin(), written.end(), [](const std::string& l) {
    return l.front() == ' ' && l.find(" ! ") != std::string::npos;
  });
  EXPECT_EQ(static_cast<std::size_t>(labelled), lines.size());
}

// --legacy gives, byte for byte, the list of older versions: the 50 strongest lines, no keyword
// of the extended list, no labels, and the warning about those left out.
TEST(list_file, legacy_list_is_the_list_of_older_versions) {
  const scratch_dir dir;
  std::filesystem::copy_file(example("corundum.cif"), dir / "corundum.cif");
  // The program is started inside the scratch directory with a bare file name, so the stored list
  // and the warning do not depend on where that directory is.
  const auto result = testing::run_program(
      TAMRIX_LIST_BINARY,
      {"corundum.cif", "--lambda", "CuKa", "--range", "10:150", "--monochromator", "26.6",
       "--legacy"},
      dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, testing::golden("corundum_cuka_legacy.txt"));
  // 123 lines less the 50 kept gives the 73 left out. The warning goes to standard error, so the
  // list on standard output stays byte for byte the stored one.
  EXPECT_EQ(result.err,
            "tamrix-list: warning: corundum.cif: 123 reflections in range, tamrix reads 50: the 73 "
            "weakest are left out (the weakest kept has intensity 44.23716; --all writes them "
            "all)\n");
  EXPECT_EQ(testing::files_in(dir), std::vector<std::string>{"corundum.cif"});
}

struct bad_case {
  const char* name;
  // Test logs show a case by its name rather than a dump of its bytes.
  friend void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }
  std::string cif;                // written to bad.cif; empty: the file is not written
  std::vector<std::string> args;  // after the CIF file
  // In the table below, 2 is a bad command line, 3 a file that is not readable as CIF, 4 a
  // structure that is incomplete or impossible, 5 a range with no reflection or too many, 6 a
  // width that is not positive, and 16 a file the system does not give.
  int status;
  std::string message;  // after "tamrix-list: "; @ stands for the CIF file's path
};

const std::string cubic_cell =
    "_cell_length_a 5.43\n_cell_length_b 5.43\n_cell_length_c 5.43\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
const std::string silicon_atoms =
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "Si1 0 0 0\n";
const std::string silicon_text =
    "data_x\n" + cubic_cell + "_space_group_name_H-M_alt 'F d -3 m :1'\n" + silicon_atoms;

// A P1 structure of one atom in the cell a b c alpha beta gamma: the cell on lines 2 to 7.
std::string p1_cell(const std::string& numbers) {
  // The numbers are split at blanks and copied as text, not converted, so a message can quote them
  // as typed, such as 2e9. There must be six; a missing one would leave its tag without a value.
  std::istringstream values(numbers);
  std::string text = "data_x\n";
  for (const char* tag : {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                          "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"}) {
    std::string value;
    values >> value;
    text += std::string(tag) + " " + value + "\n";
  }
  return text + "_space_group_name_H-M_alt 'P 1'\n" + silicon_atoms;
}

// Silicon with the site's row `row` under label, fract_x, fract_y, fract_z, occupancy and
// B_iso_or_equiv: the row is line 16.
std::string silicon_site(const std::string& row) {
  return "data_x\n" + cubic_cell +
         "_space_group_name_H-M_alt 'F d -3 m:1'\n"
         "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_occupancy\n_atom_site_B_iso_or_equiv\n" +
         row + "\n";
}

// An aniso loop after silicon_site's: its rows are lines 25 on.
std::string aniso_rows(const std::string& rows) {
  return "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
         "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
         "_atom_site_aniso_U_23\n" +
         rows;
}

// Each row gives name, CIF text, further arguments, status and message. The reflection estimates
// are the volume of the sphere times the cell volume, (4 pi / 3) V / d^3, whatever the symmetry:
// with V = 5.43^3 = 160.1 and d = 0.79747 that is 1322, and with V = 10^6 about 8.26 million.
// Displacements given as B are converted by U = B / (8 pi^2), so -100000 becomes -1266.51. The
// range 30:45 is empty because silicon has 1 1 1 near 28.4 and 2 2 0 near 47.3 degrees.
const std::vector<bad_case> bad_cases = {
    {"missing file", "", {}, 16, "@: cannot open the CIF file (No such file or directory)"},
    {"not CIF", "this is not CIF\n", {}, 3, "@:1:1: expected block header (data_)"},
    {"no data block", "# only a comment\n", {}, 3, "@: no data block"},
    {"unterminated text", "data_x\n_cell_length_a 'five\n", {}, 3, "@:2:21: unterminated 'string'"},
    {"no cell",
     "data_x\n_space_group_name_H-M_alt 'F d -3 m'\n" + silicon_atoms,
     {},
     4,
     "@: no unit cell in data block x (missing _cell_length_a, _cell_length_b, "
     "_cell_length_c, _cell_angle_alpha, _cell_angle_beta, _cell_angle_gamma)"},
    {"cell without gamma",
     "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
     "_cell_angle_beta 90\n_space_group_name_H-M_alt 'P 1'\n" +
         silicon_atoms,
     {},
     4,
     "@: no unit cell in data block x (missing _cell_angle_gamma)"},
    {"negative length",
     "data_x\n_cell_length_a -5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
     "_cell_angle_beta 90\n_cell_angle_gamma 90\n",
     {},
     4,
     "@:2: _cell_length_a = -5 is not a length in angstroms"},
    {"no symmetry",
     "data_x\n" + cubic_cell + silicon_atoms,
     {},
     4,
     "@: no symmetry in data block x (no symmetry operators, Hall symbol, space group name or "
     "number)"},
    {"unknown space group",
     "data_x\n" + cubic_cell + "_symmetry_space_group_name_H-M 'X y z'\n" + silicon_atoms,
     {},
     4,
     "@:8: unknown space group \"X y z\""},
    {"unknown group number",
     "data_x\n" + cubic_cell + "_space_group_IT_number 231\n" + silicon_atoms,
     {},
     4,
     "@:8: unknown space group number 231"},
    {"operators that are not a group",
     "data_x\n" + cubic_cell + "loop_\n_space_group_symop_operation_xyz\nx,y,z\n-x,y,z\n" +
         "x,-y,z\n" + silicon_atoms,
     {},
     4,
     "@:8: the symmetry operators of _space_group_symop_operation_xyz are not a group: the "
     "product of -x,y,z and x,-y,z, -x,-y,z, is missing"},
    // The cubic metric nearest to 5.0, 6.0, 5.0 (each a^2 weighted by 1 / (2 a 0.2)^2) has
    // a = 5.276: b is 0.72 off, more than its one decimal allows.
    {"cell of the wrong symmetry",
     "data_x\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 5.0\n_cell_angle_alpha 90\n"
     "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_name_H-M_alt 'F d -3 m :1'\n" +
         silicon_atoms,
     {},
     4,
     "@:3: the cell does not have the symmetry of F d -3 m:1: _cell_length_b = 6.0 where the "
     "symmetry makes it 5.27589 (off by 0.724107, more than the 0.2 its digits allow)"},
    // Standard uncertainties, when given, are the precision: 0.0002 apart is twice 0.0001.
    {"cell off by more than its standard uncertainty",
     "data_x\n_cell_length_a 5.4310(1)\n_cell_length_b 5.4314(1)\n_cell_length_c 5.4310(1)\n"
     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
     "_space_group_name_H-M_alt 'F d -3 m :1'\n" +
         silicon_atoms,
     {},
     4,
     "@:3: the cell does not have the symmetry of F d -3 m:1: _cell_length_b = 5.4314(1) where "
     "the symmetry makes it 5.43113 (off by 0.000266676, more than the 0.0001 its digits "
     "allow)"},
    {"unknown Hall symbol",
     "data_x\n" + cubic_cell + "_space_group_name_Hall '-Q 4 2'\n" + silicon_atoms,
     {},
     4,
     "@:8: unknown Hall symbol \"-Q 4 2\""},
    {"no atoms",
     "data_x\n" + cubic_cell + "_space_group_name_H-M_alt 'F d -3 m'\n",
     {},
     4,
     "@: no atoms in data block x (no _atom_site_ loop with label and fract_x, fract_y, fract_z)"},
    {"unknown element",
     silicon_text + "Xx1 0.25 0.25 0.25\n",
     {},
     4,
     "@:15: atom site Xx1: unknown element \"Xx1\""},
    {"wavelength too long for the range",
     silicon_text,
     {"--lambda", "20"},
     5,
     "@: the wavelength is too long for the range: no reflection has a spacing of lambda / "
     "(2 sin(theta_max)) = 10.35276 A or more"},
    {"nothing in range",
     silicon_text,
     {"--range", "30:45"},
     5,
     "@: no reflection in the range 30 to 45 degrees 2theta"},
    {"negative width",
     silicon_text,
     {"--uvw", "0,0,-0.01"},
     6,
     "reflection 1 1 1 at 2theta = 28.44732: the FWHM^2 comes out -0.01, not a positive width "
     "(see --uvw and --xy)"},
    {"zero Lorentzian width, named with its line of the doublet",
     silicon_text,
     {"--lambda", "CuKa", "--xy", "0,0"},
     6,
     "reflection 1 1 1 CuKa1 at 2theta = 28.44732: the Lorentzian FWHM comes out 0, not a "
     "positive width (see --uvw and --xy)"},
    // A flat cell listed 56 reflections; angles no cell has ended in "no reflection in the range".
    {"flat cell",
     p1_cell("5 5 5 120 120 120"),
     {},
     4,
     "@:5: the cell angles alpha, beta, gamma = 120 120 120 enclose no volume: no cell has them"},
    {"angles no cell has",
     p1_cell("5 5 5 10 10 100"),
     {},
     4,
     "@:5: the cell angles alpha, beta, gamma = 10 10 100 enclose no volume: no cell has them"},
    // Its indices overflowed an int.
    {"cell length beyond any cell",
     p1_cell("2e9 5 5 90 90 90"),
     {},
     4,
     "@:2: _cell_length_a = 2e9 is longer than any cell (at most 100000 angstroms)"},
    // 16 s and 1.15 GB before; refused before anything is computed.
    {"more reflections than the limit",
     p1_cell("100 100 100 90 90 90"),
     {},
     5,
     "@: about 8259356 reflections lie in the sphere d >= 0.79747 A, more than the limit of "
     "2000000 (a smaller range, or --max-reflections 8259356, lists them)"},
    {"more reflections than a limit given",
     silicon_text,
     {"--max-reflections", "100"},
     5,
     "@: about 1322 reflections lie in the sphere d >= 0.79747 A, more than the limit of 100 (a "
     "smaller range, or --max-reflections 1322, lists them)"},
    // NaN intensities were written with status 0.
    {"negative occupancy",
     silicon_site("Si1 0 0 0 -0.5 0.5"),
     {},
     4,
     "@:16: atom site Si1: occupancy -0.5 is negative"},
    {"occupancy far beyond 1",
     silicon_site("Si1 0 0 0 1e300 0.5"),
     {},
     4,
     "@:16: atom site Si1: occupancy 1e+300 is no occupancy: a full site has 1"},
    {"displacement so negative it overflows",
     silicon_site("Si1 0 0 0 1 -1e5"),
     {},
     4,
     "@:16: atom site Si1: displacement U = -1266.51 A^2 (B = -100000 A^2) is no displacement: "
     "it is below -0.1 A^2"},
    {"anisotropic displacement far below zero",
     silicon_site("Si1 0 0 0 1 0.5") + aniso_rows("Si1 -0.5 0.01 0.01 0 0 0\n"),
     {},
     4,
     "@:25: atom site Si1: U11 = -0.5 A^2 is no displacement: it is below -0.1 A^2"},
    {"unknown option", silicon_text, {"--lambada", "1"}, 2, "unknown option \"--lambada\""},
    {"wavelength too short",
     silicon_text,
     {"--lambda", "0.0001"},
     2,
     "--lambda: \"0.0001\" is neither a wavelength of 0.001 angstrom or more nor a known line (" +
         known_line_names() + ")"},
    {"limit of no reflection",
     silicon_text,
     {"--max-reflections", "0"},
     2,
     "--max-reflections: \"0\" is not a count of reflections from 1 to 1e12"},
    {"neutrons at an X-ray line",
     silicon_text,
     {"--neutron"},
     2,
     "--neutron needs --lambda with the wavelength in angstroms, not an X-ray line"},
    {"neutrons through a monochromator",
     silicon_text,
     {"--neutron", "--lambda", "1.5", "--monochromator", "26.6"},
     2,
     "--monochromator (the polarisation of X-rays) does not apply with --neutron"},
    {"no such data block", silicon_text, {"--block", "y"}, 4, "@: no data block y (the file holds x)"},
    {"no neutron scattering length",
     "data_x\n" + cubic_cell + "_space_group_name_H-M_alt 'P 1'\n" +
         "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
         "Po1 0 0 0\n",
     {"--neutron", "--lambda", "1.5"},
     4,
     "@:14: atom site Po1: no neutron scattering length for Po"},
    {"unknown line",
     silicon_text,
     {"--lambda", "ZnKa"},
     2,
     "--lambda: \"ZnKa\" is neither a wavelength of 0.001 angstrom or more nor a known line (" +
         known_line_names() + ")"},
    {"eta and xy",
     silicon_text,
     {"--eta", "0.2", "--xy", "0,0.01"},
     2,
     "--eta (pseudo-Voigt widths) and --xy (Voigt widths) exclude each other"},
    {"range backwards",
     silicon_text,
     {"--range", "50:10"},
     2,
     "--range: \"50:10\" is not MIN:MAX with 0 <= MIN < MAX < 180 (degrees 2theta)"},
    {"two CIF files",
     silicon_text,
     {"other.cif"},
     2,
     "one CIF file only (\"@\", then \"other.cif\")"},
};

// Only carries the row to the test. The rows are attached by the instantiation at the end of the
// file, without which no case would run.
class bad_input : public ::testing::TestWithParam<bad_case> {};

TEST_P(bad_input, stops_with_a_message_naming_the_file_and_line_and_its_status) {
  const bad_case& c = GetParam();
  const scratch_dir dir;
  const std::string cif = dir / "bad.cif";
  // An empty text means no file at all, which is how the missing file case is made; an empty file
  // would be a different error.
  if (!c.cif.empty()) dir.write("bad.cif", c.cif);
  std::vector<std::string> args = {cif};
  // The CIF file comes first and the case's arguments after it, so the case with two files can
  // expect this path to be named first and other.cif second.
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.insert(args.end(), {"-o", dir / "list.txt"});
  const auto result = run_in_process(args);
  std::string message = c.message;
  // Messages about the options alone hold no @, and the loop then leaves them as they are.
  for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@'))
    message.replace(at, 1, cif);
  EXPECT_EQ(result.status, c.status);
  // Only the first line of standard error is compared. at(0) throws when nothing was printed,
  // which also fails the case.
  EXPECT_EQ(lines_of(result.err).at(0), "tamrix-list: " + message);
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "list.txt")) << "no list is left";
}

// Needs neither arguments nor a status: each case runs with the same range and must end with
// status 0.
struct warned_case {
  const char* name;
  friend void PrintTo(const warned_case& c, std::ostream* os) { *os << c.name; }
  std::string cif;
  std::string warning;  // after "tamrix-list: warning: "; @ stands for the CIF file's path
};

// Values a refinement can give but no crystal has: the list is written, with a warning that
// names the line.
const std::vector<warned_case> warned_cases = {
    {"occupancy above 1",
     silicon_site("Si1 0 0 0 2 0.5"),
     "@:16: atom site Si1: occupancy 2 is more than 1 (taken as given)"},
    {"negative displacement",
     silicon_site("Si1 0 0 0 1 -0.5"),
     "@:16: atom site Si1: negative displacement U = -0.00633257 A^2 (B = -0.5 A^2), taken as "
     "given: its lines grow stronger with the angle"},
    {"displacements not positive definite",
     silicon_site("Si1 0 0 0 1 0.5") + aniso_rows("Si1 0.01 0.01 0.01 0.02 0 0\n"),
     "@:25: atom site Si1: its anisotropic displacements are not positive definite (taken as "
     "given)"},
    {"aniso row naming no site",
     silicon_site("Si1 0 0 0 1 0.5") + aniso_rows("Si1 0.01 0.01 0.01 0 0 0\nO9 0.01 0.01 0.01 0 0 0\n"),
     "@:26: anisotropic displacements of O9 name no atom site (ignored)"},
};

class warned_input : public ::testing::TestWithParam<warned_case> {};

TEST_P(warned_input, writes_the_list_with_a_warning_naming_the_line) {
  const warned_case& c = GetParam();
  const scratch_dir dir;
  const std::string cif = dir / "warned.cif";
  dir.write("warned.cif", c.cif);
  const auto result = run_in_process({cif, "--range", "20:50", "-o", dir / "list.txt"});
  std::string warning = c.warning;
  // Every warning in the table must hold an @, because replace throws when given the position of a
  // character that was not found.
  warning.replace(warning.find('@'), 1, cif);
  EXPECT_EQ(result.status, 0);
  // The whole of standard error is compared, so a second warning would fail the case too.
  EXPECT_EQ(result.err, "tamrix-list: warning: " + warning + "\n");
  // The line break right after the indices picks out the end of a reflection line; the comment
  // line above it goes on with the spacing d. Finding it shows that the list holds reflections and
  // not just its header.
  EXPECT_NE(dir.read("list.txt").find("! 1 1 1\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(table, warned_input, ::testing::ValuesIn(warned_cases),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "occupancy above 1" becomes occupancy_above_1. Names within
                           // a table must still differ after this change. The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Files the CIF cannot be read from: the reason is the system's, and nothing is left.
TEST(cif_file, that_cannot_be_read_says_why) {
  const scratch_dir dir;
  // On Linux a directory can be opened for reading and fails only at the first read, so it tests
  // the read error apart from the missing file case above, which fails on opening.
  std::filesystem::create_directory(dir / "a_directory.cif");
  // /dev/zero never ends and never gives a line break, so only the limit on the length of a line
  // can stop the reading.
  const struct {
    std::string cif;
    int status;
    std::string message;
  } rows[] = {
      // Said "no data block" (status 3).
      {dir / "a_directory.cif", 16,
       dir / "a_directory.cif" + ": cannot read the CIF file (Is a directory)"},
      // Grew by 1 GB in 5 s; under a limit the failed read was swallowed.
      {"/dev/zero", 3,
       "/dev/zero:1: a line longer than 1048576 characters: this is not a CIF file; not read "
       "further"},
  };
  for (const auto& row : rows) {
    const auto result = run_in_process({row.cif, "-o", dir / "list.txt"});
    EXPECT_EQ(result.status, row.status) << row.cif;
    EXPECT_EQ(result.err, "tamrix-list: " + row.message + "\n");
    // The directory made above must be all that remains: neither list.txt nor a temporary file may
    // be left by a run that failed while reading.
    EXPECT_EQ(testing::files_in(dir), std::vector<std::string>{"a_directory.cif"});
  }
}

// Several editors save a byte order mark; it was refused as "not CIF".
TEST(cif_file, byte_order_mark_is_skipped) {
  const scratch_dir dir;
  dir.write("plain.cif", silicon_text);
  // The same text with the three bytes of the UTF-8 mark in front, so any difference between the
  // two lists comes from the mark.
  dir.write("marked.cif", "\xEF\xBB\xBF" + silicon_text);
  const auto plain = run_in_process({dir / "plain.cif", "--range", "20:50"});
  const auto marked = run_in_process({dir / "marked.cif", "--range", "20:50"});
  ASSERT_EQ(marked.status, 0) << marked.err;
  std::string expected = plain.out;
  const std::size_t name = expected.find("plain.cif");
  // The header names the file read, the one place where the lists may differ. 9 is the length of
  // "plain.cif"; if the name were not there, replace would throw and fail the test.
  expected.replace(name, 9, "marked.cif");
  EXPECT_EQ(marked.out, expected);
}

// The list named as the CIF file itself, or through a link to it, would destroy the structure.
TEST(list_output, that_is_the_cif_file_is_refused_and_the_cif_kept) {
  const scratch_dir dir;
  dir.write("si.cif", silicon_text);
  // The target is relative and resolved from the link's own directory, so the link leads to the
  // copy in the scratch directory.
  std::filesystem::create_symlink("si.cif", dir / "link.txt");
  // The link has a different name from the CIF file, so comparing the paths as text would not
  // catch it.
  for (const std::string& output : {dir / "si.cif", dir / "link.txt"}) {
    const auto result = run_in_process({dir / "si.cif", "-o", output});
    EXPECT_EQ(result.status, 16) << output;
    EXPECT_EQ(result.err, "tamrix-list: " + output +
                              ": is the CIF file read; the list is not written over it\n");
    // Read back after each attempt, since a refusal that came only after the file had been opened
    // for writing could already have emptied it.
    EXPECT_EQ(dir.read("si.cif"), silicon_text) << output;
  }
}

// Runs bad_input once for each row of bad_cases. Punctuation counts character by character, so
// "width, named" turns into width__named with two underscores.
INSTANTIATE_TEST_SUITE_P(table, bad_input, ::testing::ValuesIn(bad_cases),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace tamrix_list
