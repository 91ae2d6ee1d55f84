#pragma once
// Per-reflection files that an earlier run with more reflections wrote under the same stem,
// and that this run neither replaces nor names in its plot list.

#include <cstdint>
#include <string_view>

#include "text/warnings.h"

namespace tamrix {

// Warns of the per-reflection files beyond the `written` ones of this run (0 when it writes
// none) that exist under the names `output_name` gives them, naming the first and the last.
void warn_of_leftover_per_reflection_files(std::string_view output_name, std::int32_t written,
                                           warnings& notices);

}  // namespace tamrix
