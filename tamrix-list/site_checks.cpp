/*
 * Sorts the values of each atom site into accepted, warned about or fatal. check_site_values walks
 * the sites in order, tests the occupancy and then either the anisotropic or the isotropic
 * displacement, and passes one list of warnings through the helpers, so the warnings keep the
 * order of the sites. A fatal value goes to stop_listing, and the tests after it count on that
 * call not returning. Aniso rows are matched to site labels last, so a stop at a site comes before
 * any word about a stray row.
 */
#include "site_checks.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_set>

#include "list_stop.h"

namespace tamrix_list {

namespace {

std::string number(double value) {
  char text[40];
  // Six significant digits take at most 13 characters, as in -1.23457e-308, so 40 are enough for
  // any double.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

double b_of(double u) { return 8.0 * std::numbers::pi * std::numbers::pi * u; }

std::string at(const std::string& file, int line, const std::string& label) {
  return (line > 0 ? file + ":" + std::to_string(line) : file) + ": atom site " + label + ": ";
}

void check_occupancy(const site_values& site, const std::string& file,
                     std::vector<std::string>& warnings) {
  const std::string where = at(file, site.line, site.label);
  // NaN compares false with everything, so without this test it would slip through the three range
  // tests below.
  if (!std::isfinite(site.occupancy))
    stop_listing(exit_status::bad_structure, where + "its occupancy is not a number");
  if (site.occupancy < 0.0)
    stop_listing(exit_status::bad_structure,
                 where + "occupancy " + number(site.occupancy) + " is negative");
  if (site.occupancy > max_occupancy)
    stop_listing(exit_status::bad_structure, where + "occupancy " + number(site.occupancy) +
                                                 " is no occupancy: a full site has 1");
  // Reached by values above 1 up to and including max_occupancy; exactly 1 gives no warning.
  if (site.occupancy > 1.0)
    warnings.push_back(where + "occupancy " + number(site.occupancy) +
                       " is more than 1 (taken as given)");
}

void check_isotropic(const site_values& site, const std::string& file,
                     std::vector<std::string>& warnings) {
  const std::string where = at(file, site.line, site.label);
  if (!std::isfinite(site.u_iso))
    stop_listing(exit_status::bad_structure, where + "its displacement is not a number");
  // The bound itself, -0.1, is let through and falls to the warning below.
  if (site.u_iso < min_displacement)
    stop_listing(exit_status::bad_structure,
                 where + "displacement U = " + number(site.u_iso) + " A^2 (B = " +
                     number(b_of(site.u_iso)) + " A^2) is no displacement: it is below -0.1 A^2");
  if (site.u_iso < 0.0)
    warnings.push_back(where + "negative displacement U = " + number(site.u_iso) + " A^2 (B = " +
                       number(b_of(site.u_iso)) +
                       " A^2), taken as given: its lines grow stronger with the angle");
}

void check_anisotropic(const site_values& site, const std::string& file,
                       std::vector<std::string>& warnings) {
  // The values judged here come from the aniso row, so its line is named, not the line of the
  // site's own row.
  const std::string where = at(file, site.aniso_line, site.label);
  for (const double value : site.u)
    if (!std::isfinite(value))
      stop_listing(exit_status::bad_structure, where + "an anisotropic U is not a number");
  // Only the diagonal has a lower bound, since U12, U13 and U23 may well be negative. 11 * (i + 1)
  // makes the names 11, 22 and 33.
  for (int i = 0; i < 3; ++i)
    if (site.u[static_cast<std::size_t>(i)] < min_displacement)
      stop_listing(exit_status::bad_structure,
                   where + "U" + std::to_string(11 * (i + 1)) + " = " +
                       number(site.u[static_cast<std::size_t>(i)]) +
                       " A^2 is no displacement: it is below -0.1 A^2");
  // A diagonal term between -0.1 and 0 has no message of its own: it fails this test.
  if (!positive_definite(site.u))
    warnings.push_back(where +
                       "its anisotropic displacements are not positive definite (taken as given)");
}

}  // namespace

bool positive_definite(const std::array<double, 6>& u) {
  const auto [u11, u22, u33, u12, u13, u23] = u;
  // With U11 = U22 = 0.006 and U12 = 0.007 this is 0.000036 - 0.000049, negative although the
  // diagonal is positive. The strict comparisons below also turn down a flat ellipsoid, whose
  // determinant is 0.
  const double minor2 = u11 * u22 - u12 * u12;
  const double det = u11 * (u22 * u33 - u23 * u23) - u12 * (u12 * u33 - u23 * u13) +
                     u13 * (u12 * u23 - u22 * u13);
  return u11 > 0.0 && minor2 > 0.0 && det > 0.0;
}

std::vector<std::string> check_site_values(const std::vector<site_values>& sites,
                                           const std::vector<aniso_row>& aniso_rows,
                                           const std::string& file) {
  std::vector<std::string> warnings;
  for (const site_values& site : sites) {
    check_occupancy(site, file, warnings);
    if (site.aniso) {
      check_anisotropic(site, file, warnings);
    } else {
      check_isotropic(site, file, warnings);
    }
  }
  std::unordered_set<std::string> labels;
  for (const site_values& site : sites) labels.insert(site.label);
  for (const aniso_row& row : aniso_rows) {
    // Labels are compared character for character: a row for o1 does not find the site O1.
    if (!labels.contains(row.label))
      warnings.push_back((row.line > 0 ? file + ":" + std::to_string(row.line) : file) +
                         ": anisotropic displacements of " + row.label +
                         " name no atom site (ignored)");
  }
  return warnings;
}

}  // namespace tamrix_list
