#pragma once
// The data line of every output file: two blanks, the 2theta in F(15.5), two blanks, the
// intensity in F(15.5), then CR LF.

#include <cstring>

#include "text/fixed_format.h"
#include "text/output_file.h"

namespace tamrix {

inline constexpr std::size_t data_line_length = 36;  // 34 characters and CR LF

// The 2theta field is formatted once per grid point and copied into every file's line.
inline void write_data_line(output_file& file, const char* tth_field, float value) {
  char* out = file.reserve(data_line_length);
  out[0] = ' ';
  out[1] = ' ';
  std::memcpy(out + 2, tth_field, 15);
  out[17] = ' ';
  out[18] = ' ';
  format_f15_5(value, out + 19);
  out[34] = '\r';
  out[35] = '\n';
  file.commit(data_line_length);
}

}  // namespace tamrix
