#include "curvista/curve_reducer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <cmath>

namespace curvista {
namespace {

// An interval number stays well inside an int64_t, and a double holds it exactly.
constexpr double max_interval = 0x1p52;

constexpr double max_width = 0x1p1023;

// A power of two that cuts `range` into between max_runs and 2 * max_runs intervals, for a
// range that may also be 0 or infinite.
double width_for_range(double range) {
  if (!(range > 0.0)) return DBL_MIN;
  if (!std::isfinite(range)) return std::ldexp(1.0, DBL_MAX_EXP - 1);
  const int exponent = std::ilogb(range) - static_cast<int>(std::log2(curve_reducer::max_runs));
  return std::max(std::ldexp(1.0, exponent), DBL_MIN);
}

}  // namespace

std::int64_t curve_reducer::interval_of(double two_theta) const {
  if (whole_axis_) return 0;
  return static_cast<std::int64_t>(std::floor(two_theta / width_));
}

void curve_reducer::add(const data_point& point) {
  assert(std::isfinite(point.two_theta) && std::isfinite(point.intensity));
  const numbered_point numbered{point, added_++};
  if (width_ > 0.0) {
    while (!whole_axis_ && std::fabs(point.two_theta / width_) >= max_interval) widen();
    const std::int64_t interval = interval_of(point.two_theta);
    if (interval == runs_.back().interval) {
      run& current = runs_.back();
      if (point.intensity < current.lowest.point.intensity) current.lowest = numbered;
      if (point.intensity > current.highest.point.intensity) current.highest = numbered;
      current.last = numbered;
      return;
    }
    runs_.push_back({interval, numbered, numbered, numbered, numbered});
  } else {
    runs_.push_back({0, numbered, numbered, numbered, numbered});
  }
  if (runs_.size() <= max_runs) return;
  if (width_ == 0.0) start_intervals();
  while (runs_.size() > max_runs) widen();
  assert(runs_.size() <= max_runs);
}

// Leaves keeping every point: each run is given the interval of its point.
void curve_reducer::start_intervals() {
  const auto [low, high] = std::minmax_element(
      runs_.begin(), runs_.end(),
      [](const run& a, const run& b) { return a.first.point.two_theta < b.first.point.two_theta; });
  width_ = width_for_range(high->first.point.two_theta - low->first.point.two_theta);
  for (const run& r : runs_) {
    while (width_ < max_width && std::fabs(r.first.point.two_theta / width_) >= max_interval) {
      width_ *= 2.0;
    }
  }
  for (run& r : runs_) r.interval = interval_of(r.first.point.two_theta);
  merge_runs();
}

// Doubles the width: interval n becomes n / 2, rounded down (an arithmetic shift). Intervals
// below 0 and from 0 up never meet that way, so past the widest width one interval takes the
// whole axis.
void curve_reducer::widen() {
  if (width_ >= max_width) {
    whole_axis_ = true;
    for (run& r : runs_) r.interval = 0;
  } else {
    width_ *= 2.0;
    for (run& r : runs_) r.interval >>= 1;
  }
  merge_runs();
}

void curve_reducer::merge_runs() {
  std::size_t kept = 0;
  for (std::size_t at = 1; at < runs_.size(); ++at) {
    run& into = runs_[kept];
    const run& next = runs_[at];
    if (next.interval != into.interval) {
      runs_[++kept] = next;
      continue;
    }
    if (next.lowest.point.intensity < into.lowest.point.intensity) into.lowest = next.lowest;
    if (next.highest.point.intensity > into.highest.point.intensity) into.highest = next.highest;
    into.last = next.last;
  }
  runs_.resize(runs_.empty() ? 0 : kept + 1);
}

std::vector<data_point> curve_reducer::points() const {
  std::vector<data_point> kept;
  for (const run& r : runs_) {
    std::array<numbered_point, 4> four = {r.first, r.lowest, r.highest, r.last};
    std::sort(four.begin(), four.end(),
              [](const numbered_point& a, const numbered_point& b) { return a.order < b.order; });
    for (std::size_t at = 0; at < four.size(); ++at) {
      if (at > 0 && four[at].order == four[at - 1].order) continue;
      kept.push_back(four[at].point);
    }
  }
  return kept;
}

}  // namespace curvista
