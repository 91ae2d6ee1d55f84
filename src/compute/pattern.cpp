#include "compute/pattern.h"

#include <algorithm>
#include <array>

#include "compute/background.h"
#include "compute/grid.h"
#include "compute/profile.h"
#include "output/data_line.h"
#include "text/fixed_format.h"

namespace tamrix {

namespace {

void compute_backgrounds(const run_settings& settings, background_cursor& interpolation,
                         const float* tth_points, float* backgrounds, std::int32_t count) {
  const auto n = static_cast<std::size_t>(count);
  if (settings.back_type == back_type_points) {
    for (std::size_t k = 0; k < n; ++k) backgrounds[k] = interpolation.at(tth_points[k]);
  } else if (settings.back_type == back_type_polynomial) {
    for (std::size_t k = 0; k < n; ++k)
      backgrounds[k] = polynomial_background(settings, tth_points[k]);
  } else {
    for (std::size_t k = 0; k < n; ++k) backgrounds[k] = 0.0f;
  }
}

}  // namespace

void calcul_diagramme(const run_settings& settings, const reflection_table& table,
                      const background_point_table& points, run_files& files) {
  // What depends on a reflection only is computed once.
  std::array<profile_coefficients, max_reflections> peaks{};
  const auto n_refl = static_cast<std::size_t>(table.n_refl);
  for (std::size_t j = 0; j < n_refl; ++j) peaks[j] = profile_coefficients_of(table.rows[j]);
  const bool per_reflection_files = !files.per_reflection.empty();
  background_cursor interpolation(points);

  // Points go in small batches: the 2theta and background of a batch are computed first, in
  // a loop whose iterations do not wait on one another, then its lines are written.
  constexpr std::int32_t batch = 256;
  std::array<float, batch> tth_points{};
  std::array<float, batch> backgrounds{};
  char tth_field[15];
  for (std::int32_t first = 1; first <= settings.npts; first += batch) {
    const std::int32_t count = std::min(batch, settings.npts - first + 1);
    for (std::int32_t k = 0; k < count; ++k) {
      tth_points[static_cast<std::size_t>(k)] =
          calcul_tth_point(settings.tth_min, settings.step, first + k);
    }
    compute_backgrounds(settings, interpolation, tth_points.data(), backgrounds.data(), count);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
      const float tth_point = tth_points[k];
      const float bkg_point = backgrounds[k];
      format_f15_5(tth_point, tth_field);
      double peak_sum = 0.0;
      for (std::size_t j = 0; j < n_refl; ++j) {
        const double v = calcul_profil(peaks[j], tth_point);
        peak_sum += v;
        if (per_reflection_files) {
          write_data_line(files.per_reflection[j], tth_field,
                          static_cast<float>(v + static_cast<double>(bkg_point)));
        }
      }
      write_data_line(files.background_curve, tth_field, bkg_point);
      // The background is added once, after all contributions have been summed.
      write_data_line(files.pattern, tth_field,
                      static_cast<float>(peak_sum + static_cast<double>(bkg_point)));
    }
  }
}

}  // namespace tamrix
