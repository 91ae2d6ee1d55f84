#pragma once
// The difference of two pattern files, the first minus the second, on the first one's grid.
//
// Both files are read side by side, a line at a time, so memory stays bounded: at each point of
// the first, the second is interpolated linearly between its two points around that 2theta.
// Both must run in increasing 2theta, as every file tamrix writes does, and the second must
// cover the range of the first. The result is reduced like any curve (curve_reducer.h).

#include <string>
#include <vector>

#include "curvista/axis_window.h"
#include "curvista/input_files.h"
#include "curvista/pattern_file.h"

namespace curvista {

struct difference_curve {
  std::vector<data_point> points;  // reduced
  std::string error;               // empty when both files could be compared
};

// The difference, with x on the axis of `view`.
difference_curve compute_difference(const input_file& first, const input_file& second,
                                    const axis_view& view = {});

}  // namespace curvista
