#pragma once
// The background point file: one (2theta, background) point per line, comment lines starting
// with "!" or "#" after any leading blanks, at most 500 points used, in file order.

#include <string_view>

#include "records/run_settings.h"
#include "text/warnings.h"

namespace tamrix {

// Reads the file at `path` into `points`. A line that cannot be read stops the run with a
// located diagnostic; a file that cannot be opened or read stops it with exit_file_error. A
// point line cut at 256 characters that loses more than blanks is told to `notices`.
void lecture_fichier_background(std::string_view path, background_point_table& points,
                                warnings& notices);

}  // namespace tamrix
