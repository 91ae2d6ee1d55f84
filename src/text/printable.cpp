/*
 * Makes text fit for a terminal, either by widening a byte to a four-character escape or by
 * putting one "?" in its place.
 */
#include "text/printable.h"

namespace tamrix {

namespace {

bool is_control(unsigned char c) { return c < 32 || c == 127; }

}  // namespace

std::string printable(std::string_view text, bool escape_high) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // A plain char may be signed, and a byte from 128 up would then compare as below 32.
    const auto code = static_cast<unsigned char>(c);
    if (is_control(code) || (escape_high && code >= 128)) {
      out += "\\x";
      // High four bits, then low four: code 27 gives 1 and 11, written \x1B.
      out += hex[code >> 4];
      out += hex[code & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string printable_line(std::string_view line) {
  std::string out(line);
  for (char& c : out) {
    const auto code = static_cast<unsigned char>(c);
    if ((is_control(code) && c != '\t') || code >= 128) c = '?';
  }
  return out;
}

std::string control_bytes_hidden(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (is_control(static_cast<unsigned char>(c))) c = '?';
  }
  return out;
}

}  // namespace tamrix
