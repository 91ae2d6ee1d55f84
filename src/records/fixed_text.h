#pragma once
// Fixed-length texts: the buffers of lines are 256 characters, filled with blanks on the right;
// a name is at least 256 characters, blank-filled when shorter and whole when longer, since a
// name cut short names another file. Only the blank (code 32) counts as a blank.

#include <cstddef>
#include <string>
#include <string_view>

namespace tamrix {

inline constexpr std::size_t text_length = 256;

// `s` cut or blank-filled to `length` characters.
[[nodiscard]] inline std::string padded(std::string_view s, std::size_t length = text_length) {
  std::string out(s.substr(0, length));
  out.resize(length, ' ');
  return out;
}

// The name `s` whole, blank-filled to 256 characters when it is shorter; trimmed() gives it
// back (its own trailing blanks aside, which are filling).
[[nodiscard]] inline std::string padded_name(std::string_view s) {
  std::string out(s);
  if (out.size() < text_length) out.resize(text_length, ' ');
  return out;
}

// `s` up to its last non-blank character; an all-blank text gives an empty view.
[[nodiscard]] inline std::string_view trimmed(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

[[nodiscard]] inline bool is_blank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// `s` with its leading blanks moved to the end, so the length stays the same.
[[nodiscard]] inline std::string without_leading_blanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string(s.size(), ' ');
  std::string out(s.substr(first));
  out.resize(s.size(), ' ');
  return out;
}

}  // namespace tamrix
