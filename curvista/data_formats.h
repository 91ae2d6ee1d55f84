#pragma once
// The formats of measured and simulated patterns that curvista reads, decided by a file's name
// and content:
// - columns (.xy, .xye, .dat and any name not below): 2theta, intensity and, optionally, an
//   error (its standard uncertainty), separated by blanks or tabs. Lines that begin with "!" or
//   "#" are comments (tamrix's header among them); text lines before the first data line are a
//   header.
// - CSV (.csv, or a first line that is not a comment and holds a comma or a semicolon): the
//   same three columns separated by commas or by semicolons, after an optional header row;
//   fields may be quoted; with semicolons a decimal comma is read as a point.
// - XRDML (.xrdml, or a file whose first line begins with "<"): the XML document of laboratory
//   diffractometers; of each scan, the 2Theta positions (start and end, or a list) and the
//   counts or intensities, read with pugixml.
// Lines may end in CR LF or LF; a UTF-8 byte order mark at the start is skipped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/pattern_file.h"

namespace curvista {

enum class data_format { columns, csv, xrdml };

// The format a file's name and first line ask for.
data_format format_of(std::string_view name, std::string_view first_line);

// What every refusal of a file with no data says was expected.
inline constexpr std::string_view expected_formats =
    "expected lines of 2theta, intensity and optionally an error, separated by blanks (.xy, "
    ".xye, .dat) or by commas or semicolons (.csv), or an XRDML document (.xrdml)";

enum class column_separator { blanks, comma, semicolon };

// The separator of a CSV file, from its first line that is not a comment.
column_separator separator_of(std::string_view line);

struct column_line {
  line_kind kind = line_kind::blank_or_comment;
  data_point point;
  bool has_error = false;  // a third column was given
};

// Classifies a line of a columns or CSV file: two or three numbers are a point; NaN, Inf or
// asterisks in a field make it unplottable; other text is malformed (a header before the data).
column_line parse_column_line(std::string_view line, column_separator separator);

// The wavelength of a tamrix pattern header's "! wavelength = L1 [L2 RATIO]" line: L1.
std::optional<double> header_wavelength(std::string_view line);

// The scans of an XRDML document, each a list of points in document order.
struct xrdml_data {
  std::vector<std::vector<data_point>> scans;
  std::string error;  // empty when the document holds at least one scan with data
};

xrdml_data parse_xrdml(std::string_view document);

}  // namespace curvista
