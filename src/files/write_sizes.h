#pragma once
// How large the pieces are in which data lines go to the system. Larger writes cost it less
// per byte, because the page cache takes them in larger folios, and each piece's two ends,
// which fall inside pages, make smaller ones: the files of 1 MiB writes took a third less time
// to write and to remove than those of 256 KiB writes. A thread holds one piece at a time,
// whatever the number of files, so the size does not grow with the run.

#include <cstddef>

namespace tamrix {

// The bytes of data lines a file gets in one write, at most.
inline constexpr std::size_t data_write_size = std::size_t{1} << 20;

}  // namespace tamrix
