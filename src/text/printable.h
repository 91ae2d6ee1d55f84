#pragma once
// Input text shown in a diagnostic: a file's bytes must not reach the terminal as control
// sequences.

#include <string>
#include <string_view>

namespace tamrix {

// Control characters (codes below 32 and 127) and, with `escape_high`, codes from 128 up,
// written as \xHH. File names keep their UTF-8; values read from a file do not need to.
[[nodiscard]] std::string printable(std::string_view text, bool escape_high = true);

// The same length as `line`, so a caret under it stays in its column: control characters other
// than the tab, and codes from 128 up, become "?".
[[nodiscard]] std::string printable_line(std::string_view line);

// The same length as `text`: every control character (codes below 32 and 127, the tab
// included) becomes "?", as a terminal listing of file names shows them.
[[nodiscard]] std::string control_bytes_hidden(std::string_view text);

}  // namespace tamrix
