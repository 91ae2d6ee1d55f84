#pragma once
// How large the pieces are in which data lines go to the system. Larger writes cost it less
// per byte, because the page cache takes them in larger folios; but every file being written
// holds a buffer, so a run with few files gets buffers of 256 KiB and one with many 64 KiB.

#include <cstddef>

namespace tamrix {

// The bytes of data lines each file gets in one write.
constexpr std::size_t data_buffer_size(std::size_t files) {
  std::size_t size = std::size_t{256} << 10;
  while (size > (std::size_t{64} << 10) && size * files > (std::size_t{1} << 20)) size /= 2;
  return size;
}

}  // namespace tamrix
