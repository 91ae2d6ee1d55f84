#pragma once
// What an extended reflection list adds to the format: three keyword lines of one exact form,
//   REFLECTIONS = ALL      (before the first reflection line: the list is extended)
//   WAVELENGTH = L1 [L2 RATIO]
//   COMPONENTS = ALL
// and a label after the fourth number of a reflection line ("28.44 1000 0.06 0.4 ! 1 1 1").
//
// Every line of these forms stops a run of the legacy rules (its first word is not a number),
// so giving them a meaning changes no list that runs. The forms are exact for the same reason:
// "REFLECTIONS = 12 ! min" is a MIN line that runs, and must keep running as one.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamrix {

enum class extended_keyword { reflections, wavelength, components };

// A line whose first word is one of the three keywords, followed by blanks (or none) and "=".
struct extended_line {
  extended_keyword keyword = extended_keyword::reflections;
  std::size_t value_start = 0;  // just after the "=", in the text given
};

// `upper` is a line's text from its first non-blank character, in upper case. Only the blank
// (code 32) counts as a blank: "REFLECTIONS\t= ALL" is no such line.
[[nodiscard]] std::optional<extended_line> extended_line_of(std::string_view upper);

// Whether the text after the "=" is "ALL" (upper case), with blanks around it or none, and
// nothing after it but blanks or a "!" comment.
[[nodiscard]] bool is_all_value(std::string_view value);

// The numbers of a WAVELENGTH line's value text: one or three plain decimal numbers separated
// by blanks, then nothing but blanks or a "!" comment; the wavelengths above 0, the ratio 0 or
// more, all finite. Nothing when the text is not of that form.
struct wavelength_values {
  std::size_t count = 0;  // 1 or 3
  std::array<double, 3> values{};
};
[[nodiscard]] std::optional<wavelength_values> wavelength_values_of(std::string_view value);

// The text of a line before its first "!", where an extended list looks for its keywords, so
// that a label or a comment never turns a line into a keyword line.
[[nodiscard]] std::string_view before_comment(std::string_view text);

// The label of a reflection line: `rest` is the line's text after its fourth number. When it
// begins, after blanks, with "!": the text after the "!" without the blanks around it, every
// control character (codes below 32 and 127) shown as "?", and cut to max_label_length
// characters (never inside a UTF-8 sequence); otherwise empty.
struct reflection_label {
  std::string text;
  bool cut = false;  // the label was longer and lost its end
};
[[nodiscard]] reflection_label label_of(std::string_view rest);

}  // namespace tamrix
