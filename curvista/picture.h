#pragma once
// What a picture shows and how, decided from the curves read and the options, before any
// gnuplot command is written: the style and key entry of each curve, the order they are drawn
// in, the rows of reflection marks and their labels, and the ranges of the axes. Where each part
// goes on the page is page_layout's business.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "curvista/command_line.h"
#include "curvista/page_layout.h"
#include "curvista/pattern_file.h"

namespace curvista {

inline constexpr std::size_t palette_size = 12;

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
};

// Marks in one colour and one row (from 0, the highest: next to the curves), at their x on the
// picture's axis. Each pattern file's table has a row; a plot list's reflections share one, each
// in its curve's colour.
struct mark_set {
  std::size_t row = 0;
  std::string colour;
  std::vector<double> x;
};

// A reflection's label (--hkl) to write above its mark.
struct mark_label {
  double x = 0.0;
  std::string text;
};

struct picture {
  std::string title;
  x_quantity x = x_quantity::two_theta;
  y_scale y = y_scale::linear;
  axis_limits x_range;
  axis_limits y_range;              // the curves' own plot area
  std::vector<plot_entry> entries;  // in the order drawn: the last is on top
  std::vector<mark_set> marks;
  std::size_t mark_rows = 0;
  std::vector<mark_label> labels;   // strongest first: a label that would overlap is left out
  std::optional<plot_entry> difference;         // drawn in its strip, named in the key
  std::optional<axis_limits> difference_range;  // the strip's own y axis
  // In a window, where the strip lies under the curves in one frame, the y tics begin at the
  // curves: the first tic and the step (a factor on a log scale).
  std::optional<axis_limits> y_tics;
  // How it is drawn: the options of the same names.
  key_place key = key_place::outside;
  text_metrics text;
  std::string font_family;
  double line_width = 1.0;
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
// `range` (of an axis on `scale`) made longer below by `factor` times its scaled length.
axis_limits extended_below(const axis_limits& range, y_scale scale, double factor);

picture plan_picture(const std::vector<curve_data>& curves,
                     const std::optional<std::vector<data_point>>& difference,
                     const plot_options& options);

}  // namespace curvista
