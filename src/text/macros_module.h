#pragma once
// Small operations on fixed-length texts: the column count of a text and its upper- and
// lower-case copies. Only the blank (code 32) separates columns; a tab or a comma does not.

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrix {

// Number of blank-separated columns of `text`. A text that holds a double quote counts
// everything up to the closing quote as its first column, blanks included; each word after the
// closing quote counts one more. An all-blank text has 0 columns. Characters beyond the
// 256000th are not looked at.
std::int32_t nombre_de_colonnes(std::string_view text);

// Copies of `text` of the same length with a..z turned into A..Z (u_case) or A..Z into a..z
// (l_case); every other character, codes from 128 up included, stays.
std::string u_case(std::string_view text);
std::string l_case(std::string_view text);

}  // namespace tamrix
