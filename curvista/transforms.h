#pragma once
// The intensities as drawn. Each curve's y becomes factor * y + offset + stack, where
// - factor is 100 / the curve's maximum in the range shown, with --normalise; times K of each
//   --scale FILE=K; times, for each file after the first, the least-squares scale onto the first
//   with --fit-scale;
// - offset is the sum of the --offset FILE=Y of the file;
// - stack is its place (from 0) times the step of --stack.
// The scaling is linear, so it is applied to the reduced curves (curve_reducer.h) exactly as to
// every point. The fit uses every point of both files, as read.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "curvista/axis_window.h"
#include "curvista/command_line.h"
#include "curvista/pattern_file.h"
#include "curvista/picture.h"

namespace curvista {

struct curve_transform {
  double factor = 1.0;
  double offset = 0.0;
  double stack = 0.0;

  double apply(double y) const { return factor * y + offset + stack; }
};

struct fitted_scale {
  double scale = 1.0;
  axis_limits common;  // the 2theta range over which it was fitted
  std::size_t points = 0;
};

// The K that brings `other` (times `other_factor`) closest to `reference` (times
// `reference_factor`) in least squares, at the points of `reference` inside the common 2theta
// range of both and inside `view`'s range: K = sum(f g) / sum(g g), g interpolated linearly.
// Both must run in increasing 2theta. Nothing when they share no point or g is 0 there.
std::optional<fitted_scale> fit_scale_onto(const std::vector<data_point>& reference,
                                           double reference_factor,
                                           const std::vector<data_point>& other,
                                           double other_factor, const axis_view& view);

struct transform_plan {
  std::vector<curve_transform> transforms;  // one per curve, in order
  std::vector<std::string> notes;           // the fitted scales, one line each
  std::vector<std::string> warnings;
  std::string error;
};

// The transform of each of `curves` (reduced, x on the axis). `whole` holds, for --fit-scale,
// every point of each file as read (2theta), in the same order; `out_of_order` the first line
// where a file's 2theta goes back, if any.
transform_plan plan_transforms(const std::vector<curve_data>& curves,
                               const std::vector<const std::vector<data_point>*>& whole,
                               const std::vector<std::optional<std::size_t>>& out_of_order,
                               const plot_options& options);

// `points` as drawn: y and its error bar transformed.
void apply_transform(const curve_transform& transform, std::vector<data_point>& points);

}  // namespace curvista
