#pragma once
// The shape of a unit cell from its six numbers, without the crystallographic library: whether
// its angles enclose a volume, its volume, and how many reflections a d range holds, so that a
// listing can be judged before anything is computed.

#include <array>
#include <string>

namespace tamrix_list {

// a, b, c in angstroms, alpha, beta, gamma in degrees.
using cell_numbers = std::array<double, 6>;

// The longest cell length read, angstroms. With the shortest wavelength (min_wavelength) it
// keeps every index |h| <= a / d_min far inside an int.
inline constexpr double max_cell_length = 1e5;

// (V / abc)^2 = 1 - cos^2(alpha) - cos^2(beta) - cos^2(gamma) + 2 cos(alpha) cos(beta) cos(gamma):
// zero for a flat cell (alpha = beta = gamma = 120), negative for angles that no three edges
// can make (10, 10, 100).
[[nodiscard]] double volume_factor_squared(const cell_numbers& cell);

// Below this the angles enclose no volume: the rounding of 120, 120, 120 leaves about 1e-16.
inline constexpr double min_volume_factor_squared = 1e-12;

// Angstroms cubed. Contract: the volume factor is positive.
[[nodiscard]] double cell_volume(const cell_numbers& cell);

// How many reciprocal lattice points lie within 1/d_min of the origin (the origin excluded):
// the sphere's volume, 4 pi / 3 d_min^3, over the reciprocal cell's, 1/V. Exact for a large
// count to a fraction of a per cent; each reflection with d >= d_min is one of them, with its
// equivalents and Friedel mate.
[[nodiscard]] double reflections_in_sphere(const cell_numbers& cell, double d_min);

// The number as a listing limit's message gives it: digits, or three significant digits
// with an exponent for a count beyond 10^12.
[[nodiscard]] std::string count_text(double count);

}  // namespace tamrix_list
