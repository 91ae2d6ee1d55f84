#pragma once
// Keeping of a curve only what its picture needs.
//
// A picture is 1000 pixels wide, so a line through ten million points draws, in each pixel
// column, a vertical stroke from the lowest to the highest of the points there, joined to the
// columns on either side. The reducer cuts the 2theta axis into intervals of one width (a power
// of two) and the curve, in file order, into runs of consecutive points that fall in the same
// interval; of each run it keeps the first point, the lowest, the highest and the last, in file
// order. A line through those passes through the same pixels, to within a pixel, as one through
// every point, as long as an interval is no wider than a pixel column. When there are more runs
// than `max_runs`, the width is doubled and neighbouring runs that now share an interval merge.
// For 2theta that only grows, as in every file tamrix writes, that leaves between max_runs / 2
// and max_runs intervals across the curve: at least two per pixel column. A curve of at most
// max_runs points is kept whole. Whatever the curve, at most max_runs runs are held.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "curvista/pattern_file.h"

namespace curvista {

class curve_reducer {
 public:
  static constexpr std::size_t max_runs = 4096;

  void add(const data_point& point);

  // The kept points, in file order; at most 4 * max_runs of them.
  std::vector<data_point> points() const;

  std::size_t points_added() const { return added_; }

 private:
  struct numbered_point {
    data_point point;
    std::size_t order = 0;  // its place in the file's points
  };
  struct run {
    std::int64_t interval = 0;  // which interval of `width_` its points fall in
    numbered_point first, lowest, highest, last;
  };

  std::int64_t interval_of(double two_theta) const;
  void start_intervals();
  void widen();
  void merge_runs();

  std::vector<run> runs_;
  double width_ = 0.0;       // 0 while every point is kept as a run of its own
  bool whole_axis_ = false;  // one interval holds every point
  std::size_t added_ = 0;
};

}  // namespace curvista
