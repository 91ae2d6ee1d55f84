#pragma once
// --export: the curves as drawn, for plotting elsewhere: every point read that lies inside the
// range shown, x on the picture's axis (2theta, d or Q), intensities after the transforms
// (transforms.h). Not reduced: every point is written.
// - FILE.csv: a header row "file,X,intensity[,error]", then one row per point, the file name
//   quoted as CSV quotes (a double quote doubled).
// - FILE.xye: for each curve a comment line "# FILE", then "X intensity error" lines (error 0
//   where the file gave none), and a blank line between curves.
// Numbers are written in their shortest form that reads back as the same double. Lines end in
// CR LF; the file is written by the write rule of tamrix::output_file.

#include <string>
#include <vector>

#include "curvista/axis_window.h"
#include "curvista/pattern_file.h"
#include "curvista/transforms.h"

namespace curvista {

struct exported_curve {
  std::string name;
  std::vector<data_point> points;  // as drawn
  bool has_errors = false;
};

// The points of `read` (2theta, as read) as drawn: on the axis of `view`, inside its range,
// transformed.
std::vector<data_point> points_as_drawn(const std::vector<data_point>& read,
                                        const axis_view& view, const curve_transform& transform);

// Writes the curves to `path`; empty on success, otherwise the one-line reason.
std::string export_curves(const std::string& path, const std::vector<exported_curve>& curves,
                          x_quantity x);

}  // namespace curvista
