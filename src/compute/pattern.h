#pragma once
// The grid loop: for every grid point, the background and the sum of every reflection's
// contribution, written as one data line to each per-reflection file, the background curve
// file and the pattern file. The lines of each file follow the grid in increasing index.
// Nothing of the pattern is kept beyond a few blocks of lines.

#include "run/run_files.h"
#include "run/run_settings.h"

namespace tamrix {

void calcul_diagramme(const run_settings& settings, const reflection_table& table,
                      const background_point_table& points, run_files& files);

}  // namespace tamrix
