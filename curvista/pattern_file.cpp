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

// The first two words of `text` (words are separated by runs of blanks) and whether a third
// follows; no allocation, as it runs once per line of files of millions of lines.
struct first_words {
  std::string_view words[2];
  std::size_t count = 0;  // up to 3: a third word is counted, not kept
};

first_words split_words(std::string_view text) {
  first_words found;
  std::size_t pos = 0;
  while (pos < text.size() && found.count < 3) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !is_blank(text[pos])) ++pos;
    if (pos == start) break;
    if (found.count < 2) found.words[found.count] = text.substr(start, pos - start);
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
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

field parse_field(std::string_view word) {
  if (is_all_asterisks(word)) return {field_kind::unplottable, 0.0};
  const std::optional<double> value = parse_number(word);
  if (!value) return {field_kind::malformed, 0.0};
  if (!std::isfinite(*value)) return {field_kind::unplottable, 0.0};
  return {field_kind::finite, *value};
}

}  // namespace

parsed_line parse_line(std::string_view line) {
  line = trim_trailing_blanks(line);
  if (line.empty() || line.front() == '!') return {};
  const first_words words = split_words(line);
  if (words.count != 2) return {line_kind::malformed, {}};
  const field two_theta = parse_field(words.words[0]);
  const field intensity = parse_field(words.words[1]);
  if (two_theta.kind == field_kind::malformed || intensity.kind == field_kind::malformed) {
    return {line_kind::malformed, {}};
  }
  if (two_theta.kind == field_kind::unplottable || intensity.kind == field_kind::unplottable) {
    return {line_kind::unplottable, {}};
  }
  return {line_kind::point, {two_theta.value, intensity.value}};
}

}  // namespace curvista
