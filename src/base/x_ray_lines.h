#pragma once
// The characteristic X-ray lines that the programs know by name for --lambda: tamrix-list
// computes its reflections for them, curvista converts 2theta to d and Q with them. One table,
// so that both take the same names, in any letter case, for the same wavelengths.
//
// K-alpha1 and K-alpha2 in angstroms. Cr, Fe, Co and Cu: G. Hoelzer et al., Phys. Rev. A 56
// (1997) 4554, converted from their peak energies. Mo and Ag: International Tables for
// Crystallography Vol. C, Table 4.2.2.1.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamrix {

struct x_ray_anode {
  std::string_view element;
  double ka1;  // angstroms
  double ka2;
};

inline constexpr std::array<x_ray_anode, 6> x_ray_anodes = {{
    {"Cr", 2.289726, 2.293651},
    {"Fe", 1.936041, 1.939973},
    {"Co", 1.788996, 1.792835},
    {"Cu", 1.540593, 1.544427},
    {"Mo", 0.709300, 0.713590},
    {"Ag", 0.559407, 0.563798},
}};

// The intensity of the K-alpha2 line of a doublet, relative to K-alpha1.
inline constexpr double ka2_weight = 0.5;

// Which line of an anode a name asks for.
enum class x_ray_line { ka1, ka2, doublet };

struct named_x_ray_line {
  const x_ray_anode* anode = nullptr;
  x_ray_line line = x_ray_line::ka1;
  std::string name;  // as the table spells it: "CuKa1", "CuKa2" or "CuKa"
};

// The line that `text` names ("CuKa1", "cuka2", "CUKA"; any letter case), or nothing.
inline std::optional<named_x_ray_line> find_x_ray_line(std::string_view text) {
  const auto same_letters = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  };
  for (const x_ray_anode& anode : x_ray_anodes) {
    const std::string stem = std::string(anode.element) + "Ka";
    if (same_letters(text, stem + "1")) return named_x_ray_line{&anode, x_ray_line::ka1, stem + "1"};
    if (same_letters(text, stem + "2")) return named_x_ray_line{&anode, x_ray_line::ka2, stem + "2"};
    if (same_letters(text, stem)) return named_x_ray_line{&anode, x_ray_line::doublet, stem};
  }
  return std::nullopt;
}

// Every name of the table, in its order, separated by `separator`: "CrKa1, CrKa2, CrKa, ...".
inline std::string x_ray_line_names(std::string_view separator = ", ") {
  std::string names;
  for (const x_ray_anode& anode : x_ray_anodes) {
    const std::string stem = std::string(anode.element) + "Ka";
    for (const std::string& name : {stem + "1", stem + "2", stem}) {
      if (!names.empty()) names += separator;
      names += name;
    }
  }
  return names;
}

}  // namespace tamrix
