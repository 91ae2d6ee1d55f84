#pragma once
// The reflection list file: keyword lines (MIN, MAX, STEP, NPROF, BACK, BACK_FILE) that set the
// run settings, comment lines, and one line of four numbers per reflection.

#include <string_view>

#include "records/run_settings.h"
#include "text/console.h"
#include "text/line_reader.h"
#include "text/warnings.h"

namespace tamrix {

// Reads the file from its current line to its end, or to the first reflection line beyond the
// fiftieth. `source` is the file's name as the user gave it, for diagnostics. Writes the
// console lines of a background point file that does not exist. A line that cannot be read
// stops the run with a located diagnostic. What the rules drop without a word goes to
// `notices`: the lines beyond the fiftieth reflection line (counted to the end of the file), a
// line cut at 256 characters that loses more than blanks, a keyword line without "=", and a
// background file name that names a file only without the blanks after its "=".
void lecture_fichier_reflexions(line_reader& file, std::string_view source, run_settings& settings,
                                reflection_table& table, console& con, warnings& notices);

}  // namespace tamrix
