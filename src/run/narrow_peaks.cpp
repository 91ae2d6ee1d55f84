/*
 * Scans the valid rows once, counting the peaks too narrow for the step and remembering the
 * narrowest, then adds at most one warning that covers them all.
 */
#include "run/narrow_peaks.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <string>

#include "text/shortest_number.h"

namespace tamrix {

void warn_of_narrow_peaks(std::string_view list_name, const run_settings& settings,
                          const reflection_table& table, warnings& notices) {
  assert(settings.step > 0.0f && "the step is checked first");
  // Computed in double and compared strictly: with a step of 0.01, a FWHM of 0.03 is not reported,
  // while 0.02 is.
  const double least = 3.0 * static_cast<double>(settings.step);
  int narrow = 0;
  std::size_t narrowest = 0;
  for (std::size_t j = 0; j < static_cast<std::size_t>(table.n_refl); ++j) {
    // The profile uses the width's magnitude; a width that is not a number is no width.
    const double width = std::fabs(static_cast<double>(table.rows[j].fwhm));
    // The negated test also skips a NaN width, which "width >= least" would let through.
    if (!(width < least)) continue;
    // The first narrow row is taken without comparing, since row 0 may hold a NaN that no width is
    // below. Equal widths keep the earlier row.
    if (narrow == 0 || width < std::fabs(static_cast<double>(table.rows[narrowest].fwhm))) {
      narrowest = j;
    }
    ++narrow;
  }
  if (narrow == 0) return;
  const reflection& row = table.rows[narrowest];
  // Rows count from 0, reflections in the message from 1.
  const std::string where = "reflection " + std::to_string(narrowest + 1) + " at " +
                            shortest_number(row.tth) + " degrees";
  const std::string width = shortest_number(std::fabs(row.fwhm));
  const std::string steps = "three steps of " + shortest_number(settings.step);
  const std::string text =
      narrow == 1 ? where + " has a FWHM (" + width + ") under " + steps +
                        ": the grid undersamples its peak"
                  : std::to_string(narrow) + " reflections have a FWHM under " + steps +
                        ": the grid undersamples their peaks; the narrowest is " + where +
                        ", FWHM " + width;
  notices.add(list_name, 0, text);
}

}  // namespace tamrix
