#include "curvista/picture.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <numbers>

#include "curvista/key_names.h"

namespace curvista {
namespace {

// Twelve colours far apart in hue and lightness, none of them the black of the pattern nor the
// grey of the background.
constexpr std::array<const char*, palette_size> palette = {
    "#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#42d4f4",
    "#f032e6", "#9a6324", "#808000", "#800000", "#469990", "#d4a000",
};

constexpr const char* pattern_colour = "#000000";
constexpr const char* background_colour = "#808080";
constexpr const char* difference_colour = "#4363d8";
constexpr int background_dash_type = 2;

// More reflections than this are named together in the key.
constexpr std::size_t max_named_reflections = 12;

// Room around the curves in their plot area, and around the difference in its strip, as shares
// of the area's height.
constexpr double gap_below_curves = 0.03;
constexpr double gap_above_curves = 0.05;
constexpr double strip_margin = 0.1;

// The y value as the axis spaces it: the scale's transform.
double scaled(double y, y_scale scale) {
  switch (scale) {
    case y_scale::linear:
      return y;
    case y_scale::sqrt:
      return std::copysign(std::sqrt(std::fabs(y)), y);
    case y_scale::log:
      return std::log10(y);
  }
  return y;
}

double unscaled(double v, y_scale scale) {
  switch (scale) {
    case y_scale::linear:
      return v;
    case y_scale::sqrt:
      return std::copysign(v * v, v);
    case y_scale::log:
      return std::pow(10.0, v);
  }
  return v;
}

bool in_range(double x, const axis_limits& range) { return x >= range.low && x <= range.high; }

axis_limits data_x_range(const std::vector<curve_data>& curves) {
  bool any = false;
  axis_limits range{0.0, 1.0};
  for (const curve_data& curve : curves) {
    for (const data_point& p : curve.points) {
      range.low = any ? std::min(range.low, p.two_theta) : p.two_theta;
      range.high = any ? std::max(range.high, p.two_theta) : p.two_theta;
      any = true;
    }
  }
  if (range.high == range.low) {
    range.low -= 0.5;
    range.high += 0.5;
  }
  return range;
}

// The lowest and highest scaled values of the points within `x_range` (positive ones only for a
// log scale), widened to a span above 0; {0, 1} when there are none.
axis_limits scaled_extent(const std::vector<const std::vector<data_point>*>& point_sets,
                          const axis_limits& x_range, y_scale scale) {
  bool any = false;
  axis_limits extent{0.0, 1.0};
  for (const auto* points : point_sets) {
    for (const data_point& p : *points) {
      if (!in_range(p.two_theta, x_range)) continue;
      if (scale == y_scale::log && !(p.intensity > 0.0)) continue;
      const double v = scaled(p.intensity, scale);
      extent.low = any ? std::min(extent.low, v) : v;
      extent.high = any ? std::max(extent.high, v) : v;
      any = true;
    }
  }
  if (extent.high == extent.low) {
    extent.low -= 0.5;
    extent.high += 0.5;
  }
  return extent;
}

// The axis range that puts `extent` between `below` and 1 - `above` of the axis's length.
axis_limits stretched(const axis_limits& extent, double below, double above) {
  const double per_length = (extent.high - extent.low) / (1.0 - below - above);
  return {extent.low - below * per_length, extent.high + above * per_length};
}

plot_entry make_entry(std::size_t block, bool key_only, bool on_y2, const curve_style& style,
                      std::optional<std::string> title) {
  plot_entry entry;
  entry.block = block;
  entry.key_only = key_only;
  entry.on_y2 = on_y2;
  entry.style = style;
  entry.title = std::move(title);
  return entry;
}

std::string reflection_title(const curve_data& curve, const std::string& key_name) {
  if (curve.reflections.empty()) return key_name;
  const reflection_mark& mark = curve.reflections.front();
  std::array<char, 64> two_theta{};
  const auto end = std::to_chars(two_theta.data(), two_theta.data() + two_theta.size(),
                                 mark.two_theta, std::chars_format::fixed, 2);
  const std::string label = mark.label.empty() ? "" : " (" + mark.label + ")";
  return "#" + std::to_string(mark.number) + label + "  " +
         std::string(two_theta.data(), end.ptr);
}

// A plot list: the background first, the reflections over it, the pattern last and strong; the
// key names the pattern first.
std::vector<plot_entry> plot_list_entries(const std::vector<curve_data>& curves,
                                          const std::vector<std::string>& names) {
  const curve_style strong{pattern_colour, 2.0, 1};
  std::vector<plot_entry> entries;
  entries.push_back(make_entry(0, true, false, strong, names[0]));
  if (curves.size() > 1) {
    const curve_style dashed{background_colour, 1.5, background_dash_type};
    entries.push_back(make_entry(1, false, false, dashed, "background"));
  }
  const std::size_t reflections = curves.size() > 2 ? curves.size() - 2 : 0;
  for (std::size_t k = 0; k < reflections; ++k) {
    const curve_style thin{palette_colour(k), 1.0, palette_dash_type(k)};
    plot_entry entry = make_entry(k + 2, false, false, thin, std::nullopt);
    if (reflections <= max_named_reflections) {
      entry.title = reflection_title(curves[k + 2], names[k + 2]);
    } else if (k == 0) {
      entry.title = std::to_string(reflections) + " reflections";
    }
    entries.push_back(std::move(entry));
  }
  entries.push_back(make_entry(0, false, false, strong, std::nullopt));
  return entries;
}

curve_style file_style(std::size_t index) {
  if (index == 0) return {pattern_colour, 1.5, 1};
  return {palette_colour(index - 1), 1.5, palette_dash_type(index - 1)};
}

// Pattern files on one set of axes, in the order given.
std::vector<plot_entry> file_entries(const std::vector<curve_data>& curves,
                                     const std::vector<std::string>& names) {
  std::vector<plot_entry> entries;
  for (std::size_t index = 0; index < curves.size(); ++index) {
    entries.push_back(make_entry(index, false, false, file_style(index), names[index]));
  }
  return entries;
}

// A reflection that is marked, with what --hkl needs of it.
struct marked_reflection {
  double x = 0.0;
  double intensity = 0.0;
  const std::string* label = nullptr;
};

// Adds the marks of `curve`'s table that lie on the axis, within the range, as a set of `row`
// and `colour` (merged into the set of the same row and colour, if any).
void add_marks(const curve_data& curve, const std::string& colour, std::size_t row,
               picture& plan, double wavelength, std::vector<marked_reflection>& marked) {
  std::vector<mark_set>& sets = plan.marks;
  for (const reflection_mark& mark : curve.reflections) {
    const auto x = axis_x(mark.two_theta, plan.x, wavelength);
    if (!x || !in_range(*x, plan.x_range)) continue;
    auto set = std::find_if(sets.begin(), sets.end(), [&](const mark_set& s) {
      return s.row == row && s.colour == colour;
    });
    if (set == sets.end()) set = sets.insert(sets.end(), mark_set{row, colour, {}});
    set->x.push_back(*x);
    marked.push_back({*x, mark.intensity, &mark.label});
  }
}

// A plot list marks each reflection in its curve's colour, in one row; the pattern's own table
// is used only when no file of a reflection has one. Pattern files get a row each, in their
// colour, the first file's next to the curves.
std::vector<marked_reflection> plan_marks(const std::vector<curve_data>& curves, picture& plan,
                                          const plot_options& options) {
  std::vector<marked_reflection> marked;
  if (options.is_plot_list) {
    for (std::size_t index = 2; index < curves.size(); ++index) {
      add_marks(curves[index], palette_colour(index - 2), 0, plan, options.wavelength, marked);
    }
    if (plan.marks.empty()) add_marks(curves[0], pattern_colour, 0, plan, options.wavelength, marked);
    plan.mark_rows = plan.marks.empty() ? 0 : 1;
    return marked;
  }
  std::size_t row = 0;
  for (std::size_t index = 0; index < curves.size(); ++index) {
    const std::size_t before = plan.marks.size();
    add_marks(curves[index], file_style(index).colour, row, plan, options.wavelength, marked);
    if (plan.marks.size() > before) ++row;
  }
  plan.mark_rows = row;
  return marked;
}

// The labels of the `count` strongest labelled reflections, strongest first (in table order
// among equals).
std::vector<mark_label> strongest_labels(std::vector<marked_reflection> marked, std::size_t count) {
  std::erase_if(marked, [](const marked_reflection& m) { return m.label->empty(); });
  std::stable_sort(marked.begin(), marked.end(),
                   [](const marked_reflection& a, const marked_reflection& b) {
                     return a.intensity > b.intensity;
                   });
  std::vector<mark_label> labels;
  for (std::size_t k = 0; k < std::min(count, marked.size()); ++k) {
    labels.push_back({marked[k].x, *marked[k].label});
  }
  return labels;
}

// The first tic: the multiple of `step` at or just below `low` when it is close below, so that
// a curve from 26 has a tic at 0; otherwise the first one above.
double first_tic(double low, double step, double span) {
  const double below = std::floor(low / step) * step;
  return low - below <= 0.02 * span ? below : std::ceil(low / step) * step;
}

// Tics that begin at the lowest point of the curves, some five of them across `extent` (in
// scaled values): a step of 1, 2 or 5 times a power of ten; a factor of 10 on a log scale.
axis_limits tics_from(const axis_limits& extent, y_scale scale) {
  if (scale == y_scale::log) {
    return {std::pow(10.0, first_tic(extent.low, 1.0, extent.high - extent.low)), 10.0};
  }
  const double low = unscaled(extent.low, scale);
  const double high = unscaled(extent.high, scale);
  const double rough = (high - low) / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10.0 * power;
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) {
      step = factor * power;
      break;
    }
  }
  return {first_tic(low, step, high - low), step};
}

std::vector<std::string> names_of(const std::vector<curve_data>& curves) {
  std::vector<std::string> names;
  for (const curve_data& curve : curves) names.push_back(curve.name);
  return names;
}

}  // namespace

std::string palette_colour(std::size_t index) { return palette[index % palette_size]; }

int palette_dash_type(std::size_t index) { return 1 + static_cast<int>(index / palette_size); }

std::optional<double> axis_x(double two_theta, x_quantity x, double wavelength) {
  if (x == x_quantity::two_theta) return two_theta;
  assert(wavelength > 0.0);
  if (!(two_theta >= 0.0 && two_theta <= 180.0)) return std::nullopt;
  const double sine = std::sin(two_theta * std::numbers::pi / 360.0);
  if (x == x_quantity::q) return 4.0 * std::numbers::pi * sine / wavelength;
  if (!(sine > 0.0)) return std::nullopt;
  return wavelength / (2.0 * sine);
}

axis_limits extended_below(const axis_limits& range, y_scale scale, double factor) {
  const double low = scaled(range.low, scale);
  const double high = scaled(range.high, scale);
  return {unscaled(low - factor * (high - low), scale), range.high};
}

picture plan_picture(const std::vector<curve_data>& curves,
                     const std::optional<std::vector<data_point>>& difference,
                     const plot_options& options) {
  assert(!curves.empty());
  picture plan;
  plan.title = options.title.value_or(curves.front().name);
  plan.x = options.x;
  plan.y = options.y;
  plan.key = options.key;
  plan.text = metrics_for(options.width, options.height, options.font_size, options.format);
  plan.font_family = options.font_family;
  plan.line_width = options.line_width;
  plan.x_range = options.range.value_or(data_x_range(curves));
  const std::size_t max_title = max_key_title_length(options.width, plan.text);
  const std::vector<std::string> names = key_names(names_of(curves), max_title);
  plan.entries =
      options.is_plot_list ? plot_list_entries(curves, names) : file_entries(curves, names);
  if (options.ticks) {
    plan.labels = strongest_labels(plan_marks(curves, plan, options), options.hkl_labels);
  }

  std::vector<const std::vector<data_point>*> drawn;
  for (const curve_data& curve : curves) drawn.push_back(&curve.points);
  const axis_limits extent = scaled_extent(drawn, plan.x_range, plan.y);
  const axis_limits range = stretched(extent, gap_below_curves, gap_above_curves);
  plan.y_range = {unscaled(range.low, plan.y), unscaled(range.high, plan.y)};
  if (difference) {
    const std::vector<const std::vector<data_point>*> strip = {&*difference};
    plan.difference_range = stretched(scaled_extent(strip, plan.x_range, y_scale::linear),
                                      strip_margin, strip_margin);
    const curve_style strip_style{difference_colour, 1.0, 1};
    plan.difference = make_entry(curves.size(), false, true, strip_style,
                                 shortened_in_middle(names[0] + " − " + names[1], max_title));
    plan.y_tics = tics_from(extent, plan.y);
  }
  return plan;
}

}  // namespace curvista
