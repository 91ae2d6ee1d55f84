#pragma once
// The wavelengths a listing is computed for: one given in angstroms, or a named X-ray line.

#include <string>
#include <string_view>
#include <vector>

namespace tamrix_list {

// The shortest wavelength taken, angstroms: below it no diffraction is measured, and with
// the longest cell (max_cell_length) every index of the search still fits an int.
inline constexpr double min_wavelength = 0.001;

struct emission_line {
  double wavelength = 0.0;  // angstroms
  double weight = 1.0;      // intensity relative to the first line of the radiation
  std::string name;         // "CuKa1", "CuKa2", or empty for a wavelength given as a number
};

// "CuKa1" (any letter case) gives that line; "CuKa" gives Ka1 and, at half its intensity, Ka2;
// a number of at least min_wavelength gives that wavelength. Anything else stops with bad_usage.
std::vector<emission_line> radiation_from(std::string_view text);

// The names radiation_from knows, for messages and --help: "CuKa1, CuKa2, CuKa, ...".
std::string known_line_names();

}  // namespace tamrix_list
