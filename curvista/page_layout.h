#pragma once
// Where each part of a picture goes on the page: the plot's sides, the bands of the curves, of
// the reflection marks and their labels and of the difference strip, and the key; the size of
// the type; and the tic steps that keep tic labels apart.
//
// Lengths are in the picture's pixels (a PDF: hundredths of an inch); places are fractions of
// the page, from its bottom left corner, as gnuplot's "screen" coordinates.
//
// The marks have a strip of their own, outside the curves' plot area, so that no zoom, pan or
// autoscale can bring a curve over them: in a picture file the strip is a panel of its own
// between the curves and the difference strip; in a window, where gnuplot zooms one plot only,
// it lies under the plot's frame, above the x tic labels.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "curvista/command_line.h"

namespace curvista {

// The type of a picture of `width` by `height` pixels in `format` (a window: as a PNG):
// `font_size` points when given, else from 8 points (a column-width figure) to 12 (the default
// 1000x600).
struct text_metrics {
  double font_points = 12.0;
  double char_width = 10.0;   // pixels an average character takes, a little more than it does
  double line_height = 19.0;  // pixels a line of text takes
};
text_metrics metrics_for(int width, int height, std::optional<double> font_size,
                         output_format format);

// The characters that `text` shows: its UTF-8 sequences, each counted once.
std::size_t shown_length(const std::string& text);

// A span of the page's height, as fractions from its bottom.
struct band {
  double bottom = 0.0;
  double top = 0.0;
};

// What the layout needs to know of a picture.
struct page_contents {
  text_metrics text;
  std::size_t mark_rows = 0;
  bool has_labels = false;      // --hkl labels above the marks
  bool has_difference = false;  // a difference strip
  key_place key = key_place::outside;
  std::vector<std::string> key_titles;  // as shown, in order
  bool is_window = false;
};

struct page_layout {
  text_metrics text;
  double left = 0.0;  // the plot's sides, fractions of the page's width
  double right = 1.0;
  band curves;                       // the plot area of the curves
  std::optional<band> labels;        // the line of --hkl labels
  std::optional<band> marks;         // the strip of mark rows, shared equally
  std::optional<band> difference;    // the difference strip
  double key_left = 0.0;             // outside: the key's top left corner
  double key_top = 0.0;              //   (below: its bottom centre at key_left, key_top)
  std::size_t key_columns = 1;       // below: entries side by side
  double tic_label_drop = 0.0;       // a window: lines the x tic labels move down, under the marks
};

// Every band has room: the curves keep at least half of the plot's height, whatever the number
// of mark rows, which share a quarter of it at most (less beside a difference strip and labels).
page_layout lay_out_page(const page_contents& contents, int width, int height);

// The widest a key title may be, in characters: the key takes at most a quarter of the width.
std::size_t max_key_title_length(int width, const text_metrics& text);

// Tics of an axis of `length_pixels` over [low, high]: a step of 1, 2 or 5 times a power of
// ten, the smallest that keeps each tic label (as `decimals` digits after the point) apart from
// the next by two characters (horizontal labels, x) or by a line (stacked labels, y).
struct tic_plan {
  double first = 0.0;  // the first tic at or above low
  double step = 1.0;
  int decimals = 0;    // the labels' digits after the point
};
tic_plan plan_tics(double low, double high, double length_pixels, const text_metrics& text,
                   bool labels_side_by_side);

}  // namespace curvista
