/*
 * Turns the text given for the radiation into weighted emission lines. A name is looked up first,
 * and only text that names no line is read as a number. Text that fits neither stops the run with
 * bad_usage, so a caller gets one entry, or two for a doublet, and never an empty list.
 */
#include "radiation.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "base/x_ray_lines.h"
#include "list_stop.h"

namespace tamrix_list {

namespace {

// An empty result means that the text names no line; radiation_from then tries it as a number.
std::vector<emission_line> named_lines(std::string_view text) {
  const std::optional<tamrix::named_x_ray_line> found = tamrix::find_x_ray_line(text);
  if (!found) return {};
  const std::string stem = std::string(found->anode->element) + "Ka";
  switch (found->line) {
    case tamrix::x_ray_line::ka1:
      return {{found->anode->ka1, 1.0, stem + "1"}};
    case tamrix::x_ray_line::ka2:
      return {{found->anode->ka2, 1.0, stem + "2"}};
    case tamrix::x_ray_line::doublet:
      return {{found->anode->ka1, 1.0, stem + "1"},
              {found->anode->ka2, tamrix::ka2_weight, stem + "2"}};
  }
  return {};
}

}  // namespace

std::string known_line_names() { return tamrix::x_ray_line_names(); }

std::vector<emission_line> radiation_from(std::string_view text) {
  std::vector<emission_line> lines = named_lines(text);
  if (!lines.empty()) return lines;
  double wavelength = 0.0;
  // from_chars stops at the first character it cannot use, so the end test refuses "1.54x". It
  // also accepts "inf" and "nan", which only the finiteness test turns away.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wavelength);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(wavelength) ||
      wavelength < min_wavelength)
    stop_listing(exit_status::bad_usage,
                 "--lambda: \"" + std::string(text) +
                     "\" is neither a wavelength of 0.001 angstrom or more nor a known line (" +
                     known_line_names() + ")");
  return {{wavelength, 1.0, ""}};
}

}  // namespace tamrix_list
