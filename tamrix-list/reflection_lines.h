#pragma once
// From the reflections of a structure to the lines of a reflection list: Bragg positions,
// intensities (multiplicity x |F|^2 x Lorentz-polarisation), widths, and the choice of the
// lines that tamrix reads.

#include <array>
#include <cstddef>
#include <vector>

#include "command_line.h"
#include "crystal.h"
#include "radiation.h"

namespace tamrix_list {

// tamrix reads this many reflection lines of a file.
inline constexpr std::size_t tamrix_reflections = 50;
// ... and this many of an extended list (REFLECTIONS = ALL).
inline constexpr std::size_t tamrix_extended_reflections = 1000000;

// Below this fraction of the strongest |F|^2 in range a reflection counts as extinguished.
inline constexpr double weakest_f_squared = 1e-6;

struct list_line {
  hkl_reflection reflection;
  std::size_t emission = 0;  // index of its line in the radiation
  double tth = 0.0;          // degrees
  double intensity = 0.0;    // scaled
  double fwhm = 0.0;         // degrees: the FWHM (kind 5) or the Gaussian FWHM (kind 7)
  double eta = 0.0;          // kind 5
  double fwhm_l = 0.0;       // kind 7: the Lorentzian FWHM
};

// 2theta in degrees of spacing d at `wavelength`; NaN when lambda / 2d exceeds 1.
double bragg_two_theta(double d, double wavelength);

// (1 + cos^2(2theta_m) cos^2(2theta)) / ((1 + cos^2(2theta_m)) sin^2(theta) cos(theta)), with
// 2theta_m the monochromator's angle (0: none).
double lorentz_polarisation(double tth, double monochromator_tth);

// 1 / (sin^2(theta) cos(theta)): the Lorentz factor alone, for neutrons, which are not polarised.
double lorentz_factor(double tth);

// What scatters under these options: neutrons, or X-rays with anomalous dispersion at the
// first emission line's wavelength (Ka1 of a doublet) unless --no-anomalous.
scattering_choice scattering_of(const list_options& options);

// FWHM^2 = U tan^2(theta) + V tan(theta) + W, in degrees squared.
double caglioti_fwhm_squared(const width_model& widths, double tth);

// X tan(theta) + Y / cos(theta), in degrees.
double lorentzian_fwhm(const width_model& widths, double tth);

// Every line of the reflections for every emission line that falls in the range, in increasing
// 2theta, with its width, and its intensity scaled so that the strongest line is options.scale.
// Reflections with |F|^2 below weakest_f_squared of the strongest are dropped. A width that is
// zero, negative or not finite stops with bad_width, naming the reflection; an intensity that
// is not finite stops with bad_structure.
std::vector<list_line> lines_in_range(const std::vector<hkl_reflection>& reflections,
                                      const list_options& options);

struct tamrix_selection {
  std::vector<list_line> lines;   // to write, in increasing 2theta
  std::size_t in_range = 0;       // lines in range
  std::size_t beyond_tamrix = 0;  // in_range - 50 when more than 50, else 0
  double weakest_read = 0.0;      // intensity of the weakest of the 50 strongest
};

// The 50 strongest lines (all of them with `all`), in increasing 2theta.
tamrix_selection select_for_tamrix(std::vector<list_line> lines, bool all);

}  // namespace tamrix_list
