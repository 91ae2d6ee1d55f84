#pragma once
// The column count of a text. Only the blank (code 32) separates columns; a tab or a comma
// does not.

#include <cstdint>
#include <string_view>

namespace tamrix {

// Number of blank-separated columns of `text`. A text that holds a double quote counts
// everything up to the closing quote as its first column, blanks included; each word after the
// closing quote counts one more. An all-blank text has 0 columns. Characters beyond the
// 256000th are not looked at.
[[nodiscard]] std::int32_t nombre_de_colonnes(std::string_view text);

}  // namespace tamrix
