#pragma once
// Reading the text files that tamrix writes: pattern files and plot lists.
//
// A pattern file is a block of comment lines (first character "!") followed by data lines of two
// numbers, 2theta and intensity. A value that did not fit its field is written as asterisks, and
// a non-finite one as NaN or Inf; such lines are skipped and counted. Lines end in CR LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

struct pattern {
  std::vector<data_point> points;
  std::size_t unplottable_lines = 0;
  std::size_t malformed_lines = 0;
};

// Classifies one line (its CR, if any, included or not).
parsed_line parse_line(std::string_view line);

pattern parse_pattern(std::string_view text);

// The file names of a plot list, in order. Trailing blanks and CRs are not part of a name;
// blank lines name nothing.
std::vector<std::string> parse_plot_list(std::string_view text);

}  // namespace curvista
