/*
 * Formats a float with std::to_chars, so the text does not depend on the locale.
 */
#include "text/shortest_number.h"

#include <array>
#include <charconv>

namespace tamrix {

std::string shortest_number(float value) {
  std::array<char, 32> text{};
  auto* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

}  // namespace tamrix
