#pragma once
// The values and the data lines of a range of grid points: for every point the background and
// the sum of every reflection's contribution, formatted as one data line per file. Nothing
// here touches a file, a thread or the console: the lines go to memory the caller provides.
//
// A range of points is a chunk: what every file's lines of the range share (each point's
// 2theta, its background and its 2theta field) is computed once into a grid_chunk, then the
// lines of each file are formatted from it, one file at a time, so that a caller may hand the
// files of one chunk to different threads and keep only one file's lines in memory at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/populated_memory.h"
#include "compute/background.h"
#include "compute/profile.h"
#include "records/run_settings.h"
#include "text/f15_5_fields.h"

namespace tamrix {

// What every grid point needs; read-only once the loop starts. What depends on a reflection
// only is computed once, in grid_inputs_of.
struct grid_inputs {
  const run_settings& settings;
  const background_point_table& points;
  std::vector<profile_coefficients> peaks;  // one per reflection, in table order
  std::size_t n_refl = 0;
  // How the number fields are formatted: every variant gives the same bytes.
  field_variant fields = fastest_variant();
};

[[nodiscard]] grid_inputs grid_inputs_of(const run_settings& settings,
                                         const reflection_table& table,
                                         const background_point_table& points);

// The shared part of the lines of grid points first .. last: each point's 2theta and
// background.
class grid_chunk {
 public:
  // Room for `capacity` points (at least 1).
  explicit grid_chunk(std::int32_t capacity);

  // Points first .. last (one-based, 1 <= first <= last <= npts, at most capacity of them).
  // `interpolation` is the caller's cursor over the background point table; chunks given in
  // increasing order keep it fast.
  void compute(const grid_inputs& in, background_cursor& interpolation, std::int32_t first,
               std::int32_t last);

  [[nodiscard]] std::int32_t first() const { return first_; }
  [[nodiscard]] std::size_t count() const { return count_; }
  [[nodiscard]] float tth(std::size_t k) const { return tth_[k]; }
  [[nodiscard]] float background(std::size_t k) const { return background_[k]; }
  [[nodiscard]] const float* tth_values() const { return tth_; }

 private:
  std::size_t capacity_;
  std::int32_t first_ = 0;
  std::size_t count_ = 0;
  populated_memory memory_;
  float* tth_;
  float* background_;
};

// The lines of the chunk's points for one file, written from `out` on (count() data lines);
// each returns the place after the last one.
// Reflection j's file: its contribution plus the background.
char* put_reflection_lines(const grid_inputs& in, const grid_chunk& chunk, std::size_t j,
                           char* out);
// The background curve file: the background.
char* put_background_lines(const grid_inputs& in, const grid_chunk& chunk, char* out);
// The pattern file: the sum of every contribution, in table order, plus the background, added
// once after the sum.
char* put_pattern_lines(const grid_inputs& in, const grid_chunk& chunk, char* out);

// The same lines in steps, for a caller that formats several files' lines in the same memory:
// what every file's lines share once, then each file's values into them, which leaves the rest
// as it is. The frames of n lines (the blanks around the 2theta field and the line ends: the
// same for every line, so once for all the chunks the memory holds), the 2theta fields of the
// chunk's points, or both (the heads).
void put_line_frames(char* out, std::size_t n);
char* put_tth_fields(const grid_inputs& in, const grid_chunk& chunk, char* out);
char* put_line_heads(const grid_inputs& in, const grid_chunk& chunk, char* out);
// With `sum`, reflection j's contribution to each point k is also added to sum[k]: a caller
// that gives the same sum, zero at first, to reflections 0 .. n_refl - 1 in turn has the
// pattern's sum of contributions, formed in the same order, without computing it again.
char* put_reflection_values(const grid_inputs& in, const grid_chunk& chunk, std::size_t j,
                            char* out, double* sum = nullptr);
char* put_background_values(const grid_inputs& in, const grid_chunk& chunk, char* out);
char* put_pattern_values(const grid_inputs& in, const grid_chunk& chunk, char* out);
// The pattern's values from such a sum.
char* put_pattern_values(const grid_inputs& in, const grid_chunk& chunk, const double* sum,
                         char* out);

}  // namespace tamrix
