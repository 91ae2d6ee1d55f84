#include "compute/grid_lines.h"

#include <algorithm>
#include <cassert>

#include "compute/grid.h"
#include "text/data_line.h"
#include "text/fixed_format.h"

namespace tamrix {

namespace {

// Points go in batches: the 2theta and background of a batch are computed first, in a loop
// whose iterations do not wait on one another, then its lines are formatted.
constexpr std::int32_t batch_points = 256;

struct batch {
  std::int32_t count = 0;
  std::array<float, batch_points> tth{};
  std::array<float, batch_points> background{};
};

void compute_batch(const grid_inputs& in, background_cursor& interpolation, std::int32_t first,
                   std::int32_t last, batch& b) {
  const run_settings& settings = in.settings;
  b.count = std::min(batch_points, last - first + 1);
  const auto n = static_cast<std::size_t>(b.count);
  // Each point is computed from its index, so rounding cannot drift along the grid.
  for (std::size_t k = 0; k < n; ++k) {
    b.tth[k] =
        calcul_tth_point(settings.tth_min, settings.step, first + static_cast<std::int32_t>(k));
  }
  if (settings.back_type == back_type_points) {
    for (std::size_t k = 0; k < n; ++k) b.background[k] = interpolation.at(b.tth[k]);
  } else if (settings.back_type == back_type_polynomial) {
    polynomial_backgrounds(settings, b.tth.data(), b.background.data(), n);
  } else {
    std::fill_n(b.background.begin(), n, 0.0f);
  }
}

}  // namespace

grid_inputs grid_inputs_of(const run_settings& settings, const reflection_table& table,
                           const background_point_table& points) {
  assert(table.n_refl >= 0 && table.n_refl <= max_reflections);
  grid_inputs in{settings, points};
  in.n_refl = static_cast<std::size_t>(table.n_refl);
  for (std::size_t j = 0; j < in.n_refl; ++j) in.peaks[j] = profile_coefficients_of(table.rows[j]);
  return in;
}

void format_grid_lines(const grid_inputs& in, background_cursor& interpolation, std::int32_t first,
                       std::int32_t last, const line_areas& areas) {
  assert(first >= 1 && first <= last && last <= in.settings.npts);
  assert(areas.per_reflection.empty() || areas.per_reflection.size() == in.n_refl);
  assert(areas.background_curve != nullptr && areas.pattern != nullptr);
  const bool per_reflection = !areas.per_reflection.empty();
  std::array<char*, max_reflections> reflection_out{};
  std::copy(areas.per_reflection.begin(), areas.per_reflection.end(), reflection_out.begin());
  char* background_out = areas.background_curve;
  char* pattern_out = areas.pattern;
  batch b;
  char tth_field[15];
  for (std::int32_t start = first;; start += batch_points) {
    compute_batch(in, interpolation, start, last, b);
    for (std::size_t k = 0; k < static_cast<std::size_t>(b.count); ++k) {
      const float tth_point = b.tth[k];
      const double bkg_point = static_cast<double>(b.background[k]);
      format_f15_5(tth_point, tth_field);
      double peak_sum = 0.0;
      for (std::size_t j = 0; j < in.n_refl; ++j) {
        const double v = calcul_profil(in.peaks[j], tth_point);
        peak_sum += v;
        if (per_reflection) {
          reflection_out[j] =
              put_data_line(reflection_out[j], tth_field, static_cast<float>(v + bkg_point));
        }
      }
      background_out = put_data_line(background_out, tth_field, b.background[k]);
      pattern_out = put_data_line(pattern_out, tth_field, static_cast<float>(peak_sum + bkg_point));
    }
    // Stops before the index could pass the largest grid, of 2^31 - 1 points.
    if (last - start < batch_points) break;
  }
}

}  // namespace tamrix
