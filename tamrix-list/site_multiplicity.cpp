#include "site_multiplicity.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tamrix_list {

namespace {

// b - a moved by the lattice translation that makes it shortest: the neighbours of the
// translation that brings each coordinate within +-1/2 are tried, as oblique cells need.
gemmi::Fractional periodic_offset(const gemmi::UnitCell& cell, const gemmi::Fractional& a,
                                  const gemmi::Fractional& b) {
  const gemmi::Fractional wrapped = (b - a).wrap_to_zero();
  gemmi::Fractional best = wrapped;
  double best_length = cell.orthogonalize_difference(wrapped).length_sq();
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        const gemmi::Fractional shifted(wrapped.x + i, wrapped.y + j, wrapped.z + k);
        const double length = cell.orthogonalize_difference(shifted).length_sq();
        if (length < best_length) {
          best_length = length;
          best = shifted;
        }
      }
  return best;
}

gemmi::Fractional wrapped_into_cell(gemmi::Fractional x) {
  for (double* c : {&x.x, &x.y, &x.z}) {
    *c -= std::floor(*c);
    if (*c >= 1.0) *c = 0.0;  // -1e-17 wraps to 1.0 in floating point
  }
  return x;
}

// The operations that leave the atom in place: those the file's multiplicity calls for when
// it fits, else those whose image lies within same_atom_distance.
std::vector<std::size_t> stabiliser_of(const std::vector<double>& distances, int multiplicity,
                                       std::string& not_followed) {
  const std::size_t n = distances.size();
  std::vector<std::size_t> by_distance(n);
  std::iota(by_distance.begin(), by_distance.end(), std::size_t{0});
  std::stable_sort(by_distance.begin(), by_distance.end(),
                   [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
  if (multiplicity > 0) {
    const auto m = static_cast<std::size_t>(multiplicity);
    if (n % m != 0) {
      not_followed = "the " + std::to_string(n) + " symmetry operations cannot make " +
                     std::to_string(m) + " atoms of one site";
    } else if (distances[by_distance[n / m - 1]] >= near_image_distance) {
      not_followed = "the site is not on a position of that multiplicity";
    } else {
      by_distance.resize(n / m);
      return by_distance;
    }
  }
  std::erase_if(by_distance, [&](std::size_t i) { return distances[i] >= same_atom_distance; });
  return by_distance;
}

}  // namespace

gemmi::Fractional apply(const gemmi::Op& op, const gemmi::Fractional& x) {
  const std::array<double, 3> y = op.apply_to_xyz({x.x, x.y, x.z});
  return gemmi::Fractional(y[0], y[1], y[2]);
}

double periodic_distance(const gemmi::UnitCell& cell, const gemmi::Fractional& a,
                         const gemmi::Fractional& b) {
  return cell.orthogonalize_difference(periodic_offset(cell, a, b)).length();
}

site_placement place_site(const gemmi::UnitCell& cell, const std::vector<gemmi::Op>& operations,
                          const gemmi::Fractional& written, int multiplicity) {
  std::vector<gemmi::Fractional> offsets;
  std::vector<double> distances;
  for (const gemmi::Op& op : operations) {
    offsets.push_back(periodic_offset(cell, written, apply(op, written)));
    distances.push_back(cell.orthogonalize_difference(offsets.back()).length());
  }
  site_placement placement;
  const std::vector<std::size_t> stabiliser =
      stabiliser_of(distances, multiplicity, placement.multiplicity_not_followed);
  // The mean of the images that are the atom itself lies on the special position exactly
  // (the stabiliser's images of any point average to a point it leaves fixed).
  gemmi::Fractional shift(0, 0, 0);
  for (std::size_t i : stabiliser) shift = shift + offsets[i];
  const double count = static_cast<double>(stabiliser.size());
  placement.position =
      gemmi::Fractional(written.x + shift.x / count, written.y + shift.y / count,
                        written.z + shift.z / count);
  placement.stabiliser = static_cast<int>(stabiliser.size());
  for (std::size_t i = 0; i < operations.size(); ++i)
    if (std::find(stabiliser.begin(), stabiliser.end(), i) == stabiliser.end())
      placement.nearest_other_image = std::min(placement.nearest_other_image, distances[i]);
  return placement;
}

std::vector<site_image> images_of(const gemmi::UnitCell& cell,
                                  const std::vector<gemmi::Op>& operations,
                                  const site_placement& placement) {
  // Images of the exact special position coincide to rounding; a split site's images are at
  // least same_atom_distance apart.
  constexpr double coincide = 1e-4;  // angstroms
  std::vector<site_image> images;
  for (std::size_t i = 0; i < operations.size(); ++i) {
    const gemmi::Fractional x = wrapped_into_cell(apply(operations[i], placement.position));
    // Points that coincide differ by a lattice translation: their wrapped difference is ~0.
    const auto same = std::find_if(images.begin(), images.end(), [&](const site_image& image) {
      return cell.orthogonalize_difference((x - image.position).wrap_to_zero()).length() <
             coincide;
    });
    if (same != images.end())
      same->operations.push_back(i);
    else
      images.push_back({x, {i}});
  }
  return images;
}

}  // namespace tamrix_list
