#include "radiation.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "list_stop.h"

namespace tamrix_list {

namespace {

struct anode {
  std::string_view element;
  double ka1;  // angstroms
  double ka2;
};

// K-alpha1 and K-alpha2 wavelengths in angstroms. Cr, Fe, Co and Cu: G. Hoelzer et al.,
// Phys. Rev. A 56 (1997) 4554, converted from their peak energies. Mo and Ag: International
// Tables for Crystallography Vol. C, Table 4.2.2.1.
constexpr std::array<anode, 6> anodes = {{
    {"Cr", 2.289726, 2.293651},
    {"Fe", 1.936041, 1.939973},
    {"Co", 1.788996, 1.792835},
    {"Cu", 1.540593, 1.544427},
    {"Mo", 0.709300, 0.713590},
    {"Ag", 0.559407, 0.563798},
}};

// The Ka2 line of the doublet, relative to Ka1.
constexpr double ka2_weight = 0.5;

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::vector<emission_line> named_lines(std::string_view text) {
  for (const anode& a : anodes) {
    const std::string stem = std::string(a.element) + "Ka";
    if (same_letters(text, stem + "1")) return {{a.ka1, 1.0, stem + "1"}};
    if (same_letters(text, stem + "2")) return {{a.ka2, 1.0, stem + "2"}};
    if (same_letters(text, stem))
      return {{a.ka1, 1.0, stem + "1"}, {a.ka2, ka2_weight, stem + "2"}};
  }
  return {};
}

}  // namespace

std::string known_line_names() {
  std::string names;
  for (const anode& a : anodes) {
    if (!names.empty()) names += ", ";
    const std::string stem = std::string(a.element) + "Ka";
    names += stem + "1, " + stem + "2, " + stem;
  }
  return names;
}

std::vector<emission_line> radiation_from(std::string_view text) {
  std::vector<emission_line> lines = named_lines(text);
  if (!lines.empty()) return lines;
  double wavelength = 0.0;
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
