/*
 * Decides which of two origin choices a set of atom sites was written for, by filling the cell
 * under each and checking whether the result is plausible. choose_origin() passes each list of
 * operations to try_origin(), which expands the sites into atoms, looks for atoms too close
 * together and adds up the contents by element. contents_of_formula() turns a formula and Z into
 * the contents to compare with; without them collisions alone decide. Choice 1 is returned
 * whenever the trials do not tell the two apart.
 */
#include "origin_choice.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "site_multiplicity.h"

namespace tamrix_list {

namespace {

// One atom of the filled cell. `site` is an index into the written sites, where label, element and
// occupancy are looked up, so the same list must be passed along with the atoms.
struct cell_atom {
  std::size_t site;
  gemmi::Fractional position;
};

// Atoms come out grouped by site, in the order of `sites`, which settles the pair that
// first_collision() reports when there are several.
std::vector<cell_atom> atoms_of(const gemmi::UnitCell& cell,
                                const std::vector<gemmi::Op>& operations,
                                const std::vector<written_site>& sites) {
  std::vector<cell_atom> atoms;
  for (std::size_t s = 0; s < sites.size(); ++s) {
    const site_placement placement =
        place_site(cell, operations, sites[s].position, sites[s].multiplicity);
    for (const site_image& image : images_of(cell, operations, placement))
      atoms.push_back({s, image.position});
  }
  return atoms;
}

std::string two_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// True when a and b lie collision_distance or more apart for certain: two points whose
// fractional coordinate i differs by f (nearest lattice translate) lie at least f / a*_i apart,
// the spacing of the lattice planes across axis i.
bool surely_apart(const gemmi::UnitCell& cell, const gemmi::Fractional& a,
                  const gemmi::Fractional& b) {
  // Wrapping brings each difference to between -0.5 and 0.5, so 0.95 becomes -0.05. Without it,
  // atoms close together across a cell face would pass as far apart and their collision would be
  // missed.
  const gemmi::Fractional f = (b - a).wrap_to_zero();
  return std::fabs(f.x) >= collision_distance * cell.ar ||
         std::fabs(f.y) >= collision_distance * cell.br ||
         std::fabs(f.z) >= collision_distance * cell.cr;
}

// The first pair of atoms closer than collision_distance that cannot both be there (their
// occupancies add up to more than 1); empty when there is none.
std::string first_collision(const gemmi::UnitCell& cell, const std::vector<cell_atom>& atoms,
                            const std::vector<written_site>& sites) {
  // Two images of the same site are compared as well, so a site can collide with itself. Pairs
  // grow with the square of the atoms (200 atoms make 19,900), so the cheap tests come before the
  // distance.
  for (std::size_t i = 0; i < atoms.size(); ++i)
    for (std::size_t j = i + 1; j < atoms.size(); ++j) {
      const written_site& a = sites[atoms[i].site];
      const written_site& b = sites[atoms[j].site];
      // Two positions at 0.5 each may be alternatives and are passed over; at 0.6 each they must
      // sometimes be filled together and are measured. The 1e-6 absorbs rounding in the sum.
      if (a.occupancy + b.occupancy <= 1.0 + 1e-6) continue;
      if (surely_apart(cell, atoms[i].position, atoms[j].position)) continue;
      const double distance = periodic_distance(cell, atoms[i].position, atoms[j].position);
      if (distance < collision_distance)
        return "atoms of " + a.label + " and " + b.label + " come " + two_decimals(distance) +
               " A apart";
    }
  return {};
}

// Counts are weighted by occupancy: four atoms at 0.5 add 2 to their element.
cell_contents contents_of(const std::vector<cell_atom>& atoms,
                          const std::vector<written_site>& sites) {
  cell_contents contents;
  for (const cell_atom& atom : atoms)
    contents[sites[atom.site].element] += sites[atom.site].occupancy;
  return contents;
}

bool same_contents(const cell_contents& found, const cell_contents& stated) {
  // The tolerance is 1% of the stated count, but at least 0.01 of an atom: against 8 stated, 7.95
  // passes and 7.9 does not.
  const auto close = [](double a, double b) { return std::fabs(a - b) <= 0.01 * std::max(1.0, b); };
  for (const auto& [element, count] : found) {
    const auto in_formula = stated.find(element);
    if (!close(count, in_formula == stated.end() ? 0.0 : in_formula->second)) return false;
  }
  // Catches elements of the formula that have no atom in the cell, which the loop above cannot
  // see. Hydrogen in the formula but not among the sites thus spoils the match under both choices.
  for (const auto& [element, count] : stated)
    if (!found.contains(element) && !close(0.0, count)) return false;
  return true;
}

std::string contents_text(const cell_contents& contents) {
  std::string text;
  for (const auto& [element, count] : contents) {
    char number[32];
    // Rounding to hundredths hides small errors of summed occupancies: 7.9999 is shown as 8.
    std::snprintf(number, sizeof number, "%g", std::round(count * 100.0) / 100.0);
    text += (text.empty() ? "" : " ") + std::string(gemmi::Element(element).name()) + number;
  }
  return text;
}

struct origin_trial {
  std::string collision;          // empty: none
  std::optional<bool> contents_match;  // nullopt: no formula to compare with
  std::string contents;
};

origin_trial try_origin(const gemmi::UnitCell& cell, const std::vector<gemmi::Op>& operations,
                        const std::vector<written_site>& sites,
                        const std::optional<cell_contents>& stated) {
  const std::vector<cell_atom> atoms = atoms_of(cell, operations, sites);
  origin_trial trial;
  trial.collision = first_collision(cell, atoms, sites);
  const cell_contents found = contents_of(atoms, sites);
  trial.contents = contents_text(found);
  if (stated) trial.contents_match = same_contents(found, *stated);
  return trial;
}

// A missing formula counts as agreement.
bool fits(const origin_trial& trial) {
  return trial.collision.empty() && trial.contents_match.value_or(true);
}

// Call it only for a trial that does not fit: without a collision, the contents are taken to be
// the reason. A collision is named first even when the contents differ too.
std::string why_not(const origin_trial& trial, int choice) {
  const std::string under = "under origin choice " + std::to_string(choice) + " ";
  if (!trial.collision.empty()) return under + trial.collision;
  return under + "the cell would hold " + trial.contents + ", not what the formula and Z say";
}

}  // namespace

// Reads words of letters and an optional count: "Si O2" with z = 3 gives Si 3 and O 6, and an
// element named twice is added up. One word that does not parse, with a bracket or an unknown
// symbol say, gives nullopt for the whole formula, since partial contents could rule out the right
// origin.
std::optional<cell_contents> contents_of_formula(const std::string& formula, double z) {
  cell_contents contents;
  std::istringstream words(formula);
  for (std::string word; words >> word;) {
    std::size_t letters = 0;
    while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters])))
      ++letters;
    const gemmi::Element element(word.substr(0, letters));
    double count = 1.0;
    if (letters < word.size()) {
      const char* end = word.data() + word.size();
      const auto [stop, error] = std::from_chars(word.data() + letters, end, count);
      // from_chars stops quietly at the first character it cannot use, so "O2-" is caught only by
      // comparing `stop` with the end of the word.
      if (error != std::errc() || stop != end) return std::nullopt;
    }
    if (letters == 0 || element == gemmi::El::X) return std::nullopt;
    contents[element.elem] += count * z;
  }
  if (contents.empty()) return std::nullopt;
  return contents;
}

origin_verdict choose_origin(const gemmi::UnitCell& cell,
                             const std::vector<gemmi::Op> (&operations)[2],
                             const std::vector<written_site>& sites,
                             const std::optional<cell_contents>& stated) {
  const origin_trial trials[2] = {try_origin(cell, operations[0], sites, stated),
                                  try_origin(cell, operations[1], sites, stated)};
  const bool fit[2] = {fits(trials[0]), fits(trials[1])};
  // Only one choice fitting is evidence, and only then is the second value true. The reason comes
  // from the rejected trial: with 2 taken, other = 3 - 2 = 1, which is trials[0].
  if (fit[0] != fit[1]) {
    const int taken = fit[0] ? 1 : 2;
    const int other = 3 - taken;
    return {taken, true, why_not(trials[other - 1], other)};
  }
  if (fit[0])
    return {1, false,
            stated ? "both origin choices give atoms apart and the contents of the formula"
                   : "both origin choices give atoms apart, and no formula with Z to compare"};
  // Neither fits, so choice 1 is a fallback and both objections are given.
  return {1, false,
          why_not(trials[0], 1) + ", and " + why_not(trials[1], 2)};
}

}  // namespace tamrix_list
