#pragma once
// The text of a CIF file, read with bounds: a file larger than any structure's, or a line
// longer than any real file's (/dev/zero, one endless line), ends the reading with a message
// instead of filling the memory.

#include <cstddef>
#include <string>

#include "base/file_status.h"

namespace tamrix_list {

// The largest CIF read, in bytes; no structure's file comes near it.
inline constexpr std::size_t max_cif_bytes = std::size_t{64} << 20;

struct cif_file {
  std::string text;        // its lines, each ended by '\n', a byte order mark at its start dropped
  tamrix::file_identity identity;  // which file was read, to keep the list from writing over it
};

// Reads the file `path`. Stops with file_failure when it cannot be opened or read (a directory
// included, with the system's reason), and with bad_cif when it is too large or holds a line
// too long to be CIF. Blanks at the end of a line are dropped: they mean nothing in CIF.
cif_file read_cif_file(const std::string& path);

}  // namespace tamrix_list
