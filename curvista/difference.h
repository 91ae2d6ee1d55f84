#pragma once
// The difference of two patterns, the first minus the second, on the first one's grid.
//
// Each file is read once (a FIFO or a pipe can be read no more), every point kept: at each point
// of the first, the second is interpolated linearly between its two points around that 2theta.
// Both must run in increasing 2theta, as every file tamrix writes does, and the second must
// cover the range of the first. The result is reduced like any curve (curve_reducer.h).

#include <string>
#include <vector>

#include "curvista/axis_window.h"
#include "curvista/input_files.h"
#include "curvista/pattern_file.h"
#include "curvista/transforms.h"

namespace curvista {

struct difference_curve {
  std::vector<data_point> points;  // reduced
  std::string error;               // empty when both files could be compared
};

// The difference of two curves read with every point kept (read_pattern_curve(), keep_all),
// each transformed first (its factor and offset; a stack step is left out), with x on the axis
// of `view`.
difference_curve difference_of(const read_curve& first, const std::string& first_name,
                               const read_curve& second, const std::string& second_name,
                               const axis_view& view, const curve_transform& first_transform = {},
                               const curve_transform& second_transform = {});

// Reads both files and gives their difference.
difference_curve compute_difference(const input_file& first, const input_file& second,
                                    const axis_view& view = {});

}  // namespace curvista
