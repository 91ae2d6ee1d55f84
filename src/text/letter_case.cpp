/*
 * Changes letter case by plain range tests on a copy, so the locale plays no part.
 */
#include "text/letter_case.h"

namespace tamrix {

std::string u_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // For example, 'q' gives 113 - 97 + 65 = 81, 'Q'.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string l_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes from 128 up fail this test whether char is signed or not.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace tamrix
