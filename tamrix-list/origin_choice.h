#pragma once
// Which of a space group's two origin choices a structure was written in, when its file names
// the group without saying: the choice under which its atoms do not collide and, when the file
// states its formula and Z, under which the cell holds what the formula says. Internal to
// tamrix-list: gemmi's types show here.

#include <gemmi/elem.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tamrix_list {

// Two atoms closer than this are one too many, unless their occupancies leave room for both.
inline constexpr double collision_distance = 0.5;  // angstroms

struct written_site {
  std::string label;
  gemmi::El element = gemmi::El::X;
  gemmi::Fractional position;
  double occupancy = 1.0;
  int multiplicity = 0;  // as the file states it; 0: not stated
};

// Atoms of each element in the cell: the formula sum times Z.
using cell_contents = std::map<gemmi::El, double>;

struct origin_verdict {
  int choice = 1;            // 1 or 2
  bool decided = false;      // false: the data could not tell, origin choice 1 kept
  std::string reason;        // why, for the reader
};

// `operations[0]` and `operations[1]` are every operation of the group in origin choice 1
// and 2, identity first.
origin_verdict choose_origin(const gemmi::UnitCell& cell,
                             const std::vector<gemmi::Op> (&operations)[2],
                             const std::vector<written_site>& sites,
                             const std::optional<cell_contents>& stated);

// "Mg Al2 O4" times z; nullopt when a word is not an element with an optional count.
std::optional<cell_contents> contents_of_formula(const std::string& formula, double z);

}  // namespace tamrix_list
