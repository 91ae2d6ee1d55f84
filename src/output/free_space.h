#pragma once
// Room for the output files, checked once their headers are made and before the first data
// line is written: a grid too large for the disk then stops the run with every output file as
// it was, instead of filling the disk and failing half-way.

#include <cstdint>
#include <string>

#include "files/run_files.h"

namespace tamrix {

// Every output file ends as the records it holds so far (its header, or the plot list) and
// one data line per grid point (all but the plot list). Stops the run (exit_file_error) when
// the files on one file system need more than it has free, naming the first of them; returns
// the bytes the run writes in all, into outputs of any kind.
[[nodiscard]] std::uint64_t check_free_space(std::int32_t npts, const run_files& files);

// Gives every replaced output file the disk blocks of its final size (see check_free_space),
// once the room is known to be there, when the files are large.
void reserve_free_space(std::int32_t npts, run_files& files);

// What a run that writes `bytes` says before it starts: a line for standard error when that
// is more than 1 GiB, otherwise nothing.
[[nodiscard]] std::string large_output_note(std::uint64_t bytes);

// A size as people read it, with the exact count: "1.5 KiB (1536 bytes)"; below 1 KiB
// only the bytes ("512 bytes").
[[nodiscard]] std::string readable_size(std::uint64_t bytes);

}  // namespace tamrix
