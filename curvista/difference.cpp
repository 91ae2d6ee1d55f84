/*
 * Subtracts one pattern from another in a single forward sweep over both. compute_difference()
 * reads the files, and difference_of() checks their order, interpolates the second at each point
 * of the first and sends the results through the axis window into the reducer. A failure is
 * returned as one line of text with no points.
 */
#include "curvista/difference.h"

#include <cstdio>
#include <optional>

#include "curvista/curve_reducer.h"
#include "curvista/gnuplot_script.h"

namespace curvista {
namespace {

std::string degrees(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5f", value);
  return text;
}

std::string outside(const std::string& first, double two_theta, const std::string& second,
                    bool is_below, double end) {
  return "--diff: " + printable_text(first) + " has a point at 2theta " + degrees(two_theta) +
         ", outside the range of " + printable_text(second) + ", which " +
         (is_below ? "begins at " : "ends at ") + degrees(end);
}

// The line number comes from the reader's backward_line, so the message points into the file
// itself.
std::string out_of_order(const std::string& name, std::size_t line) {
  return "--diff: " + printable_text(name) + " does not run in increasing 2theta (line " +
         std::to_string(line) + ")";
}

}  // namespace

difference_curve difference_of(const read_curve& first, const std::string& first_name,
                               const read_curve& second, const std::string& second_name,
                               const axis_view& view, const curve_transform& first_transform,
                               const curve_transform& second_transform) {
  curve_transform first_unstacked = first_transform;
  curve_transform second_unstacked = second_transform;
  first_unstacked.stack = 0.0;
  second_unstacked.stack = 0.0;
  difference_curve result;
  // The sweep below only moves forward, so both curves must be in order. When both are not, the
  // second is the one reported.
  if (second.backward_line) {
    result.error = out_of_order(second_name, *second.backward_line);
    return result;
  }
  if (first.backward_line) {
    result.error = out_of_order(first_name, *first.backward_line);
    return result;
  }
  const std::vector<data_point>& b = second.all_points;
  // front() and back() below need at least one point.
  if (b.empty()) {
    result.error = printable_text(second_name) + " holds no data line";
    return result;
  }
  curve_reducer reducer;
  axis_window window(view);
  // It never moves back, so the sweep takes time proportional to the two lengths together.
  std::size_t above = 0;  // the first point of the second at or past the current 2theta
  for (const data_point& point : first.all_points) {
    while (above < b.size() && b[above].two_theta < point.two_theta) ++above;
    if (point.two_theta < b.front().two_theta || above == b.size()) {
      const bool is_below = point.two_theta < b.front().two_theta;
      result.error = outside(first_name, point.two_theta, second_name, is_below,
                             is_below ? b.front().two_theta : b.back().two_theta);
      return result;
    }
    double other = b[above].intensity;
    // Skipped on an exact match, whose intensity is taken as it is. Otherwise low lies strictly
    // below the point and high strictly above, so the division cannot be by zero. Between (10,
    // 100) and (10.2, 200), a point at 10.05 has t = 0.25 and gets 125.
    if (above > 0 && b[above].two_theta > point.two_theta) {
      const data_point& low = b[above - 1];
      const data_point& high = b[above];
      const double t = (point.two_theta - low.two_theta) / (high.two_theta - low.two_theta);
      other = low.intensity + t * (high.intensity - low.intensity);
    }
    window.add({point.two_theta,
                first_unstacked.apply(point.intensity) - second_unstacked.apply(other)},
               reducer);
  }
  result.points = reducer.points();
  return result;
}

difference_curve compute_difference(const input_file& first, const input_file& second,
                                    const axis_view& view) {
  // The last argument keeps every point, which difference_of() needs in all_points. If the first
  // file fails, the second is not read.
  const read_curve a = read_pattern_curve(first, std::nullopt, {}, true);
  if (!a.error.empty()) return {{}, a.error};
  const read_curve b = read_pattern_curve(second, std::nullopt, {}, true);
  if (!b.error.empty()) return {{}, b.error};
  return difference_of(a, first.name, b, second.name, view);
}

}  // namespace curvista
