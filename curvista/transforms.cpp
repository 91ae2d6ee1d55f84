/*
 * Works out a factor, an offset and a stacking shift for each curve, and applies such a transform
 * to points. plan_transforms runs the steps in a fixed order (normalise, scale, fit, offset,
 * stack), and all of them write into one transform_plan. Normalising assigns the factor, while
 * scaling and fitting multiply what they find, so it has to come first. An adjustment that names
 * no curve, or a file out of order for the fit, ends the plan with `error` set; lesser troubles
 * become warnings and leave that curve's factor as it was.
 */
#include "curvista/transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "curvista/gnuplot_script.h"

namespace curvista {
namespace {

// Six significant digits, without trailing zeros: 20.0 becomes "20". The clamp turns a failed
// snprintf, which returns a negative length, into an empty string.
std::string number_text(double value) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.6g", value);
  return std::string(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

bool in_view(double two_theta, const axis_view& view) {
  if (!view.range) return true;
  // Without a wavelength 2theta cannot be converted to this axis, so the range is ignored and
  // every point counts.
  if (view.x != x_quantity::two_theta && !(view.wavelength > 0.0)) return true;
  const std::optional<double> x = axis_x(two_theta, view.x, view.wavelength);
  // An angle with no value on the axis, such as 0 on a d axis, is outside the range. Both limits
  // belong to it.
  return x && *x >= view.range->low && *x <= view.range->high;
}

// At most five digits, so std::stoul in named_curves can neither fail nor overflow. Longer runs of
// digits are looked up as names.
bool is_place(const std::string& text) {
  return !text.empty() && text.size() < 6 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The curves an adjustment names: its place from 1, or every curve of that name.
std::vector<std::size_t> named_curves(const std::string& file,
                                      const std::vector<curve_data>& curves) {
  std::vector<std::size_t> found;
  // Text that looks like a place is never tried as a name: a file called "12" is reached by its
  // place only. Place 0 or one past the last curve finds nothing, which adjust() turns into an
  // error.
  if (is_place(file)) {
    const std::size_t place = std::stoul(file);
    if (place >= 1 && place <= curves.size()) found.push_back(place - 1);
    return found;
  }
  for (std::size_t index = 0; index < curves.size(); ++index) {
    if (curves[index].name == file) found.push_back(index);
  }
  return found;
}

std::string not_drawn(std::string_view option, const std::string& file, std::size_t count) {
  return std::string(option) + " names " + printable_text(file) +
         ", which is not one of the files drawn (a name as given, or a place from 1 to " +
         std::to_string(count) + ")";
}

// The lowest and highest y of the points inside the range shown.
std::optional<axis_limits> y_extent(const std::vector<data_point>& points,
                                    const plot_options& options, const curve_transform& t) {
  std::optional<axis_limits> extent;
  for (const data_point& p : points) {
    if (options.range && (p.two_theta < options.range->low || p.two_theta > options.range->high)) {
      continue;
    }
    const double y = t.apply(p.intensity);
    // The first point inside the range sets both limits, so no starting value can leak into the
    // result; with no such point the extent stays empty.
    if (!extent) extent = axis_limits{y, y};
    extent->low = std::min(extent->low, y);
    extent->high = std::max(extent->high, y);
  }
  return extent;
}

void normalise(const std::vector<curve_data>& curves, const plot_options& options,
               transform_plan& plan) {
  for (std::size_t index = 0; index < curves.size(); ++index) {
    // The default transform leaves intensities as read, so the maximum is that of the data.
    const auto extent = y_extent(curves[index].points, options, {});
    if (!extent) continue;
    // Written as a negation so that NaN is caught as well as 0 and negative maxima; dividing by
    // any of these would spoil or flip the curve.
    if (!(extent->high > 0.0)) {
      plan.warnings.push_back("--normalise: " + printable_text(curves[index].name) +
                              " has no intensity above 0 in the range shown; it is not scaled");
      continue;
    }
    plan.transforms[index].factor = 100.0 / extent->high;
  }
}

bool adjust(const std::vector<curve_adjustment>& adjustments, std::string_view option,
            bool is_scale, const std::vector<curve_data>& curves, transform_plan& plan) {
  for (const curve_adjustment& adjustment : adjustments) {
    const std::vector<std::size_t> found = named_curves(adjustment.file, curves);
    // Adjustments handled before this one stay in the plan, so its transforms are only partly done
    // once `error` is set.
    if (found.empty()) {
      plan.error = not_drawn(option, adjustment.file, curves.size());
      return false;
    }
    for (const std::size_t index : found) {
      // Repeated adjustments add up: --scale of 3 and then 2 on the same curve gives 6, and two
      // offsets are summed.
      if (is_scale)
        plan.transforms[index].factor *= adjustment.value;
      else
        plan.transforms[index].offset += adjustment.value;
    }
  }
  return true;
}

bool fit(const std::vector<curve_data>& curves,
         const std::vector<const std::vector<data_point>*>& whole,
         const std::vector<std::optional<std::size_t>>& out_of_order, const plot_options& options,
         transform_plan& plan) {
  // The order of every file, the reference included, is checked before any factor changes, because
  // fit_scale_onto walks both lists forward only once.
  for (std::size_t index = 0; index < curves.size() && index < out_of_order.size(); ++index) {
    if (out_of_order[index]) {
      plan.error = "--fit-scale: " + printable_text(curves[index].name) +
                   " does not run in increasing 2theta (line " +
                   std::to_string(*out_of_order[index]) + ")";
      return false;
    }
  }
  // Curve 0 is the reference and keeps its factor. The bound on `whole` also means that whole[0]
  // is not touched when that list is empty.
  for (std::size_t index = 1; index < curves.size() && index < whole.size(); ++index) {
    const auto fitted = fit_scale_onto(*whole[0], plan.transforms[0].factor, *whole[index],
                                       plan.transforms[index].factor, view_of(options));
    if (!fitted) {
      plan.warnings.push_back("--fit-scale: " + printable_text(curves[index].name) +
                              " shares no point with " + printable_text(curves[0].name) +
                              " where it is not 0; it is not scaled");
      continue;
    }
    // The fit already saw this curve with its present factor, so its result is a further
    // multiplier and not a replacement. The note reports that multiplier, not the total.
    plan.transforms[index].factor *= fitted->scale;
    plan.notes.push_back("--fit-scale: " + printable_text(curves[index].name) + " times " +
                         number_text(fitted->scale) + " onto " + printable_text(curves[0].name) +
                         ", fitted over 2theta " + number_text(fitted->common.low) + " to " +
                         number_text(fitted->common.high) + " (" +
                         std::to_string(fitted->points) + " points)");
  }
  return true;
}

void stack(const std::vector<curve_data>& curves, const plot_options& options,
           transform_plan& plan) {
  // stack_step must hold a value here; plan_transforms checks that before the call.
  double step = *options.stack_step;
  if (step == 0.0) {
    for (std::size_t index = 0; index < curves.size(); ++index) {
      // Heights are measured with the factors already planned, so normalised curves are compared
      // as they will be drawn. No stack value has been set yet at this point.
      if (const auto extent = y_extent(curves[index].points, options, plan.transforms[index])) {
        step = std::max(step, extent->high - extent->low);
      }
    }
    // Only flat curves, or none with a point in the range, leave the step at 0; 1 still keeps them
    // apart.
    if (step == 0.0) step = 1.0;
  }
  for (std::size_t index = 0; index < curves.size(); ++index) {
    plan.transforms[index].stack = static_cast<double>(index) * step;
  }
}

}  // namespace

// Finds the s that makes the sum of (f - s g)^2 smallest, which is sum(f g) / sum(g g). f is the
// reference at its own points and g is `other` interpolated there, both with their factors
// applied. Both lists must run in increasing 2theta.
std::optional<fitted_scale> fit_scale_onto(const std::vector<data_point>& reference,
                                           double reference_factor,
                                           const std::vector<data_point>& other,
                                           double other_factor, const axis_view& view) {
  if (reference.empty() || other.empty()) return std::nullopt;
  // The shared stretch comes from the first and last points. If the curves do not overlap, low
  // exceeds high, every point is skipped, and the result is empty.
  const double low = std::max(reference.front().two_theta, other.front().two_theta);
  const double high = std::min(reference.back().two_theta, other.back().two_theta);
  double cross = 0.0;
  double square = 0.0;
  fitted_scale result;
  std::size_t above = 0;
  for (const data_point& point : reference) {
    if (point.two_theta < low || point.two_theta > high || !in_view(point.two_theta, view)) {
      continue;
    }
    while (above < other.size() && other[above].two_theta < point.two_theta) ++above;
    if (above == other.size()) break;
    double g = other[above].intensity;
    // `above` is the first point of `other` not below this angle, and it never moves back. An
    // exact hit uses that intensity directly; otherwise the angle lies strictly between the two
    // neighbours, so the divisor cannot be 0.
    if (above > 0 && other[above].two_theta > point.two_theta) {
      const data_point& a = other[above - 1];
      const data_point& b = other[above];
      g = a.intensity + (point.two_theta - a.two_theta) / (b.two_theta - a.two_theta) *
                            (b.intensity - a.intensity);
    }
    g *= other_factor;
    cross += reference_factor * point.intensity * g;
    square += g * g;
    if (result.points == 0) result.common.low = point.two_theta;
    result.common.high = point.two_theta;
    ++result.points;
  }
  // With g zero at every shared point any scale would fit equally well, and the division would be
  // 0 by 0.
  if (result.points == 0 || !(square > 0.0)) return std::nullopt;
  result.scale = cross / square;
  return result;
}

// `whole` and `out_of_order` are used for --fit-scale alone and may be empty otherwise. The result
// holds one transform for each curve even when it returns early, so a caller has to look at
// `error` first.
transform_plan plan_transforms(const std::vector<curve_data>& curves,
                               const std::vector<const std::vector<data_point>*>& whole,
                               const std::vector<std::optional<std::size_t>>& out_of_order,
                               const plot_options& options) {
  transform_plan plan;
  plan.transforms.assign(curves.size(), curve_transform{});
  if (options.normalise) normalise(curves, options, plan);
  if (!adjust(options.scales, "--scale", true, curves, plan)) return plan;
  if (options.fit_scale && !fit(curves, whole, out_of_order, options, plan)) return plan;
  // Offsets come after all factors and are therefore in the units of the scaled curve; neither
  // normalising nor fitting sees them.
  if (!adjust(options.offsets, "--offset", false, curves, plan)) return plan;
  if (options.stack_step) stack(curves, options, plan);
  return plan;
}

void apply_transform(const curve_transform& transform, std::vector<data_point>& points) {
  for (data_point& point : points) {
    point.intensity = transform.apply(point.intensity);
    // An error is a width, so offset and stack do not move it, and the absolute value keeps it
    // from turning negative: a factor of -2 makes 0.5 into 1.
    point.error *= std::fabs(transform.factor);
  }
}

}  // namespace curvista
