#include "compute/pattern.h"

#include <array>

#include "compute/background.h"
#include "compute/grid.h"
#include "compute/profile.h"
#include "output/data_line.h"
#include "text/fixed_format.h"

namespace tamrix {

void calcul_diagramme(const run_settings& settings, const reflection_table& table,
                      const background_point_table& points, run_files& files) {
  // What depends on a reflection only is computed once.
  std::array<profile_coefficients, max_reflections> peaks{};
  const auto n_refl = static_cast<std::size_t>(table.n_refl);
  for (std::size_t j = 0; j < n_refl; ++j) peaks[j] = profile_coefficients_of(table.rows[j]);
  const bool per_reflection_files = !files.per_reflection.empty();
  background_cursor interpolation(points);

  char tth_field[15];
  for (std::int32_t i = 1; i <= settings.npts; ++i) {
    const float tth_point = calcul_tth_point(settings.tth_min, settings.step, i);
    format_f15_5(tth_point, tth_field);
    float bkg_point = 0.0f;
    if (settings.back_type == back_type_points) bkg_point = interpolation.at(tth_point);
    if (settings.back_type == back_type_polynomial) {
      bkg_point = polynomial_background(settings, tth_point);
    }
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

}  // namespace tamrix
