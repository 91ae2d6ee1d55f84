// The real tamrix-list writes a list from an example CIF, the real tamrix simulates it, and the
// reflection table in the header of tamrix's pattern file holds exactly the reflections that
// were computed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "crystal.h"
#include "list_file.h"
#include "list_test_support.h"
#include "reflection_lines.h"

namespace tamrix_list {
namespace {

using testing::example;
using testing::lines_of;
using testing::run_program;
using testing::scratch_dir;

struct header_row {
  int number;
  double tth, intensity, fwhm, eta;
  std::string label;
};

// The rows "!    1    28.44186  1000.00000     0.05244     0.50000" of the pattern file, and
// of an extended list "!    2    28.51414   497.30350     0.05244     0.50000  1 1 1 Ka2".
std::vector<header_row> header_table(const std::string& pattern) {
  std::vector<header_row> rows;
  for (const std::string& line : lines_of(pattern)) {
    header_row row{};
    int end = 0;
    if (std::sscanf(line.c_str(), "! %d %lf %lf %lf %lf%n", &row.number, &row.tth,
                    &row.intensity, &row.fwhm, &row.eta, &end) != 5)
      continue;
    const std::string rest = line.substr(static_cast<std::size_t>(end));
    if (!rest.empty() && !rest.starts_with("  ")) continue;  // not a table row
    const std::size_t label = rest.find_first_not_of(' ');
    if (label != std::string::npos) row.label = rest.substr(label);
    rows.push_back(row);
  }
  return rows;
}

// The label tamrix-list gives a line: its indices, and Ka2 on the second line of a doublet.
std::string label_of(const list_line& line, const list_options& options) {
  const auto& hkl = line.reflection.hkl;
  std::string label = std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " +
                      std::to_string(hkl[2]);
  if (options.radiation.size() > 1 && line.emission == 1) label += " Ka2";
  return label;
}

// tamrix's FWHM and eta of a Voigt peak from its Gaussian and Lorentzian widths
// (Thompson, Cox and Hastings).
void tch(double g, double l, double& fwhm, double& eta) {
  fwhm =
      std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                   4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5),
               0.2);
  const double q = l / fwhm;
  eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
}

// What tamrix shows of a value: 32 bits, five decimals.
void expect_shown(double shown, double computed, const char* what) {
  EXPECT_NEAR(shown, computed, 1.1e-5 + 1.2e-7 * std::fabs(computed)) << what;
}

struct round_trip {
  const char* name;
  // Test logs show a case by its name rather than a dump of its bytes.
  friend void PrintTo(const round_trip& c, std::ostream* os) { *os << c.name; }
  std::string cif;
  std::vector<std::string> args;
  std::size_t expected_rows;
};

class tamrix_reads_the_list : public ::testing::TestWithParam<round_trip> {};

TEST_P(tamrix_reads_the_list, header_table_equals_the_computed_reflections) {
  const round_trip& c = GetParam();
  const scratch_dir dir;
  std::vector<std::string> args = {example(c.cif)};
  args.insert(args.end(), c.args.begin(), c.args.end());

  std::vector<std::string> with_output = args;
  with_output.insert(with_output.end(), {"-o", "list.txt"});
  const auto listed = run_program(TAMRIX_LIST_BINARY, with_output, dir);
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto simulated = run_program(TAMRIX_BINARY, {"list.txt", "pattern.xy"}, dir);
  ASSERT_EQ(simulated.status, 0) << simulated.out << simulated.err;

  // The same computation in-process.
  const list_options options = parse_command_line(args);
  const crystal structure = crystal::from_cif_file(options.cif_path);
  const auto lines =
      lines_in_range(structure.reflections(0.3, INFINITY, scattering_of(options)), options);
  // A legacy list holds the 50 strongest lines, an extended list every one.
  const auto expected = options.legacy ? select_for_tamrix(lines, options.all).lines : lines;
  ASSERT_EQ(expected.size(), c.expected_rows);
  if (options.legacy && lines.size() > tamrix_reflections) {
    EXPECT_NE(listed.err.find("tamrix reads 50"), std::string::npos) << listed.err;
  } else {
    EXPECT_EQ(listed.err, "");
  }

  const auto rows = header_table(dir.read("pattern.xy"));
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const list_line& e = expected[i];
    EXPECT_EQ(rows[i].number, static_cast<int>(i + 1));
    expect_shown(rows[i].tth, e.tth, "2theta");
    expect_shown(rows[i].intensity, e.intensity, "intensity");
    double fwhm = e.fwhm;
    double eta = e.eta;
    // Under kind 7 tamrix derives both from the two widths as the list writes them.
    if (options.widths.voigt)
      tch(std::stod(list_number(e.fwhm)), std::stod(list_number(e.fwhm_l)), fwhm, eta);
    expect_shown(rows[i].fwhm, fwhm, "FWHM");
    expect_shown(rows[i].eta, eta, "eta");
    EXPECT_EQ(rows[i].label, options.legacy ? "" : label_of(e, options));
  }
}

INSTANTIATE_TEST_SUITE_P(
    examples, tamrix_reads_the_list,
    ::testing::Values(
        round_trip{"silicon", "silicon.cif", {"--lambda", "CuKa1", "--range", "10:140"}, 12},
        round_trip{"rock_salt_voigt", "nacl.cif", {"--range", "20:120", "--xy", "0.02,0.01"}, 16},
        round_trip{"rock_salt_neutrons", "nacl.cif", {"--neutron", "--lambda", "1.594"}, 18},
        round_trip{"corundum_doublet_every_line",
                   "corundum.cif",
                   {"--lambda", "CuKa", "--range", "10:150", "--monochromator", "26.6"},
                   123},
        round_trip{"corundum_doublet_50_strongest_legacy",
                   "corundum.cif",
                   {"--lambda", "CuKa", "--range", "10:150", "--monochromator", "26.6",
                    "--legacy"},
                   50}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tamrix_list
