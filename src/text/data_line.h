#pragma once
// The data line of every output file: two blanks, the 2theta in F(15.5), two blanks, the
// intensity in F(15.5), then CR LF. Every data line has the same length, so the place of a
// grid point's line in a file is known before the lines ahead of it are written.

#include <cstring>

#include "text/fixed_format.h"

namespace tamrix {

inline constexpr std::size_t data_line_length = 36;  // 34 characters and CR LF

// Writes the line at `out` and returns the place of the next one. The 2theta field is
// formatted once per grid point and copied into every file's line.
inline char* put_data_line(char* out, const char* tth_field, float value) {
  out[0] = ' ';
  out[1] = ' ';
  std::memcpy(out + 2, tth_field, 15);
  out[17] = ' ';
  out[18] = ' ';
  format_f15_5(value, out + 19);
  out[34] = '\r';
  out[35] = '\n';
  return out + data_line_length;
}

}  // namespace tamrix
