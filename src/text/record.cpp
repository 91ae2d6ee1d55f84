/*
 * Builds records by appending to one string; the format_line methods return the line itself, so
 * calls can be chained.
 */
#include "text/record.h"

#include <cassert>

#include "text/fixed_format.h"

namespace tamrix {

format_line& format_line::blanks(int n) {
  // The cast below would turn a negative n into a huge count.
  assert(n >= 0);
  line_.append(static_cast<std::size_t>(n), ' ');
  return *this;
}

format_line& format_line::integer(std::int32_t v, int w) {
  line_ += format_integer(v, w);
  return *this;
}

format_line& format_line::fixed(float x, int w, int d) {
  line_ += format_fixed(x, w, d);
  return *this;
}

std::string list_line(std::initializer_list<std::string_view> texts) {
  std::string line = " ";
  for (std::string_view t : texts) line += t;
  return line;
}

std::string list_line(std::string_view text, std::int32_t value) {
  // The value 42 becomes nine blanks and "42" between the two single blanks.
  return " " + std::string(text) + " " + format_integer(value, 11) + " ";
}

}  // namespace tamrix
