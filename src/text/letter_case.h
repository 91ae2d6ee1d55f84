#pragma once
// Upper- and lower-case copies of a text, for ASCII letters only.

#include <string>
#include <string_view>

namespace tamrix {

// Copies of `text` of the same length with a..z turned into A..Z (u_case) or A..Z into a..z
// (l_case); every other character, codes from 128 up included, stays. The run only upper-cases;
// l_case is used by the tests and the fuzzer, as u_case's counterpart.
[[nodiscard]] std::string u_case(std::string_view text);
[[nodiscard]] std::string l_case(std::string_view text);

}  // namespace tamrix
