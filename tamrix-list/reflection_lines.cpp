/*
 * Computes the lines of a listing from reflections that already carry their spacing, multiplicity
 * and squared structure factor. Each reflection is paired with each emission line, placed by
 * Bragg's law and kept if it falls in the range; weak ones are then dropped, and the rest sorted,
 * scaled and given widths. A separate step picks the strongest lines for a list of limited length.
 * Numbers that could not be listed stop the run with a message naming the reflection. Angles are
 * passed as 2theta in degrees and halved and converted where a formula needs theta.
 */
#include "reflection_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "list_stop.h"

namespace tamrix_list {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Names a line in messages, for example "reflection 1 1 1 CuKa1 at 2theta = 28.44000". The
// emission line is named only when the radiation has several, since otherwise the indices are
// enough.
std::string describe(const list_line& line, const list_options& options) {
  const auto& hkl = line.reflection.hkl;
  char text[160];
  std::snprintf(text, sizeof text, "reflection %d %d %d%s%s at 2theta = %.5f", hkl[0], hkl[1],
                hkl[2], options.radiation.size() > 1 ? " " : "",
                options.radiation.size() > 1 ? options.radiation[line.emission].name.c_str() : "",
                line.tth);
  return text;
}

[[noreturn]] void bad_width(const list_line& line, const list_options& options,
                            const std::string& what, double value) {
  char number[40];
  std::snprintf(number, sizeof number, "%.6g", value);
  stop_listing(exit_status::bad_width, describe(line, options) + ": the " + what + " comes out " +
                                           number + ", not a positive width (see --uvw and --xy)");
}

// Fills in the widths of one line, whose tth must already be set. Without the Voigt model fwhm_l
// stays 0; with it the Lorentzian width must be positive too, so X and Y both zero stop the run.
void set_widths(list_line& line, const list_options& options) {
  const width_model& widths = options.widths;
  const double fwhm_squared = caglioti_fwhm_squared(widths, line.tth);
  // Written as a negated comparison so that NaN is caught as well as zero and negative values;
  // infinity needs its own test. This must come before the square root, which would turn a
  // negative value into NaN.
  if (!(fwhm_squared > 0.0) || !std::isfinite(fwhm_squared))
    bad_width(line, options, widths.voigt ? "Gaussian FWHM^2" : "FWHM^2", fwhm_squared);
  line.fwhm = std::sqrt(fwhm_squared);
  line.eta = widths.eta;
  if (!widths.voigt) return;
  line.fwhm_l = lorentzian_fwhm(widths, line.tth);
  if (!(line.fwhm_l > 0.0) || !std::isfinite(line.fwhm_l))
    bad_width(line, options, "Lorentzian FWHM", line.fwhm_l);
}

// A structure factor that overflows would make every intensity NaN once they are scaled.
[[noreturn]] void not_finite(const list_line& line, const list_options& options) {
  stop_listing(exit_status::bad_structure,
               options.cif_path + ": " + describe(line, options) +
                   ": its intensity is not finite (an occupancy or a displacement far too "
                   "large for this range)");
}

double strongest_f_squared(const std::vector<list_line>& lines) {
  double strongest = 0.0;
  for (const list_line& line : lines) strongest = std::max(strongest, line.reflection.f_squared);
  return strongest;
}

}  // namespace

// For d = 2 and a wavelength of 2 the sine is 0.5, so theta is 30 and the result 60 degrees.
double bragg_two_theta(double d, double wavelength) {
  const double sin_theta = wavelength / (2.0 * d);
  // Negated so that a NaN ratio also gives NaN.
  if (!(sin_theta <= 1.0)) return std::nan("");
  return 2.0 * std::asin(sin_theta) * 180.0 / std::numbers::pi;
}

// With a monochromator angle of 0, m2 is 1 and the polarisation part becomes (1 + cos^2(2theta)) /
// 2. At tth = 60 that is 0.625, times a Lorentz factor of 4.619, or about 2.887.
double lorentz_polarisation(double tth, double monochromator_tth) {
  const double theta = radians(tth / 2.0);
  const double cos_2theta = std::cos(radians(tth));
  const double cos_2theta_m = std::cos(radians(monochromator_tth));
  const double m2 = cos_2theta_m * cos_2theta_m;
  const double sin_theta = std::sin(theta);
  return (1.0 + m2 * cos_2theta * cos_2theta) /
         ((1.0 + m2) * sin_theta * sin_theta * std::cos(theta));
}

double lorentz_factor(double tth) {
  const double theta = radians(tth / 2.0);
  const double sin_theta = std::sin(theta);
  return 1.0 / (sin_theta * sin_theta * std::cos(theta));
}

// The radiation must hold at least one line. Neutrons switch anomalous dispersion off whatever the
// option says.
scattering_choice scattering_of(const list_options& options) {
  return {options.neutron, options.anomalous && !options.neutron,
          options.radiation.front().wavelength};
}

// At tth = 90 the tangent is 1 and the result is U + V + W. A negative V can take the sum below
// zero at some angles, so set_widths checks it before using it.
double caglioti_fwhm_squared(const width_model& widths, double tth) {
  const double t = std::tan(radians(tth / 2.0));
  return widths.u * t * t + widths.v * t + widths.w;
}

double lorentzian_fwhm(const width_model& widths, double tth) {
  const double theta = radians(tth / 2.0);
  return widths.x * std::tan(theta) + widths.y / std::cos(theta);
}

std::vector<list_line> lines_in_range(const std::vector<hkl_reflection>& reflections,
                                      const list_options& options) {
  std::vector<list_line> lines;
  for (const hkl_reflection& reflection : reflections)
    for (std::size_t e = 0; e < options.radiation.size(); ++e) {
      const double tth = bragg_two_theta(reflection.d, options.radiation[e].wavelength);
      // bragg_two_theta gives NaN for a spacing this wavelength cannot reach; NaN fails both
      // comparisons, so the negated test skips it.
      if (!(tth >= options.tth_min && tth <= options.tth_max)) continue;
      list_line line;
      line.reflection = reflection;
      line.emission = e;
      line.tth = tth;
      const double lp = options.neutron ? lorentz_factor(tth)
                                        : lorentz_polarisation(tth, options.monochromator_tth);
      line.intensity =
          options.radiation[e].weight * reflection.multiplicity * reflection.f_squared * lp;
      // Checked before anything is dropped or scaled, so the maxima below are taken over finite
      // intensities.
      if (!std::isfinite(line.intensity)) not_finite(line, options);
      lines.push_back(line);
    }

  // The threshold compares |F|^2, not intensity, so the angle factors and the weight of a weaker
  // emission line do not count against a reflection. If every |F|^2 is 0 the threshold is 0 too,
  // and the separate test for zero removes the lines.
  const double threshold = weakest_f_squared * strongest_f_squared(lines);
  std::erase_if(lines, [&](const list_line& l) {
    return !(l.reflection.f_squared >= threshold) || l.reflection.f_squared == 0.0;
  });
  // Stable, so lines at the same angle keep the order of the reflections and of the emission
  // lines.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const list_line& a, const list_line& b) { return a.tth < b.tth; });

  double strongest = 0.0;
  for (const list_line& line : lines) strongest = std::max(strongest, line.intensity);
  for (list_line& line : lines) {
    // With a strongest intensity of 500 and a scale of 1000, an intensity of 250 becomes 500. An
    // empty list never reaches this division. Widths are set only now, so a bad width at a dropped
    // line does not stop the run.
    line.intensity = line.intensity / strongest * options.scale;
    set_widths(line, options);
  }
  return lines;
}

// The lines must come in increasing 2theta, because with `all`, or with 50 or fewer, they are
// returned in the order given. For 60 lines beyond_tamrix is 10 and weakest_read is the 50th
// largest intensity, with or without `all`.
tamrix_selection select_for_tamrix(std::vector<list_line> lines, bool all) {
  tamrix_selection selection;
  selection.in_range = lines.size();
  if (lines.size() > tamrix_reflections) {
    selection.beyond_tamrix = lines.size() - tamrix_reflections;
    std::vector<list_line> by_intensity = lines;
    // Sorting a copy leaves `lines` in angle order for `all`. Being stable, it favours the lower
    // angle when equal intensities compete for the last place.
    std::stable_sort(
        by_intensity.begin(), by_intensity.end(),
        [](const list_line& a, const list_line& b) { return a.intensity > b.intensity; });
    selection.weakest_read = by_intensity[tamrix_reflections - 1].intensity;
    if (!all) {
      by_intensity.resize(tamrix_reflections);
      std::stable_sort(by_intensity.begin(), by_intensity.end(),
                       [](const list_line& a, const list_line& b) { return a.tth < b.tth; });
      lines = std::move(by_intensity);
    }
  }
  selection.lines = std::move(lines);
  return selection;
}

}  // namespace tamrix_list
