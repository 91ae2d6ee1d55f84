#pragma once
// Where the list goes: standard output, or the file of -o by the project's write rule (a
// regular file replaced in one step, so that a failed run, a full disk say, leaves the earlier
// list whole; a FIFO or a device written in order). Neither may be the CIF file read.

#include <ostream>
#include <string>

#include "base/file_status.h"

namespace tamrix_list {

// Writes `text` to the file `output_path`, or to `out` when the path is empty or "-". `cif`
// is the CIF file read, named `cif_path`. Stops with file_failure when the output is the CIF
// file (standard output appended to it included) or cannot be written; a list file that did
// not exist before is then not left behind.
void write_list(const std::string& text, const std::string& output_path,
                const std::string& cif_path, tamrix::file_identity cif, std::ostream& out);

}  // namespace tamrix_list
