#pragma once
// The record reader: free-format reading of values from a text (a value list).
//
// Values are separated by blanks or tabs, or by a comma with or without blanks around it; a
// slash ends the list and leaves the items not yet read unchanged. A comma with no value before
// it is a null value (the item keeps what it held); "r*v" stands for r copies of v and "r*" for
// r null values. Reals take an optional sign, digits with or without a decimal point and an
// optional exponent ("E" or "D", either case); a decimal value is rounded once, directly to the
// nearest 32-bit real. Integers take an optional sign and digits. A text is a run of characters
// up to the next separator, or a text between apostrophes or double quotes in which a doubled
// quote stands for one; it is stored left-aligned in the item, blank-filled or cut to the
// item's length.
//
// Every problem ends the run with a located diagnostic (run_stop): a character that cannot
// occur in the item's value, or a quoted text for a number: exit_bad_character; the text
// ending before every item has a value, or a number too large for its type: exit_bad_value.
// Values stored before the problem stay stored.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tamrix {

// Where a value list came from, for diagnostics.
struct read_place {
  std::string_view source;     // the file name as the user gave it
  std::int64_t line = 0;       // 1-based line number in that file
  std::string_view line_text;  // the line as read, shown under the diagnostic with a caret
  int column_offset = 0;       // column (0-based) of the value list's first character in line_text
};

// One item to read into. A text item is filled to its current length.
using value_item = std::variant<float*, std::int32_t*, std::string*>;

// Returns where the reading ended in `text`: after the last value and the blanks (and the one
// comma) that follow it, or at the slash that ended the list.
std::size_t read_values(std::string_view text, const read_place& where,
                        std::span<const value_item> items);

// Stops the run (exit_bad_value) at a line longer than 1 MiB (the line reader's
// read_result::too_long): no line of a real input file is, and reading on could last for ever.
[[noreturn]] void refuse_long_line(const read_place& where);

// The diagnostic text for a problem at `column` (0-based in line_text):
//   tamrix: FILE:LINE:COLUMN: MESSAGE
//       LINE TEXT
//       ^
[[nodiscard]] std::string located_diagnostic(const read_place& where, int column,
                                             std::string_view message);

}  // namespace tamrix
