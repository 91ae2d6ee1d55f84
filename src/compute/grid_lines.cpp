#include "compute/grid_lines.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "compute/grid.h"
#include "text/data_line.h"

namespace tamrix {

grid_inputs grid_inputs_of(const run_settings& settings, const reflection_table& table,
                           const background_point_table& points) {
  assert(table.n_refl >= 0 && table.n_refl <= max_extended_reflections);
  grid_inputs in{settings, points, {}};
  in.n_refl = static_cast<std::size_t>(table.n_refl);
  in.peaks.reserve(in.n_refl);
  for (std::size_t j = 0; j < in.n_refl; ++j) in.peaks.push_back(profile_coefficients_of(table.rows[j]));
  return in;
}

grid_chunk::grid_chunk(std::int32_t capacity)
    : capacity_(static_cast<std::size_t>(capacity)),
      memory_(capacity_ * 2 * sizeof(float)),
      tth_(reinterpret_cast<float*>(memory_.data())),
      background_(tth_ + capacity_) {
  assert(capacity >= 1);
}

void grid_chunk::compute(const grid_inputs& in, background_cursor& interpolation,
                         std::int32_t first, std::int32_t last) {
  const run_settings& settings = in.settings;
  assert(first >= 1 && first <= last && last <= settings.npts);
  assert(static_cast<std::size_t>(last - first) < capacity_);
  first_ = first;
  count_ = static_cast<std::size_t>(last - first) + 1;
  // Each point is computed from its index, so rounding cannot drift along the grid.
  tth_points(settings.tth_min, settings.step, first, tth_, count_);
  if (settings.back_type == back_type_points) {
    for (std::size_t k = 0; k < count_; ++k) background_[k] = interpolation.at(tth_[k]);
  } else if (settings.back_type == back_type_polynomial) {
    polynomial_backgrounds(settings, tth_, background_, count_);
  } else {
    std::fill_n(background_, count_, 0.0f);
  }
}

namespace {

// Where a line's value field starts: after two blanks, the 2theta field and two blanks.
constexpr std::size_t head_length = 19;

// Values go to the lines in batches: computed first, in a loop of their own, then formatted
// together. The batches are small, so that the stack stays shallow: a run near its memory
// limit must stop with a message rather than fault while growing its stack.
constexpr std::size_t batch_points = 64;

// The value fields of n lines from `out` on, whose heads and ends are in place: each field is
// followed by the CR of its line.
void put_values(const grid_inputs& in, const float* values, std::size_t n, char* out) {
  format_f15_5_fields(in.fields, values, n, out + head_length, data_line_length, '\r');
}

// For every batch of the chunk's points first .. first + n - 1, fills values[0 .. n - 1] with
// compute_values(first, n, values), then writes them into their lines.
template <typename Values>
char* put_chunk_values(const grid_inputs& in, const grid_chunk& chunk, char* out,
                       Values compute_values) {
  float values[batch_points];
  for (std::size_t first = 0; first < chunk.count(); first += batch_points) {
    const std::size_t n = std::min(batch_points, chunk.count() - first);
    compute_values(first, n, values);
    put_values(in, values, n, out + first * data_line_length);
  }
  return out + chunk.count() * data_line_length;
}

}  // namespace

void put_line_frames(char* out, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    char* line = out + data_line_length * k;
    line[0] = ' ';
    line[1] = ' ';
    line[head_length - 1] = ' ';
    line[data_line_length - 1] = '\n';
  }
}

char* put_tth_fields(const grid_inputs& in, const grid_chunk& chunk, char* out) {
  // Each 2theta field is followed by the blank before the value.
  format_f15_5_fields(in.fields, chunk.tth_values(), chunk.count(), out + 2, data_line_length, ' ');
  return out + chunk.count() * data_line_length;
}

char* put_line_heads(const grid_inputs& in, const grid_chunk& chunk, char* out) {
  put_line_frames(out, chunk.count());
  return put_tth_fields(in, chunk, out);
}

char* put_reflection_values(const grid_inputs& in, const grid_chunk& chunk, std::size_t j,
                            char* out, double* sum) {
  assert(j < in.n_refl);
  const profile_coefficients& peak = in.peaks[j];
  return put_chunk_values(in, chunk, out, [&](std::size_t first, std::size_t n, float* values) {
    double v[batch_points];
    profile_values(peak, chunk.tth_values() + first, v, n);
    for (std::size_t k = 0; k < n; ++k) {
      values[k] = static_cast<float>(v[k] + static_cast<double>(chunk.background(first + k)));
    }
    if (sum == nullptr) return;
    for (std::size_t k = 0; k < n; ++k) sum[first + k] += v[k];
  });
}

char* put_background_values(const grid_inputs& in, const grid_chunk& chunk, char* out) {
  return put_chunk_values(in, chunk, out, [&](std::size_t first, std::size_t n, float* values) {
    for (std::size_t k = 0; k < n; ++k) values[k] = chunk.background(first + k);
  });
}

char* put_pattern_values(const grid_inputs& in, const grid_chunk& chunk, char* out) {
  return put_chunk_values(in, chunk, out, [&](std::size_t first, std::size_t n, float* values) {
    // Each point's contributions are summed in table order, from 0.
    double peak_sum[batch_points] = {};
    add_profile_values(in.peaks, chunk.tth_values() + first, peak_sum, n);
    for (std::size_t k = 0; k < n; ++k) {
      values[k] =
          static_cast<float>(peak_sum[k] + static_cast<double>(chunk.background(first + k)));
    }
  });
}

char* put_pattern_values(const grid_inputs& in, const grid_chunk& chunk, const double* sum,
                         char* out) {
  return put_chunk_values(in, chunk, out, [&](std::size_t first, std::size_t n, float* values) {
    for (std::size_t k = 0; k < n; ++k) {
      values[k] =
          static_cast<float>(sum[first + k] + static_cast<double>(chunk.background(first + k)));
    }
  });
}

char* put_reflection_lines(const grid_inputs& in, const grid_chunk& chunk, std::size_t j,
                           char* out) {
  put_line_heads(in, chunk, out);
  return put_reflection_values(in, chunk, j, out);
}

char* put_background_lines(const grid_inputs& in, const grid_chunk& chunk, char* out) {
  put_line_heads(in, chunk, out);
  return put_background_values(in, chunk, out);
}

char* put_pattern_lines(const grid_inputs& in, const grid_chunk& chunk, char* out) {
  put_line_heads(in, chunk, out);
  return put_pattern_values(in, chunk, out);
}

}  // namespace tamrix
