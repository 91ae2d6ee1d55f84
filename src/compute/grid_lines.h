#pragma once
// The values and the data lines of a range of grid points: for every point the background and
// the sum of every reflection's contribution, formatted as one data line per file. Nothing
// here touches a file, a thread or the console: the lines go to memory the caller provides.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "compute/background.h"
#include "compute/profile.h"
#include "records/run_settings.h"

namespace tamrix {

// What every grid point needs; read-only once the loop starts. What depends on a reflection
// only is computed once, in grid_inputs_of.
struct grid_inputs {
  const run_settings& settings;
  const background_point_table& points;
  std::array<profile_coefficients, max_reflections> peaks{};
  std::size_t n_refl = 0;
};

[[nodiscard]] grid_inputs grid_inputs_of(const run_settings& settings,
                                         const reflection_table& table,
                                         const background_point_table& points);

// Where the lines of a range of points go, by the role of the file that takes them; each area
// has room for one data line per point of the range.
struct line_areas {
  // One area per reflection, in table order, or none: a run with a single reflection writes no
  // per-reflection file.
  std::span<char* const> per_reflection;
  char* background_curve = nullptr;
  char* pattern = nullptr;
};

// The lines of grid points first .. last (one-based, 1 <= first <= last <= npts): a
// reflection's file gets its contribution plus the background, the background curve file the
// background, and the pattern file the sum of every contribution, in table order, plus the
// background, added once after the sum. `interpolation` is the caller's cursor over the
// background point table; ranges given in increasing order keep it fast.
void format_grid_lines(const grid_inputs& in, background_cursor& interpolation, std::int32_t first,
                       std::int32_t last, const line_areas& areas);

}  // namespace tamrix
