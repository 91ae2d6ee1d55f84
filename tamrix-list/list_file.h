#pragma once
// The text of a reflection list file, as tamrix reads it.

#include <string>

#include "command_line.h"
#include "crystal.h"
#include "reflection_lines.h"

namespace tamrix_list {

// Comment lines saying where the list comes from, the MIN, MAX, STEP and NPROF lines, then
// for each line a comment "! h k l  d = ...  m = ..." and its reflection line. Unless
// options.legacy, the list is extended: it begins with the REFLECTIONS = ALL and WAVELENGTH
// lines, and each reflection line ends with its label "! h k l" ("! h k l Ka2" for the second
// line of a doublet).
std::string list_file_text(const crystal_summary& crystal, const list_options& options,
                           const tamrix_selection& selection);

// A value of a reflection line: fixed with five decimals, or with an exponent where that
// would keep fewer than four significant digits.
std::string list_number(double value);

// A value of a MIN, MAX or STEP line: five decimals when they give the value back, otherwise
// the shortest form that does ("4e-06" rather than 0.00000).
std::string keyword_number(double value);

// The warning for more lines than tamrix reads in a legacy list; empty when there are 50 or
// fewer.
std::string selection_warning(const tamrix_selection& selection, bool all);

// The same for an extended list, whose every line is written; empty up to 1,000,000 lines.
std::string extended_list_warning(std::size_t lines);

}  // namespace tamrix_list
