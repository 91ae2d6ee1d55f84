// The lines of a list: the Ka doublet, widths, the choice of the 50 that tamrix reads, the
// numbers as written, and every bad input with its message and exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>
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

double lp(double tth) {
  const double t = radians(tth);
  return (1 + std::cos(t) * std::cos(t)) / (std::sin(t / 2) * std::sin(t / 2) * std::cos(t / 2));
}

list_options options_for(const std::string& lambda, double tth_min, double tth_max) {
  list_options options;
  options.radiation = radiation_from(lambda);
  options.tth_min = tth_min;
  options.tth_max = tth_max;
  return options;
}

std::vector<list_line> silicon_lines(const list_options& options) {
  const crystal si = crystal::from_cif_file(example("silicon.cif"));
  return lines_in_range(si.reflections(0.5, INFINITY), options);
}

TEST(radiation, named_lines_and_the_doublet) {
  EXPECT_EQ(radiation_from("CuKa1").size(), 1u);
  EXPECT_DOUBLE_EQ(radiation_from("cuka1")[0].wavelength, 1.540593);
  const auto doublet = radiation_from("MoKa");
  ASSERT_EQ(doublet.size(), 2u);
  EXPECT_DOUBLE_EQ(doublet[0].wavelength, 0.709300);
  EXPECT_DOUBLE_EQ(doublet[1].wavelength, 0.713590);
  EXPECT_EQ(doublet[1].weight, 0.5);
  EXPECT_DOUBLE_EQ(radiation_from("1.2").at(0).wavelength, 1.2);
}

// Each reflection gives a Ka1 line and, at its own 2theta, a Ka2 line of half the strength
// times the ratio of the Lorentz-polarisation factors.
TEST(doublet, ka2_lines_sit_at_their_own_bragg_angle_at_half_the_intensity) {
  const auto single = silicon_lines(options_for("CuKa1", 20, 100));
  const auto doublet = silicon_lines(options_for("CuKa", 20, 100));
  ASSERT_EQ(doublet.size(), 2 * single.size());
  for (const list_line& one : single) {
    const auto find = [&](std::size_t emission) {
      return std::find_if(doublet.begin(), doublet.end(), [&](const list_line& l) {
        return l.reflection.hkl == one.reflection.hkl && l.emission == emission;
      });
    };
    const auto ka1 = find(0);
    const auto ka2 = find(1);
    ASSERT_TRUE(ka1 != doublet.end() && ka2 != doublet.end());
    const double d = one.reflection.d;
    EXPECT_NEAR(ka1->tth, 2 * std::asin(1.540593 / (2 * d)) * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(ka2->tth, 2 * std::asin(1.544427 / (2 * d)) * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(ka1->intensity, one.intensity, 1e-9);
    EXPECT_NEAR(ka2->intensity / ka1->intensity, 0.5 * lp(ka2->tth) / lp(ka1->tth), 1e-12);
  }
  EXPECT_TRUE(std::is_sorted(doublet.begin(), doublet.end(),
                             [](const list_line& a, const list_line& b) { return a.tth < b.tth; }));
}

TEST(widths, caglioti_and_the_lorentzian_width_at_each_angle) {
  list_options options = options_for("CuKa1", 20, 100);
  options.widths = {0.01, -0.005, 0.004, 0.3, false, 0, 0};
  for (const list_line& line : silicon_lines(options)) {
    const double t = std::tan(radians(line.tth / 2));
    EXPECT_NEAR(line.fwhm, std::sqrt(0.01 * t * t - 0.005 * t + 0.004), 1e-12);
    EXPECT_EQ(line.eta, 0.3);
  }
  options.widths = {0.0, 0.0, 0.0025, 0.5, true, 0.02, 0.03};
  for (const list_line& line : silicon_lines(options)) {
    const double theta = radians(line.tth / 2);
    EXPECT_NEAR(line.fwhm, 0.05, 1e-12);
    EXPECT_NEAR(line.fwhm_l, 0.02 * std::tan(theta) + 0.03 / std::cos(theta), 1e-12);
  }
}

list_line line_at(double tth, double intensity) {
  list_line line;
  line.tth = tth;
  line.intensity = intensity;
  return line;
}

TEST(selection, the_fifty_strongest_in_2theta_order_or_all_with_the_warning) {
  std::vector<list_line> lines;
  for (int i = 0; i < 60; ++i) lines.push_back(line_at(10.0 + i, (i * 37) % 60 + 1.0));
  const tamrix_selection kept = select_for_tamrix(lines, false);
  ASSERT_EQ(kept.lines.size(), 50u);
  EXPECT_EQ(kept.beyond_tamrix, 10u);
  EXPECT_EQ(kept.weakest_read, 11.0);
  for (std::size_t i = 0; i < kept.lines.size(); ++i) {
    EXPECT_GE(kept.lines[i].intensity, 11.0);
    if (i > 0) {
      EXPECT_LT(kept.lines[i - 1].tth, kept.lines[i].tth);
    }
  }
  EXPECT_EQ(selection_warning(kept, false),
            "60 reflections in range, tamrix reads 50: the 10 weakest are left out (the weakest "
            "kept has intensity 11.00000; --all writes them all)");

  const tamrix_selection all = select_for_tamrix(lines, true);
  EXPECT_EQ(all.lines.size(), 60u);
  EXPECT_EQ(selection_warning(all, true),
            "60 reflections in range, tamrix reads 50: all are written, but tamrix reads only "
            "the first 50 in 2theta order (the 50 strongest reach down to intensity 11.00000)");

  lines.resize(50);
  EXPECT_EQ(select_for_tamrix(lines, false).lines.size(), 50u);
  EXPECT_EQ(selection_warning(select_for_tamrix(lines, false), false), "");
}

TEST(list_number, five_decimals_or_four_significant_digits) {
  EXPECT_EQ(list_number(1000.0), "1000.00000");
  EXPECT_EQ(list_number(0.0123456), "0.01235");
  EXPECT_EQ(list_number(0.00123456), "1.2346E-03");
  EXPECT_EQ(list_number(0.0), "0.00000");
}

TEST(list_file, header_keywords_and_a_comment_before_each_reflection) {
  const auto result = run_in_process(
      {example("silicon.cif"), "--range", "20:50", "--step", "0.02", "--xy", "0.01,0.02"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = lines_of(result.out);
  const auto keyword = std::find(lines.begin(), lines.end(), "MIN  = 20.00000");
  ASSERT_NE(keyword, lines.end());
  EXPECT_EQ(keyword[1], "MAX  = 50.00000");
  EXPECT_EQ(keyword[2], "STEP = 0.02000");
  EXPECT_EQ(keyword[3], "NPROF = 7");
  EXPECT_EQ(keyword[4], "! 1 1 1  d = 3.13560  m = 8");
  EXPECT_EQ(keyword[5].substr(0, 10), "  28.44186");
  EXPECT_EQ(keyword[6], "! 2 2 0  d = 1.92016  m = 12");
  EXPECT_EQ(keyword + 8, lines.end());
  for (auto line = lines.begin(); line != keyword; ++line) EXPECT_EQ(line->front(), '!');
}

struct bad_case {
  const char* name;
  // Test logs show a case by its name rather than a dump of its bytes.
  friend void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }
  std::string cif;                // written to bad.cif; empty: the file is not written
  std::vector<std::string> args;  // after the CIF file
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
    {"unknown option", silicon_text, {"--lambada", "1"}, 2, "unknown option \"--lambada\""},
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
     "--lambda: \"ZnKa\" is neither a wavelength in angstroms nor a known line (" +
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

class bad_input : public ::testing::TestWithParam<bad_case> {};

TEST_P(bad_input, stops_with_a_message_naming_the_file_and_line_and_its_status) {
  const bad_case& c = GetParam();
  const scratch_dir dir;
  const std::string cif = dir / "bad.cif";
  if (!c.cif.empty()) dir.write("bad.cif", c.cif);
  std::vector<std::string> args = {cif};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.insert(args.end(), {"-o", dir / "list.txt"});
  const auto result = run_in_process(args);
  std::string message = c.message;
  for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@'))
    message.replace(at, 1, cif);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(lines_of(result.err).at(0), "tamrix-list: " + message);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("list.txt"), "") << "no list is written";
}

// The list named as the CIF file itself, or through a link to it, would destroy the structure.
TEST(list_output, that_is_the_cif_file_is_refused_and_the_cif_kept) {
  const scratch_dir dir;
  dir.write("si.cif", silicon_text);
  std::filesystem::create_symlink("si.cif", dir / "link.txt");
  for (const std::string& output : {dir / "si.cif", dir / "link.txt"}) {
    const auto result = run_in_process({dir / "si.cif", "-o", output});
    EXPECT_EQ(result.status, 16) << output;
    EXPECT_EQ(result.err, "tamrix-list: " + output +
                              ": is the CIF file read; the list is not written over it\n");
    EXPECT_EQ(dir.read("si.cif"), silicon_text) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(table, bad_input, ::testing::ValuesIn(bad_cases),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace tamrix_list
