#include "curvista/page_layout.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

namespace curvista {
namespace {

// The width of an average character and the height of a line, per point of the font, in the
// picture's pixels, as gnuplot's cairo terminals set the same font (a PNG's point is a little
// more than a pixel; a PDF's pixel is a hundredth of an inch, 0.72 points), with some room to
// spare.
double char_width_per_point(output_format format) {
  switch (format) {
    case output_format::png:
      return 0.84;
    case output_format::svg:
      return 0.72;
    case output_format::pdf:
      return 0.62;
  }
  return 0.84;
}
double line_height_per_point(output_format format) {
  return format == output_format::pdf ? 1.45 : 1.6;
}
constexpr double min_default_points = 8.0;
constexpr double max_default_points = 12.0;

// Margins and bands, in lines of text or characters, or as shares of the plot's height.
constexpr double title_lines = 2.0;         // the title and a gap
constexpr double x_axis_lines = 3.4;        // tic labels, the axis label and gaps
constexpr double y_axis_chars = 9.0;        // tic labels such as "-12000"
constexpr double y_label_lines = 1.8;       // the rotated axis label
constexpr double right_gap_chars = 3.0;     // room for half of the last x tic label
constexpr double key_sample_chars = 7.0;    // the line sample and the gaps beside it
constexpr double label_band_lines = 1.4;    // the --hkl labels
constexpr double mark_row_lines = 0.8;      // a row of marks, when there is room
constexpr double max_margin_share = 0.5;    // of the page's height, for all margins together
constexpr double difference_share = 0.2;    // of the plot's height
constexpr double marks_share = 0.25;        // at most, for all the rows together
constexpr double labels_share = 0.15;       // at most; with less room the labels are left out
constexpr double min_curves_share = 0.5;    // of the plot, whatever else it holds
constexpr double x_tic_gap_chars = 2.0;     // between two x tic labels
constexpr double y_tic_pitch_lines = 1.8;   // between two y tic labels

std::size_t longest_title(const std::vector<std::string>& titles) {
  std::size_t longest = 0;
  for (const std::string& title : titles) longest = std::max(longest, shown_length(title));
  return longest;
}

double key_entry_width(const page_contents& contents, const text_metrics& text) {
  return (static_cast<double>(longest_title(contents.key_titles)) + key_sample_chars) *
         text.char_width;
}

// The label of the tic at `value` with `decimals` digits after the point, as gnuplot's
// "%.Nf" writes it.
std::size_t tic_label_length(double value, int decimals) {
  std::array<char, 64> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                    std::chars_format::fixed, decimals);
  return static_cast<std::size_t>(result.ptr - text.data());
}

int decimals_of(double step) {
  if (step >= 1.0) return 0;
  return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

}  // namespace

text_metrics metrics_for(int width, int height, std::optional<double> font_size,
                         output_format format) {
  const double shorter = std::min(static_cast<double>(width), 1.6 * static_cast<double>(height));
  const double points =
      font_size.value_or(std::clamp(std::round(1.2 * shorter / 100.0), min_default_points,
                                    max_default_points));
  return {points, points * char_width_per_point(format), points * line_height_per_point(format)};
}

std::size_t shown_length(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;  // not a continuation byte
  }
  return count;
}

std::size_t max_key_title_length(int width, const text_metrics& text) {
  const double quarter = static_cast<double>(width) / 4.0;
  const double chars = std::floor(quarter / text.char_width - key_sample_chars);
  return static_cast<std::size_t>(std::max(chars, 8.0));
}

page_layout lay_out_page(const page_contents& contents, int width, int height) {
  assert(width > 0 && height > 0);
  page_layout layout;
  layout.text = contents.text;
  const text_metrics& text = contents.text;
  const double page_width = static_cast<double>(width);
  const double page_height = static_cast<double>(height);

  // Sides: the y axis's labels on the left; the key, or room for the last x tic label, right.
  double left = y_axis_chars * text.char_width + y_label_lines * text.line_height;
  double right = right_gap_chars * text.char_width;
  const double entry_width = key_entry_width(contents, text);
  if (contents.key == key_place::outside) right = std::min(entry_width, page_width / 4.0);
  left = std::min(left, page_width / 4.0);
  layout.left = left / page_width;
  layout.right = 1.0 - right / page_width;
  layout.key_left = layout.right + text.char_width / page_width;

  // Top and bottom margins, shrunk together when they would take more than half the height.
  double top = title_lines * text.line_height;
  double bottom = x_axis_lines * text.line_height;
  double key_height = 0.0;
  if (contents.key == key_place::below && !contents.key_titles.empty()) {
    const double usable = page_width * (layout.right - layout.left);
    layout.key_columns = std::max<std::size_t>(1, static_cast<std::size_t>(usable / entry_width));
    const std::size_t rows =
        (contents.key_titles.size() + layout.key_columns - 1) / layout.key_columns;
    key_height = static_cast<double>(rows) * text.line_height;
  }
  const double margins = top + bottom + key_height;
  if (margins > max_margin_share * page_height) {
    const double shrink = max_margin_share * page_height / margins;
    top *= shrink;
    bottom *= shrink;
    key_height *= shrink;
  }
  bottom += key_height;
  const double plot = page_height - top - bottom;

  // The bands, bottom up: in a file the difference strip, the marks, their labels and the
  // curves; in a window the marks and their labels under the frame, in which the difference
  // strip lies under the curves.
  const bool labels_fit = label_band_lines * text.line_height <= labels_share * plot;
  const double labels =
      contents.has_labels && contents.mark_rows > 0 && labels_fit
          ? label_band_lines * text.line_height
          : 0.0;
  const double difference = contents.has_difference ? difference_share * plot : 0.0;
  // The marks share what is left of the bands' half, a quarter of the plot at most.
  const double marks_room =
      std::min(marks_share * plot, (1.0 - min_curves_share) * plot - difference - labels);
  const double mark_row =
      contents.mark_rows == 0
          ? 0.0
          : std::min(mark_row_lines * text.line_height,
                     marks_room / static_cast<double>(contents.mark_rows));
  const double marks = mark_row * static_cast<double>(contents.mark_rows);
  const auto fraction = [&](double pixels) { return pixels / page_height; };

  double at = bottom;
  if (contents.is_window) {
    // The frame holds the difference strip and the curves; the marks go below it, into the
    // bottom margin, which grows by their height, and the tic labels move down under them.
    const double under_frame = marks + labels;
    const double frame = plot - under_frame;
    at = bottom;
    if (marks > 0.0) layout.marks = band{fraction(at), fraction(at + marks)};
    at += marks;
    if (labels > 0.0) layout.labels = band{fraction(at), fraction(at + labels)};
    at += labels;
    if (difference > 0.0) {
      layout.difference = band{fraction(at), fraction(at + difference_share * frame)};
      at += difference_share * frame;
    }
    layout.curves = band{fraction(at), fraction(page_height - top)};
    layout.tic_label_drop = under_frame / text.line_height;
  } else {
    if (difference > 0.0) layout.difference = band{fraction(at), fraction(at + difference)};
    at += difference;
    if (marks > 0.0) layout.marks = band{fraction(at), fraction(at + marks)};
    at += marks;
    if (labels > 0.0) layout.labels = band{fraction(at), fraction(at + labels)};
    at += labels;
    layout.curves = band{fraction(at), fraction(page_height - top)};
  }
  layout.key_top = contents.key == key_place::below ? fraction(key_height) : layout.curves.top;
  return layout;
}

tic_plan plan_tics(double low, double high, double length_pixels, const text_metrics& text,
                   bool labels_side_by_side) {
  assert(low < high && length_pixels > 0.0);
  const double span = high - low;
  // The smallest step tried puts a tic every character or so.
  const double smallest = span * text.char_width / length_pixels;
  double power = std::pow(10.0, std::floor(std::log10(smallest)));
  for (;; power *= 10.0) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      const double step = factor * power;
      if (step < smallest) continue;
      // + 0.0: no tic at "-0"
      tic_plan tics{std::ceil(low / step - 1e-9) * step + 0.0, step, decimals_of(step)};
      const double step_pixels = step / span * length_pixels;
      double needed = y_tic_pitch_lines * text.line_height;
      if (labels_side_by_side) {
        const std::size_t chars = std::max(tic_label_length(tics.first, tics.decimals),
                                           tic_label_length(high, tics.decimals));
        needed = (static_cast<double>(chars) + x_tic_gap_chars) * text.char_width;
      }
      if (step_pixels >= needed) return tics;
    }
  }
}

}  // namespace curvista
