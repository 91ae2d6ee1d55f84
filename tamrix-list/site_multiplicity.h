#pragma once
// Where the symmetry images of an atom site fall. Images that coincide with the site are one
// atom on a special position; images apart from it are further atoms of a split (disordered)
// site, each with the site's occupancy. Internal to tamrix-list: gemmi's types show here.

#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include <limits>
#include <string>
#include <vector>

namespace tamrix_list {

// Images closer than this to the site are the site itself: its coordinates were written to a
// few decimals (1/3 as 0.333 is 0.003 a off).
inline constexpr double same_atom_distance = 0.05;  // angstroms
// Images this close but not the site are a split site, or a site read in the wrong origin:
// worth a word to the reader.
inline constexpr double near_image_distance = 0.5;  // angstroms

struct site_placement {
  gemmi::Fractional position;  // on the exact special position when images merged into it
  int stabiliser = 1;          // operations that leave the atom in place: 1 at a general position
  // The nearest image that counts as an atom of its own (infinity: none).
  double nearest_other_image = std::numeric_limits<double>::infinity();
  // Why the multiplicity the file gives was not followed; empty when it was, or none was given.
  std::string multiplicity_not_followed;
};

// `operations` holds every operation of the group, lattice centring included, identity first.
// `multiplicity` is the number of atoms of the site in the cell as the file states it (0: not
// stated); when it fits, the multiplicity / (number of operations) images nearest the site
// are the site itself, whatever their distance below near_image_distance.
site_placement place_site(const gemmi::UnitCell& cell, const std::vector<gemmi::Op>& operations,
                          const gemmi::Fractional& written, int multiplicity);

// One atom of the cell made from a site: its position and the share of the operations that
// put an atom there (the stabiliser's order over itself for an atom on a special position).
struct site_image {
  gemmi::Fractional position;  // in [0, 1)
  std::vector<std::size_t> operations;  // indices into the operations
};

// The distinct images of a placed site, one per atom it puts in the cell.
std::vector<site_image> images_of(const gemmi::UnitCell& cell,
                                  const std::vector<gemmi::Op>& operations,
                                  const site_placement& placement);

gemmi::Fractional apply(const gemmi::Op& op, const gemmi::Fractional& x);

// The distance in angstroms from a to the nearest lattice translate of b.
double periodic_distance(const gemmi::UnitCell& cell, const gemmi::Fractional& a,
                         const gemmi::Fractional& b);

}  // namespace tamrix_list
