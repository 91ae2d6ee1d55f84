#pragma once
// Peaks narrower than the grid can show: a reflection whose FWHM spans fewer than three steps
// falls between grid points, and its height in the pattern depends on where the points fall.

#include <string_view>

#include "records/run_settings.h"
#include "text/warnings.h"

namespace tamrix {

// One warning for all the reflections whose FWHM is under three steps: how many there are, and
// the narrowest of them. Nothing when there is none. Contract: the step is above 0.
void warn_of_narrow_peaks(std::string_view list_name, const run_settings& settings,
                          const reflection_table& table, warnings& notices);

}  // namespace tamrix
