/*
 * Recognises the keyword lines of an extended reflection list and extracts reflection labels,
 * without keeping state between calls. The list reader first asks extended_line_of for the keyword
 * and the offset after "=", then passes the text from there to is_all_value or
 * wavelength_values_of. A form that does not match comes back as false or nullopt, and the caller
 * decides whether that stops the run.
 */
#include "input/extended_lines.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "records/fixed_text.h"
#include "records/run_settings.h"

namespace tamrix {

namespace {

constexpr std::array<std::pair<std::string_view, extended_keyword>, 3> extended_keywords = {{
    {"REFLECTIONS", extended_keyword::reflections},
    {"WAVELENGTH", extended_keyword::wavelength},
    {"COMPONENTS", extended_keyword::components},
}};

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

// Nothing but blanks from `at` on, or blanks and then a "!" comment.
bool ends_here(std::string_view text, std::size_t at) {
  at = skip_blanks(text, at);
  return at == text.size() || text[at] == '!';
}

bool is_control(char c) {
  // Where char is signed, bytes of 128 and above would be negative and count as control characters
  // without this cast, spoiling UTF-8 labels.
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

}  // namespace

std::optional<extended_line> extended_line_of(std::string_view upper) {
  for (const auto& [word, keyword] : extended_keywords) {
    if (!upper.starts_with(word)) continue;
    const std::size_t equals = skip_blanks(upper, word.size());
    if (equals == upper.size() || upper[equals] != '=') return std::nullopt;
    // For "WAVELENGTH = 1.5" the "=" is at 11, so the value starts at 12.
    return extended_line{keyword, equals + 1};
  }
  return std::nullopt;
}

bool is_all_value(std::string_view value) {
  const std::size_t start = skip_blanks(value, 0);
  if (!value.substr(start).starts_with("ALL")) return false;
  const std::size_t after = start + 3;
  if (after < value.size() && value[after] != ' ' && value[after] != '!') return false;
  return ends_here(value, after);
}

std::optional<wavelength_values> wavelength_values_of(std::string_view value) {
  wavelength_values out;
  std::size_t at = skip_blanks(value, 0);
  while (!ends_here(value, at)) {
    // Refuses a fourth number before it could be written past the array.
    if (out.count == out.values.size()) return std::nullopt;
    const char* const first = value.data() + at;
    const char* const last = value.data() + value.size();
    double number = 0.0;
    const auto [stop, error] = std::from_chars(first, last, number, std::chars_format::general);
    // from_chars also accepts "INF" and "NAN", hence the finite test.
    if (error != std::errc{} || !std::isfinite(number)) return std::nullopt;
    at += static_cast<std::size_t>(stop - first);
    // A number ends at a blank, a comment or the end of the text: "1.54A" is no number.
    if (at < value.size() && value[at] != ' ' && value[at] != '!') return std::nullopt;
    // The count before storing is the index of this number, so 2 means the ratio, which alone may
    // be zero.
    const bool is_ratio = out.count == 2;
    if (is_ratio ? number < 0.0 : number <= 0.0) return std::nullopt;
    out.values[out.count++] = number;
    at = skip_blanks(value, at);
  }
  if (out.count != 1 && out.count != 3) return std::nullopt;
  return out;
}

// Without a "!", find gives npos and substr keeps the whole text.
std::string_view before_comment(std::string_view text) { return text.substr(0, text.find('!')); }

reflection_label label_of(std::string_view rest) {
  reflection_label label;
  const std::size_t mark = skip_blanks(rest, 0);
  if (mark == rest.size() || rest[mark] != '!') return label;
  std::string_view text = rest.substr(mark + 1);
  text = trimmed(text.substr(skip_blanks(text, 0)));
  if (text.size() > max_label_length) {
    // If the first byte dropped continues a sequence, the cut moves back to that sequence's lead
    // byte, so the whole character goes.
    std::size_t cut = max_label_length;
    while (cut > 0 && is_utf8_continuation(text[cut])) --cut;
    text = trimmed(text.substr(0, cut));
    label.cut = true;
  }
  label.text.assign(text);
  for (char& c : label.text) {
    if (is_control(c)) c = '?';
  }
  return label;
}

}  // namespace tamrix
