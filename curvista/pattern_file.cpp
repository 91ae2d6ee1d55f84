/*
 * Turns single lines of a pattern file into typed results without keeping any state between calls.
 * Both public parsers trim the line's end, cut it into words and grade the number fields as
 * finite, unplottable or malformed. Lines starting with "!" count as comments to parse_line, while
 * parse_reflection_row accepts no others, so a caller wanting points and reflections must offer
 * header lines to the second as well.
 */
#include "curvista/pattern_file.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>

namespace curvista {
namespace {

enum class field_kind { finite, unplottable, malformed };

struct field {
  field_kind kind = field_kind::malformed;
  double value = 0.0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The first `kept` words of `text` (words are separated by runs of blanks) and whether one more
// follows; no allocation, as it runs once per line of files of millions of lines.
template <std::size_t kept>
struct first_words {
  // Views into the caller's text, valid only as long as that text; entries from `count` on stay
  // empty.
  std::string_view words[kept];
  std::size_t count = 0;  // up to kept + 1: a word after them is counted, not kept
};

template <std::size_t kept>
first_words<kept> split_words(std::string_view text) {
  first_words<kept> found;
  std::size_t pos = 0;
  // Stops one word past `kept`, so "1 2 3" split for two words gives count 3 and the rest of a
  // long line is never scanned.
  while (pos < text.size() && found.count <= kept) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !is_blank(text[pos])) ++pos;
    if (pos == start) break;
    if (found.count < kept) found.words[found.count] = text.substr(start, pos - start);
    ++found.count;
  }
  return found;
}

bool is_all_asterisks(std::string_view word) {
  return !word.empty() && word.find_first_not_of('*') == std::string_view::npos;
}

std::optional<double> parse_number(std::string_view word) {
  double value = 0.0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // The whole word must be used up: "12.5x" stops at "x" and gives nothing, as does a value out of
  // double's range.
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

field parse_field(std::string_view word) {
  if (is_all_asterisks(word)) return {field_kind::unplottable, 0.0};
  const std::optional<double> value = parse_number(word);
  if (!value) return {field_kind::malformed, 0.0};
  // from_chars reads "nan" and "inf" as numbers, so they have to be sorted out here.
  if (!std::isfinite(*value)) return {field_kind::unplottable, 0.0};
  return {field_kind::finite, *value};
}

}  // namespace

parsed_line parse_line(std::string_view line) {
  line = trim_trailing_blanks(line);
  if (line.empty() || line.front() == '!') return {};
  const first_words<2> words = split_words<2>(line);
  if (words.count != 2) return {line_kind::malformed, {}};
  const field two_theta = parse_field(words.words[0]);
  const field intensity = parse_field(words.words[1]);
  // Tested before unplottable, so "**** abc" is malformed.
  if (two_theta.kind == field_kind::malformed || intensity.kind == field_kind::malformed) {
    return {line_kind::malformed, {}};
  }
  if (two_theta.kind == field_kind::unplottable || intensity.kind == field_kind::unplottable) {
    return {line_kind::unplottable, {}};
  }
  return {line_kind::point, {two_theta.value, intensity.value}};
}

std::optional<reflection_mark> parse_reflection_row(std::string_view line) {
  line = trim_trailing_blanks(line);
  if (line.empty() || line.front() != '!') return std::nullopt;
  const std::string_view row = line.substr(1);
  const first_words<5> words = split_words<5>(row);
  // A count of 6 means that a label follows; its words are not split.
  if (words.count < 5) return std::nullopt;
  long number = 0;
  const std::string_view first = words.words[0];
  const auto [stop, error] = std::from_chars(first.data(), first.data() + first.size(), number);
  // "7.0" stops at the point and is refused, which keeps ordinary comments of numbers out.
  if (error != std::errc{} || stop != first.data() + first.size() || number < 1) {
    return std::nullopt;
  }
  const field two_theta = parse_field(words.words[1]);
  if (two_theta.kind != field_kind::finite) return std::nullopt;
  for (std::size_t at = 2; at < 5; ++at) {
    if (parse_field(words.words[at]).kind == field_kind::malformed) return std::nullopt;
  }
  const field intensity = parse_field(words.words[2]);
  // The label is the rest of the row after the fifth word; the words are views into `row`.
  const std::string_view fifth = words.words[4];
  // For the row "1 20.5 9 0 0  2 2 0" the fifth word is at 11 with size 1, so the label is cut
  // from 12 and its leading blanks dropped next.
  std::string_view label = row.substr(static_cast<std::size_t>(fifth.data() - row.data()) +
                                      fifth.size());
  while (!label.empty() && is_blank(label.front())) label.remove_prefix(1);
  return reflection_mark{number, two_theta.value,
                         intensity.kind == field_kind::finite ? intensity.value : 0.0,
                         std::string(label)};
}

}  // namespace curvista
