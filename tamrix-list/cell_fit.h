#pragma once
// A unit cell fitted to the symmetry of its group, within the precision of its own numbers:
// the metric the group's rotations leave unchanged nearest to the written one, each number
// weighted by its precision, and each written number's misfit from it.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tamrix_list {

// A rotation of the group in fractional coordinates: x' = r x.
using rotation = std::array<std::array<int, 3>, 3>;

// a, b, c (angstroms), alpha, beta, gamma (degrees).
using cell_numbers = std::array<double, 6>;

// How far a number written in a CIF may be off: its standard uncertainty when given
// ("5.4310(2)": 0.0002), otherwise two units of its last written decimal ("5.431": 0.002,
// "90": 2). nullopt when the text is not a number.
std::optional<double> written_precision(std::string_view text);

struct cell_fit {
  cell_numbers fitted{};     // the cell with the group's exact metric
  cell_numbers misfit{};     // |written - fitted| of each number
};

// Pre: every precision > 0, the cell a real one (positive lengths, angles making a volume).
cell_fit fit_cell_to_rotations(const cell_numbers& written, const cell_numbers& precision,
                               const std::vector<rotation>& rotations);

}  // namespace tamrix_list
