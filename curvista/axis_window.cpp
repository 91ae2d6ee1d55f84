/*
 * Converts each point to the axis's x, widens the running extent, then passes the point on, holds
 * it back or lets a later one replace it, by whether it and its predecessor lie in the range.
 */
#include "curvista/axis_window.h"

#include <algorithm>

#include "curvista/picture.h"

namespace curvista {

axis_view view_of(const plot_options& options) {
  return {options.x, options.wavelength, options.range};
}

void axis_window::add(const data_point& point, curve_reducer& reducer) {
  const std::optional<double> x = axis_x(point.two_theta, view_.x, view_.wavelength);
  if (!x) {
    ++dropped_;
    return;
  }
  const data_point on_axis{*x, point.intensity, point.error};
  if (!extent_) extent_ = axis_limits{*x, *x};
  extent_->low = std::min(extent_->low, *x);
  extent_->high = std::max(extent_->high, *x);
  const bool inside = !view_.range || (*x >= view_.range->low && *x <= view_.range->high);
  if (inside) {
    // The held point goes first, so the reducer gets points in the order they were added.
    if (held_) reducer.add(*held_);
    held_.reset();
    reducer.add(on_axis);
  } else if (last_inside_) {
    reducer.add(on_axis);  // the line leaves the range through the edge
  } else {
    // Replaces an earlier held point: with a range of 10 to 20 and x of 8, 9, 10, only 9 and 10
    // reach the reducer.
    held_ = on_axis;
  }
  last_inside_ = inside;
}

}  // namespace curvista
