#pragma once
// The text of a reflection list file, as tamrix reads it.

#include <string>

#include "command_line.h"
#include "crystal.h"
#include "reflection_lines.h"

namespace tamrix_list {

// Comment lines saying where the list comes from, the MIN, MAX, STEP and NPROF lines, then
// for each line a comment "! h k l  d = ...  m = ..." and its reflection line.
std::string list_file_text(const crystal_summary& crystal, const list_options& options,
                           const tamrix_selection& selection);

// A value of a reflection line: fixed with five decimals, or with an exponent where that
// would keep fewer than four significant digits.
std::string list_number(double value);

// The warning for more lines than tamrix reads; empty when there are 50 or fewer.
std::string selection_warning(const tamrix_selection& selection, bool all);

}  // namespace tamrix_list
