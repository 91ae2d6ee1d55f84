#pragma once
// What the atom sites of a CIF say about occupancies and displacements, judged as a
// crystallographer would: values that no crystal has stop the listing (exit_status::
// bad_structure), values a refinement can give but that deserve a look are warned about, each
// naming the file, the line and the site. Without the crystallographic library, so that this
// file compiles in a moment.

#include <array>
#include <string>
#include <vector>

namespace tamrix_list {

// Beyond these, a value is no occupancy or no displacement, and its intensities could overflow.
inline constexpr double max_occupancy = 10.0;
inline constexpr double min_displacement = -0.1;  // angstroms squared, as U (B = 8 pi^2 U)

struct site_values {
  std::string label;
  int line = 0;  // of the site's row, 0 when unknown
  double occupancy = 1.0;
  double u_iso = 0.0;  // angstroms squared
  bool aniso = false;  // a row of the aniso loop gave u
  int aniso_line = 0;
  std::array<double, 6> u{};  // U11, U22, U33, U12, U13, U23
};

struct aniso_row {
  std::string label;
  int line = 0;
};

// Stops at the first site no crystal has; otherwise returns the warnings, each
// "FILE:LINE: atom site LABEL: ...". `file` names the CIF in messages. An aniso row whose label
// names no site is ignored, with a warning.
[[nodiscard]] std::vector<std::string> check_site_values(const std::vector<site_values>& sites,
                                                         const std::vector<aniso_row>& aniso_rows,
                                                         const std::string& file);

// True when the symmetric matrix U11, U22, U33, U12, U13, U23 is positive definite (its three
// leading minors are positive). Each U_ij multiplies a*_i a*_j h_i h_j, positive factors on the
// diagonal, so the displacement ellipsoid is real exactly when this matrix is positive definite.
[[nodiscard]] bool positive_definite(const std::array<double, 6>& u);

}  // namespace tamrix_list
