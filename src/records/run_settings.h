#pragma once
// The records shared by the whole run: the run settings, the reflection table and the
// background point table. One instance of each lives in the run driver and is passed by
// reference to every phase; nothing outlives the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/fixed_text.h"

namespace tamrix {

// A list reads at most max_reflections reflection lines, unless it is an extended list (its
// "REFLECTIONS = ALL" line before the first reflection line): then every one, up to
// max_extended_reflections.
inline constexpr int max_reflections = 50;
inline constexpr int max_extended_reflections = 1'000'000;
// The characters of a reflection's label that are kept (extended lists only).
inline constexpr std::size_t max_label_length = 40;
inline constexpr int max_background_points = 500;
inline constexpr int max_back_coeff = 6;

inline constexpr std::string_view default_output_name = "tamrix.xy";

// The codes of run_settings::back_type: where the background comes from.
inline constexpr std::int32_t back_type_none = 0;        // no background
inline constexpr std::int32_t back_type_points = 1;      // interpolated in a background point file
inline constexpr std::int32_t back_type_polynomial = 2;  // a polynomial in 2theta

// The codes of run_settings::nprof: how a reflection's peak width is given.
inline constexpr std::int32_t nprof_pseudo_voigt = 5;  // fwhm and eta
inline constexpr std::int32_t nprof_voigt = 7;         // gaussian and lorentzian widths

struct run_settings {
  std::string input_name = padded("");                    // reflection list file
  std::string output_name = padded(default_output_name);  // pattern file
  std::string back_file = padded("");                     // background point file
  std::string back_file_path;  // where back_file was found on disk (its letter case may differ)
  bool plot_flag = false;      // start the viewer on the pattern file
  bool plot_all_flag = false;  // start the viewer on the plot list file
  float tth_min = 0.0f;        // degrees 2theta
  float tth_max = 180.0f;
  float step = 0.01f;             // the 32-bit value 0.0099999998
  std::int64_t tth_min_line = 0;  // the list's line that last gave tth_min, 0 for none
  std::int64_t tth_max_line = 0;  // the list's line that last gave tth_max, 0 for none
  std::int64_t step_line = 0;     // the list's line that last gave step, 0 for none
  std::int32_t npts = 0;
  std::int32_t nprof = nprof_pseudo_voigt;  // an nprof_ code
  std::int32_t back_type = back_type_none;  // a back_type_ code
  std::int32_t n_back_coeff = 0;
  std::array<float, max_back_coeff> back_coeff{};  // constant term first
  // What an extended list adds ("REFLECTIONS = ALL", "WAVELENGTH = ...", "COMPONENTS = ALL").
  bool extended = false;        // every reflection line is read, with its label
  bool all_components = false;  // the per-reflection files are written above 50 reflections
  // The radiation in angstrom: one wavelength, or two and the intensity ratio of the second
  // line to the first; n_wavelength_values is 0 (none given), 1 or 3.
  std::int32_t n_wavelength_values = 0;
  std::array<double, 3> wavelength{};
};

struct reflection {
  float tth = 0.0f;  // degrees 2theta
  float intensity = 0.0f;
  float fwhm = 0.0f;  // degrees
  float eta = 0.0f;   // lorentzian fraction, 0 to 1
  float fwhm_g = 0.0f;
  float fwhm_l = 0.0f;
};

// Rows 0 .. n_refl - 1 are valid, in file order; rows beyond hold zeros. The table holds 50
// rows from the start and grows only while an extended list is read.
struct reflection_table {
  std::vector<reflection> rows = std::vector<reflection>(max_reflections);
  std::int32_t n_refl = 0;
  // Each row's label, without its "!"; empty when the line gave none. Filled for extended lists
  // only (then one per row), so a legacy table holds none.
  std::vector<std::string> labels;

  [[nodiscard]] std::string_view label(std::int32_t row) const {
    const auto k = static_cast<std::size_t>(row);
    return k < labels.size() ? std::string_view(labels[k]) : std::string_view{};
  }
};

struct background_point_table {
  std::array<float, max_background_points> back_tth{};
  std::array<float, max_background_points> back_value{};
  std::int32_t n_back_points = 0;
};

}  // namespace tamrix
