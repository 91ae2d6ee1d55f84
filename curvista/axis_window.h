#pragma once
// The points of a curve as the picture's x axis sees them, before they are reduced.
//
// Each point's 2theta is turned into the axis's x (2theta, d or Q); a point without a place on
// that axis is dropped and counted. With a --range, only the points inside it are kept, and the
// two just outside it next to a kept point, so that the line reaches the edges of the plot: the
// reducer then spends its intervals on the range shown, and a zoom into a long pattern shows
// every peak as sharply as the whole pattern does.

#include <cstddef>
#include <optional>

#include "curvista/command_line.h"
#include "curvista/curve_reducer.h"
#include "curvista/pattern_file.h"

namespace curvista {

struct axis_view {
  x_quantity x = x_quantity::two_theta;
  double wavelength = 0.0;  // above 0 for d and Q
  std::optional<axis_limits> range;
};

axis_view view_of(const plot_options& options);

class axis_window {
 public:
  explicit axis_window(const axis_view& view) : view_(view) {}

  // Gives `reducer` the point on the axis, and the point kept back before it, when they are
  // drawn.
  void add(const data_point& point, curve_reducer& reducer);

  // Points with no place on the axis.
  std::size_t dropped() const { return dropped_; }

  // The wavelength of a d or Q axis, where the view had none: from a pattern's header.
  void set_wavelength(double wavelength) { view_.wavelength = wavelength; }
  const axis_view& view() const { return view_; }

  // The lowest and highest x on the axis of every point added, in or out of the range.
  std::optional<axis_limits> extent() const { return extent_; }

 private:
  axis_view view_;
  std::optional<data_point> held_;  // the last point outside the range, after one outside too
  bool last_inside_ = false;
  std::size_t dropped_ = 0;
  std::optional<axis_limits> extent_;
};

}  // namespace curvista
