#pragma once
// The lines of the pattern files that tamrix writes.
//
// A pattern file is a block of comment lines (first character "!") followed by data lines of two
// numbers, 2theta and intensity. A value that did not fit its field is written as asterisks, and
// a non-finite one as NaN or Inf; such lines are skipped and counted. Lines end in CR LF.

#include <optional>
#include <string>
#include <string_view>

namespace curvista {

struct data_point {
  double two_theta = 0.0;
  double intensity = 0.0;
};

enum class line_kind {
  blank_or_comment,  // nothing to plot, nothing to report
  point,             // two finite numbers
  unplottable,       // NaN, Inf or asterisks in a field
  malformed,         // anything else
};

struct parsed_line {
  line_kind kind = line_kind::blank_or_comment;
  data_point point;
};

// Classifies one line (its CR, if any, included or not).
parsed_line parse_line(std::string_view line);

// A reflection of the header's reflection table: its number, its 2theta, its intensity (0 when
// the field holds asterisks) and its label (such as "2 2 0" or "2 2 0 Ka2"; empty when the row
// has none).
struct reflection_mark {
  long number = 0;
  double two_theta = 0.0;
  double intensity = 0.0;
  std::string label;
};

// The reflection that a header line names: a comment line of five numbers, the first a whole
// number above 0 and the second a finite 2theta ("!    7    47.30140  2750.00000 ..."); the last
// three may be asterisks. Any text after the fifth number is the reflection's label, without the
// blanks around it ("!    7    47.30140  2750.00000     0.06360     0.39500  2 2 0").
std::optional<reflection_mark> parse_reflection_row(std::string_view line);

}  // namespace curvista
