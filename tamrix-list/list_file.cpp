/*
 * Turns a computed selection of reflections into the text of a list file, and words the warnings
 * for lists longer than tamrix reads. list_file_text() builds a header (the extended keywords
 * unless legacy, "!" comments, then MIN, MAX, STEP and NPROF) and appends two lines for each entry
 * of the selection, in its order. The helpers share no state and return strings. Header and
 * reflection lines must get the same options, since the profile choice sets both NPROF and the
 * meaning of the last column.
 */
#include "list_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tamrix_list {

namespace {

// The values must match the pattern, as for printf. snprintf cuts the text at 511 characters; the
// file and block names in header() are joined with + and so keep their full length. The longest
// double under %.5f takes 316 characters and fits.
std::string format(const char* pattern, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// A doublet reads, for instance, "1.540593 A (Ka1) and 1.544427 A (Ka2) at 0.5 of the intensity";
// a weight of exactly 1 is left unsaid.
std::string radiation_text(const list_options& options) {
  std::string text;
  for (const emission_line& line : options.radiation) {
    if (!text.empty()) text += " and ";
    text += format("%.6f A", line.wavelength);
    if (!line.name.empty()) text += " (" + line.name + ")";
    if (line.weight != 1.0) text += format(" at %g of the intensity", line.weight);
  }
  return text;
}

std::string width_text(const width_model& widths) {
  std::string text = format("! FWHM^2 = U tan^2(theta) + V tan(theta) + W, U, V, W = %g, %g, %g",
                            widths.u, widths.v, widths.w);
  if (widths.voigt)
    return text + format(
                      " (Gaussian); Lorentzian FWHM = X tan(theta) + Y / cos(theta), X, Y = "
                      "%g, %g\n",
                      widths.x, widths.y);
  return text + format("; eta = %g\n", widths.eta);
}

// The shortest decimal form that reads back as the same double.
std::string shortest(double value) {
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // the conversion cannot run out of room. to_chars adds no terminating null, hence the string
  // built from two pointers.
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The lines that make the list extended: every reflection is read, with its label, and the
// radiation is recorded (one wavelength, or Ka1, Ka2 and their intensity ratio).
std::string extended_keywords(const list_options& options) {
  std::string text = "REFLECTIONS = ALL\nWAVELENGTH =";
  for (const emission_line& line : options.radiation) text += " " + shortest(line.wavelength);
  // The weight is written undivided, which makes it the intensity ratio when the first line has
  // weight 1.
  if (options.radiation.size() > 1) text += " " + shortest(options.radiation[1].weight);
  return text + "\n";
}

// `neutron` is tested first, so `anomalous` then has no effect on the text. The anomalous case
// needs a non-empty radiation list and names only its first wavelength.
std::string scattering_text(const list_options& options) {
  if (options.neutron) return "! neutrons: bound coherent scattering lengths, Lorentz factor only\n";
  if (!options.anomalous) return "! X-rays: form factors of the neutral atoms, no anomalous dispersion\n";
  return format("! X-rays: form factors of the neutral atoms with f', f'' at %.6f A "
                "(Cromer-Liberman)\n",
                options.radiation.front().wavelength);
}

std::string header(const crystal_summary& crystal, const list_options& options) {
  const auto& c = crystal.cell;
  std::string text = options.legacy ? "" : extended_keywords(options);
  text += "! Reflection list written by tamrix-list from " + crystal.file + " (data block " +
          crystal.block + ")\n";
  text += format("! %s, a b c = %g %g %g A, alpha beta gamma = %g %g %g deg, %zu site%s\n",
                 crystal.space_group.c_str(), c[0], c[1], c[2], c[3], c[4], c[5], crystal.sites,
                 crystal.sites == 1 ? "" : "s");
  text += "! lambda = " + radiation_text(options) + "\n";
  text += format("! intensity = m |F|^2 Lp, strongest = %g", options.scale);
  if (options.monochromator_tth != 0.0)
    text += format(", monochromator at 2theta = %g deg", options.monochromator_tth);
  text += "\n" + scattering_text(options) + width_text(options.widths);
  text += "MIN  = " + keyword_number(options.tth_min) + "\nMAX  = " +
          keyword_number(options.tth_max) + "\nSTEP = " + keyword_number(options.step) + "\n";
  // Must agree with the last column of reflection_text(): 7 goes with a Lorentzian FWHM there, 5
  // with eta.
  text += format("NPROF = %d\n", options.widths.voigt ? 7 : 5);
  return text;
}

std::string reflection_text(const list_line& line, const list_options& options) {
  const hkl_reflection& r = line.reflection;
  std::string text =
      format("! %d %d %d  d = %.5f  m = %d", r.hkl[0], r.hkl[1], r.hkl[2], r.d, r.multiplicity);
  if (options.radiation.size() > 1) text += "  " + options.radiation[line.emission].name;
  // The leading newline ends the comment line; without it the numbers would be part of the
  // comment.
  text += "\n" + format("%10.5f", line.tth) + " " + list_number(line.intensity) + " " +
          list_number(line.fwhm) + " " +
          list_number(options.widths.voigt ? line.fwhm_l : line.eta);
  if (!options.legacy) {
    text += format(" ! %d %d %d", r.hkl[0], r.hkl[1], r.hkl[2]);
    if (options.radiation.size() > 1 && line.emission == 1) text += " Ka2";
  }
  return text + "\n";
}

}  // namespace

std::string list_number(double value) {
  // Fixed decimals would turn 0.0012345 into 0.00123; it is written 1.2345E-03 instead. Zero has
  // no digits to lose and stays 0.00000.
  if (value != 0.0 && std::fabs(value) < 0.01) return format("%.4E", value);
  return format("%.5f", value);
}

std::string keyword_number(double value) {
  const std::string fixed = format("%.5f", value);
  // The text is read back and compared exactly: 0.02 gives 0.02000, while 0.123456789 would return
  // as 0.12346 and so goes to shortest().
  if (std::strtod(fixed.c_str(), nullptr) == value) return fixed;
  return shortest(value);
}

std::string list_file_text(const crystal_summary& crystal, const list_options& options,
                           const tamrix_selection& selection) {
  std::string text = header(crystal, options);
  for (const list_line& line : selection.lines) text += reflection_text(line, options);
  return text;
}

std::string extended_list_warning(std::size_t lines) {
  if (lines <= tamrix_extended_reflections) return "";
  return format("%zu reflection lines written, tamrix reads at most %zu (a smaller range or "
                "--legacy writes fewer)",
                lines, tamrix_extended_reflections);
}

std::string selection_warning(const tamrix_selection& selection, bool all) {
  if (selection.beyond_tamrix == 0) return "";
  std::string text = format("%zu reflections in range, tamrix reads %zu: ", selection.in_range,
                            tamrix_reflections);
  // With everything written, the cut falls by angle and not by strength, so a strong reflection at
  // high 2theta can go unread. The intensity quoted shows how far down a choice by strength would
  // have reached.
  if (all)
    return text + format(
                      "all are written, but tamrix reads only the first %zu in 2theta order "
                      "(the %zu strongest reach down to intensity %s)",
                      tamrix_reflections, tamrix_reflections,
                      list_number(selection.weakest_read).c_str());
  return text + format(
                    "the %zu weakest are left out (the weakest kept has intensity %s; --all "
                    "writes them all)",
                    selection.beyond_tamrix, list_number(selection.weakest_read).c_str());
}

}  // namespace tamrix_list
