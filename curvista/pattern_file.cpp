#include "pattern_file.h"

#include <charconv>
#include <cmath>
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

// Splits at runs of blanks.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !is_blank(text[pos])) ++pos;
    if (pos > start) words.push_back(text.substr(start, pos - start));
  }
  return words;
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

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

parsed_line parse_line(std::string_view line) {
  line = trim_trailing_blanks(line);
  if (line.empty() || line.front() == '!') return {};
  const std::vector<std::string_view> words = split_words(line);
  if (words.size() != 2) return {line_kind::malformed, {}};
  const field two_theta = parse_field(words[0]);
  const field intensity = parse_field(words[1]);
  if (two_theta.kind == field_kind::malformed || intensity.kind == field_kind::malformed) {
    return {line_kind::malformed, {}};
  }
  if (two_theta.kind == field_kind::unplottable || intensity.kind == field_kind::unplottable) {
    return {line_kind::unplottable, {}};
  }
  return {line_kind::point, {two_theta.value, intensity.value}};
}

pattern parse_pattern(std::string_view text) {
  pattern result;
  for (const std::string_view line : split_lines(text)) {
    const parsed_line parsed = parse_line(line);
    switch (parsed.kind) {
      case line_kind::point:
        result.points.push_back(parsed.point);
        break;
      case line_kind::unplottable:
        ++result.unplottable_lines;
        break;
      case line_kind::malformed:
        ++result.malformed_lines;
        break;
      case line_kind::blank_or_comment:
        break;
    }
  }
  return result;
}

std::vector<std::string> parse_plot_list(std::string_view text) {
  std::vector<std::string> names;
  for (const std::string_view line : split_lines(text)) {
    const std::string_view name = trim_trailing_blanks(line);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

}  // namespace curvista
