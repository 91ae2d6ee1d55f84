#pragma once
// What a picture shows and how, decided from the curves read and the options, before any
// gnuplot command is written: the style and key entry of each curve, the order they are drawn
// in, the reflection ticks, and the ranges of the axes.
//
// The plot area is shared, from the bottom up, by the difference strip (--diff), the rows of
// reflection ticks, and the curves; the y range is chosen so that the lowest point of the curves
// lies above the ticks. Heights are in thousandths of the plot area's height.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "curvista/command_line.h"
#include "curvista/pattern_file.h"

namespace curvista {

inline constexpr std::size_t palette_size = 12;

// The top of the difference strip, in thousandths of the plot area's height.
inline constexpr int difference_strip_top = 200;

// The colour of reflection curve `index` (from 0), as "#rrggbb": twelve colours that stay
// distinct on white, in turn.
std::string palette_colour(std::size_t index);

// gnuplot's dash type of curve `index` (from 0) of a palette: 1 (solid) for the first twelve,
// then 2, 3 and so on.
int palette_dash_type(std::size_t index);

// The x value of `two_theta` (degrees) on the axis `x`, or nothing where it has none (d at
// 2theta 0, anything outside 0 to 180 degrees for d and Q).
std::optional<double> axis_x(double two_theta, x_quantity x, double wavelength);

struct curve_style {
  std::string colour;  // "#rrggbb"
  double line_width = 1.0;
  int dash_type = 1;  // 1: solid
};

struct plot_entry {
  std::size_t block = 0;  // which data block (from 0); unused by a key entry alone
  bool key_only = false;  // an entry of the key that draws nothing
  bool on_y2 = false;     // the difference strip
  curve_style style;
  std::optional<std::string> title;  // in the key; none: not in the key
  bool error_bars = false;           // --errors: its block's third column drawn as error bars
};

struct tick_mark {
  double x = 0.0;
  std::string colour;
  std::size_t row = 0;  // from 0, the lowest
};

// A span of the plot area's height, in thousandths, from its bottom.
struct band {
  int bottom = 0;
  int top = 0;
};

struct picture {
  std::string title;
  x_quantity x = x_quantity::two_theta;
  y_scale y = y_scale::linear;
  axis_limits x_range;
  axis_limits y_range;
  std::vector<plot_entry> entries;  // in the order drawn: the last is on top
  std::vector<tick_mark> ticks;
  std::vector<band> tick_rows;
  std::optional<axis_limits> difference_range;  // the y2 axis of the difference strip
  // With a difference strip, the y tics begin at the curves, not in the strip: the first tic
  // and the step (a factor on a log scale).
  std::optional<axis_limits> y_tics;
};

// A file as read: its name, its points with x already on the picture's axis, its reflections.
struct curve_data {
  std::string name;
  std::vector<data_point> points;
  std::vector<reflection_mark> reflections;
};

// The picture of `curves` (in the order given: for a plot list, the pattern, the background,
// then one file per reflection) and, with --diff, the `difference` curve, drawn as data block
// curves.size(). `curves` must not be empty.
picture plan_picture(const std::vector<curve_data>& curves,
                     const std::optional<std::vector<data_point>>& difference,
                     const plot_options& options);

}  // namespace curvista
