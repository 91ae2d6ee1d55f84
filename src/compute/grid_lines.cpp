#include "compute/grid_lines.h"

#include <algorithm>
#include <cassert>

#include "compute/grid.h"
#include "text/data_line.h"
#include "text/fixed_format.h"

namespace tamrix {

grid_inputs grid_inputs_of(const run_settings& settings, const reflection_table& table,
                           const background_point_table& points) {
  assert(table.n_refl >= 0 && table.n_refl <= max_reflections);
  grid_inputs in{settings, points};
  in.n_refl = static_cast<std::size_t>(table.n_refl);
  for (std::size_t j = 0; j < in.n_refl; ++j) in.peaks[j] = profile_coefficients_of(table.rows[j]);
  return in;
}

grid_chunk::grid_chunk(std::int32_t capacity)
    : capacity_(static_cast<std::size_t>(capacity)),
      tth_(std::make_unique_for_overwrite<float[]>(capacity_)),
      background_(std::make_unique_for_overwrite<float[]>(capacity_)),
      tth_fields_(std::make_unique_for_overwrite<char[]>(capacity_ * 15)) {
  assert(capacity >= 1);
}

void grid_chunk::compute(const grid_inputs& in, background_cursor& interpolation,
                         std::int32_t first, std::int32_t last) {
  const run_settings& settings = in.settings;
  assert(first >= 1 && first <= last && last <= settings.npts);
  assert(static_cast<std::size_t>(last - first) < capacity_);
  first_ = first;
  count_ = static_cast<std::size_t>(last - first) + 1;
  // Each point is computed from its index, so rounding cannot drift along the grid. The loops
  // below do not wait on one another's iterations.
  for (std::size_t k = 0; k < count_; ++k) {
    tth_[k] =
        calcul_tth_point(settings.tth_min, settings.step, first + static_cast<std::int32_t>(k));
  }
  if (settings.back_type == back_type_points) {
    for (std::size_t k = 0; k < count_; ++k) background_[k] = interpolation.at(tth_[k]);
  } else if (settings.back_type == back_type_polynomial) {
    polynomial_backgrounds(settings, tth_.get(), background_.get(), count_);
  } else {
    std::fill_n(background_.get(), count_, 0.0f);
  }
  for (std::size_t k = 0; k < count_; ++k) format_f15_5(tth_[k], tth_fields_.get() + 15 * k);
}

char* put_reflection_lines(const grid_inputs& in, const grid_chunk& chunk, std::size_t j,
                           char* out) {
  assert(j < in.n_refl);
  const profile_coefficients& peak = in.peaks[j];
  for (std::size_t k = 0; k < chunk.count(); ++k) {
    const double v = calcul_profil(peak, chunk.tth(k));
    const double bkg = static_cast<double>(chunk.background(k));
    out = put_data_line(out, chunk.tth_field(k), static_cast<float>(v + bkg));
  }
  return out;
}

char* put_background_lines(const grid_chunk& chunk, char* out) {
  for (std::size_t k = 0; k < chunk.count(); ++k) {
    out = put_data_line(out, chunk.tth_field(k), chunk.background(k));
  }
  return out;
}

char* put_pattern_lines(const grid_inputs& in, const grid_chunk& chunk, char* out) {
  for (std::size_t k = 0; k < chunk.count(); ++k) {
    const float tth = chunk.tth(k);
    double peak_sum = 0.0;
    for (std::size_t j = 0; j < in.n_refl; ++j) peak_sum += calcul_profil(in.peaks[j], tth);
    const double bkg = static_cast<double>(chunk.background(k));
    out = put_data_line(out, chunk.tth_field(k), static_cast<float>(peak_sum + bkg));
  }
  return out;
}

}  // namespace tamrix
