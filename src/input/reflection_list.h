#pragma once
// The reflection list file: keyword lines (MIN, MAX, STEP, NPROF, BACK, BACK_FILE) that set the
// run settings, comment lines, and one line of four numbers per reflection.

#include <string_view>

#include "records/run_settings.h"
#include "text/console.h"
#include "text/line_reader.h"

namespace tamrix {

// Reads the file from its current line to its end, or to the first reflection line beyond the
// fiftieth. `source` is the file's name as the user gave it, for diagnostics. Writes the
// console lines of a background point file that does not exist. A line that cannot be read
// stops the run with a located diagnostic.
void lecture_fichier_reflexions(line_reader& file, std::string_view source, run_settings& settings,
                                reflection_table& table, console& con);

}  // namespace tamrix
