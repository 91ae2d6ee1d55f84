/*
 * Turns the text of measured patterns into points, one line at a time for columns and CSV, a whole
 * document at once for XRDML. format_of() picks the format from name and first line, and
 * separator_of() settles the mark that parse_column_line() then needs for splitting a CSV line.
 * Columns, CSV and the number lists inside XML share parse_field(), so they agree on what counts
 * as a number. Nothing is kept between calls, and refusals come back as values (a line kind, an
 * empty optional or an error text).
 */
#include "curvista/data_formats.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace curvista {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The extension in lower case without its dot, or empty. A dot followed by a slash belongs to a
// folder, so "run.1/data" has no extension.
std::string lower_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  // The cast comes first because tolower() is undefined for negative char values, which bytes
  // above 0x7f can be.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Blank lines count as comments too.
bool is_comment(std::string_view line) {
  line = trimmed(line);
  return line.empty() || line.front() == '!' || line.front() == '#';
}

enum class field_kind { finite, unplottable, malformed };

struct field {
  field_kind kind = field_kind::malformed;
  double value = 0.0;
};

// Reads one field whole: text left over after the number makes it malformed, so "12abc" is not 12.
// Only a finite result carries a meaningful value; the other kinds hold 0.
field parse_field(std::string_view word, column_separator separator) {
  word = trimmed(word);
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    word = trimmed(word.substr(1, word.size() - 2));
  }
  // The test for an empty word is needed because the search finds nothing in an empty word either,
  // and an empty field must be malformed, not unplottable.
  if (!word.empty() && word.find_first_not_of('*') == std::string_view::npos) {
    return {field_kind::unplottable, 0.0};
  }
  std::string text(word);
  // Only semicolons leave the comma free to be a decimal mark: "12,5;300" gives 12.5 and 300.
  if (separator == column_separator::semicolon) std::replace(text.begin(), text.end(), ',', '.');
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return {field_kind::malformed, 0.0};
  // from_chars() accepts "inf" and "nan" as numbers, so they are sorted out here.
  if (!std::isfinite(value)) return {field_kind::unplottable, 0.0};
  return {field_kind::finite, value};
}

// The fields of a line: words between blanks, or the pieces between separators.
std::vector<std::string_view> fields_of(std::string_view line, column_separator separator) {
  std::vector<std::string_view> fields;
  if (separator == column_separator::blanks) {
    std::size_t pos = 0;
    // Stopping at four fields is enough, since the caller takes three at most and a fourth already
    // shows that there are too many.
    while (pos < line.size() && fields.size() < 4) {
      while (pos < line.size() && is_blank(line[pos])) ++pos;
      const std::size_t start = pos;
      while (pos < line.size() && !is_blank(line[pos])) ++pos;
      if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    return fields;
  }
  const char mark = separator == column_separator::comma ? ',' : ';';
  for (;;) {
    const std::size_t at = line.find(mark);
    fields.push_back(line.substr(0, at));
    if (at == std::string_view::npos || fields.size() == 4) break;
    line.remove_prefix(at + 1);
  }
  // A separator at the end of a row leaves an empty last field, as spreadsheets write.
  if (fields.size() > 2 && trimmed(fields.back()).empty()) fields.pop_back();
  return fields;
}

// The numbers in the text of an XML element, separated by blanks.
std::vector<double> numbers_in(std::string_view text, bool& all_read) {
  std::vector<double> numbers;
  all_read = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !is_blank(text[pos])) ++pos;
    if (pos == start) break;
    const field value = parse_field(text.substr(start, pos - start), column_separator::blanks);
    if (value.kind != field_kind::finite) {
      all_read = false;
      continue;
    }
    numbers.push_back(value.value);
  }
  return numbers;
}

// The first child with this name, whatever its namespace prefix: "x:counts" matches "counts".
// Without a match it returns a null node, whose children and text pugixml gives as empty, so
// lookups can be chained without a test at each step.
pugi::xml_node child_named(const pugi::xml_node& parent, std::string_view name) {
  for (const pugi::xml_node& child : parent.children()) {
    std::string_view local = child.name();
    if (const std::size_t colon = local.find(':'); colon != std::string_view::npos) {
      local.remove_prefix(colon + 1);
    }
    if (local == name) return child;
  }
  return {};
}

std::string scan_problem(std::size_t scan, const std::string& what) {
  return "scan " + std::to_string(scan) + " " + what;
}

// The 2Theta positions of a scan's dataPoints, for `count` values.
std::optional<std::vector<double>> positions_of(const pugi::xml_node& data_points,
                                                std::size_t count, std::string& problem) {
  for (const pugi::xml_node& positions : data_points.children()) {
    std::string_view local = positions.name();
    if (const std::size_t colon = local.find(':'); colon != std::string_view::npos) {
      local.remove_prefix(colon + 1);
    }
    // Other axes may stand beside 2Theta, and the first 2Theta element decides the outcome, good
    // or bad.
    if (local != "positions" || std::string_view(positions.attribute("axis").value()) != "2Theta") {
      continue;
    }
    bool all_read = true;
    if (const pugi::xml_node list = child_named(positions, "listPositions")) {
      std::vector<double> values = numbers_in(list.child_value(), all_read);
      // Positions and counts are paired by index, so a list of any other length cannot be matched
      // to them.
      if (!all_read || values.size() != count) {
        problem = "has " + std::to_string(values.size()) + " 2Theta positions for " +
                  std::to_string(count) + " counts";
        return std::nullopt;
      }
      return values;
    }
    const std::vector<double> start =
        numbers_in(child_named(positions, "startPosition").child_value(), all_read);
    const std::vector<double> end =
        numbers_in(child_named(positions, "endPosition").child_value(), all_read);
    if (start.size() != 1 || end.size() != 1) {
      problem = "has 2Theta positions without a startPosition and an endPosition or a list";
      return std::nullopt;
    }
    // Both ends are included: from 10 to 20 with 5 values, index 2 gives 10 + 10 * 2 / 4 = 15. A
    // single value takes the start, as count - 1 would divide by zero.
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Each position from its index, so that rounding cannot drift along the scan.
      values[i] = count == 1 ? start[0]
                             : start[0] + (end[0] - start[0]) * static_cast<double>(i) /
                                              static_cast<double>(count - 1);
    }
    return values;
  }
  problem = "has no 2Theta positions";
  return std::nullopt;
}

}  // namespace

// The extensions .xrdml and .csv win over the content; for any other name the first line decides.
// The byte order mark has to go before the line is looked at, or it would hide a leading "<" or
// comment sign.
data_format format_of(std::string_view name, std::string_view first_line) {
  const std::string extension = lower_extension(name);
  if (extension == "xrdml") return data_format::xrdml;
  if (extension == "csv") return data_format::csv;
  if (first_line.starts_with("\xef\xbb\xbf")) first_line.remove_prefix(3);
  if (trimmed(first_line).starts_with('<')) return data_format::xrdml;
  // A comment is no evidence of CSV: "! a, b" above blank-separated columns leaves the file as
  // columns.
  if (!is_comment(first_line) &&
      first_line.find_first_of(",;") != std::string_view::npos) {
    return data_format::csv;
  }
  return data_format::columns;
}

column_separator separator_of(std::string_view line) {
  // The semicolon is looked for first because a line such as "12,5;300" holds both marks and its
  // comma is a decimal one.
  if (line.find(';') != std::string_view::npos) return column_separator::semicolon;
  return column_separator::comma;
}

column_line parse_column_line(std::string_view line, column_separator separator) {
  if (line.starts_with("\xef\xbb\xbf")) line.remove_prefix(3);
  if (is_comment(line)) return {};
  const std::vector<std::string_view> fields = fields_of(trimmed(line), separator);
  // Fewer than two fields cannot make a point, and this also covers plain words in a header.
  if (fields.size() < 2 || fields.size() > 3) return {line_kind::malformed, {}, false};
  bool unplottable = false;
  double values[3] = {0.0, 0.0, 0.0};
  for (std::size_t at = 0; at < fields.size(); ++at) {
    const field value = parse_field(fields[at], separator);
    if (value.kind == field_kind::malformed) return {line_kind::malformed, {}, false};
    // Only noted here, since a later malformed field must win: "NaN abc" is malformed, not
    // unplottable.
    if (value.kind == field_kind::unplottable) unplottable = true;
    values[at] = value.value;
  }
  if (unplottable) return {line_kind::unplottable, {}, false};
  return {line_kind::point, {values[0], values[1], values[2]}, fields.size() == 3};
}

// The line must begin exactly with the prefix below. The number ends at the first space or
// carriage return, so "! wavelength = 1.54 1.55 0.5" gives 1.54; zero, negative or unreadable
// values give nothing.
std::optional<double> header_wavelength(std::string_view line) {
  constexpr std::string_view start = "! wavelength = ";
  if (!line.starts_with(start)) return std::nullopt;
  line.remove_prefix(start.size());
  const std::size_t end = line.find_first_of(" \r");
  const field value = parse_field(line.substr(0, end), column_separator::blanks);
  if (value.kind != field_kind::finite || !(value.value > 0.0)) return std::nullopt;
  return value.value;
}

// Stops at the first scan that cannot be read. Scans before it stay in the result, so a caller
// must look at the error before using them.
xrdml_data parse_xrdml(std::string_view document) {
  xrdml_data result;
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed = xml.load_buffer(document.data(), document.size());
  if (!parsed) {
    result.error = std::string("is not a well-formed XML document (") + parsed.description() +
                   " at byte " + std::to_string(parsed.offset) + ")";
    return result;
  }
  // local-name() finds the scans whether or not the document puts a prefix on its elements.
  const pugi::xpath_node_set scans = xml.select_nodes("//*[local-name()='scan']");
  std::size_t number = 0;
  for (const pugi::xpath_node& scan : scans) {
    ++number;
    const pugi::xml_node data_points = child_named(scan.node(), "dataPoints");
    pugi::xml_node counts = child_named(data_points, "counts");
    if (!counts) counts = child_named(data_points, "intensities");
    bool all_read = true;
    const std::vector<double> values = numbers_in(counts.child_value(), all_read);
    // An empty list is refused here, so positions_of() is called with a count of at least 1.
    if (!counts || values.empty() || !all_read) {
      result.error = scan_problem(number, "has no counts or intensities that are all numbers");
      return result;
    }
    std::string problem;
    const auto positions = positions_of(data_points, values.size(), problem);
    if (!positions) {
      result.error = scan_problem(number, problem);
      return result;
    }
    std::vector<data_point> points(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) points[i] = {(*positions)[i], values[i]};
    result.scans.push_back(std::move(points));
  }
  if (result.scans.empty()) result.error = "holds no scan (no <scan> element)";
  return result;
}

}  // namespace curvista
