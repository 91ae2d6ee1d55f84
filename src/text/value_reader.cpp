#include "text/value_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>

#include "base/run_stop.h"
#include "records/fixed_text.h"
#include "text/printable.h"

namespace tamrix {

namespace {

constexpr std::size_t none = std::string_view::npos;

enum class item_kind { real, integer, text };

enum class problem {
  bad_character,      // a character that cannot occur in the item's value
  glued_quote,        // a quoted text followed by something other than a separator
  quoted_for_number,  // a quoted text where a number is expected
  zero_repeat,        // "0*v"
  end_of_text,        // the text ran out before every item had a value
  unclosed_quote,     // a quoted text without its closing quote
  too_large,          // a number too large for its type
};

// What went wrong, with what the message needs to show.
struct fault {
  problem what;
  item_kind kind = item_kind::real;
  std::string_view token = {};  // the value as written
  char bad = '\0';              // the offending character, for bad_character and glued_quote
};

int status_of(problem what) {
  switch (what) {
    case problem::end_of_text:
    case problem::unclosed_quote:
    case problem::too_large:
      return exit_bad_value;
    default:
      return exit_bad_character;
  }
}

std::string_view expected_item(item_kind kind) {
  switch (kind) {
    case item_kind::integer:
      return "expected an integer";
    case item_kind::text:
      return "expected a text";
    default:
      return "expected a number";
  }
}

std::string quoted_token(std::string_view token) {
  std::string out = "\"";
  out += printable(token);
  out += '"';
  return out;
}

std::string bad_character_note(char bad) {
  std::string out = " (bad character '";
  out += printable(std::string_view(&bad, 1));
  out += "')";
  return out;
}

// Every message of the reader is worded here.
std::string message_of(const fault& f) {
  const std::string expected(expected_item(f.kind));
  switch (f.what) {
    case problem::bad_character:
      return expected + ", found " + quoted_token(f.token) + bad_character_note(f.bad);
    case problem::glued_quote:
      return "expected a separator after the quoted text, found " + quoted_token(f.token) +
             bad_character_note(f.bad);
    case problem::quoted_for_number:
      return expected + ", found a quoted text";
    case problem::zero_repeat:
      return "repeat count must be at least 1";
    case problem::end_of_text:
      return expected + ", found the end of the line";
    case problem::unclosed_quote:
      return "quoted text is not closed";
    case problem::too_large:
      return "number " + quoted_token(f.token) + " is too large";
  }
  return expected;
}

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

bool is_separator(char c) { return is_blank_or_tab(c) || c == ',' || c == '/'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

bool is_quote(char c) { return c == '\'' || c == '"'; }

bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

item_kind kind_of(const value_item& item) {
  if (std::holds_alternative<float*>(item)) return item_kind::real;
  if (std::holds_alternative<std::int32_t*>(item)) return item_kind::integer;
  return item_kind::text;
}

// Moves `i` past a run of digits and returns how many there were.
std::size_t skip_digits(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i - start;
}

// Where a token that ended too early is at fault: its last character.
std::size_t incomplete_at(std::string_view s, std::size_t i) { return i < s.size() ? i : i - 1; }

// Index of the first character of `s` (not empty) that breaks the real form
// "[sign] digits [. digits] [E|D [sign] digits]" with at least one mantissa digit; the last
// character when `s` stops before the form is complete; `none` when `s` is a real.
std::size_t real_fault(std::string_view s) {
  std::size_t i = 0;
  if (is_sign(s[i])) ++i;
  std::size_t mantissa_digits = skip_digits(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa_digits += skip_digits(s, i);
  }
  if (mantissa_digits == 0) return incomplete_at(s, i);
  if (i < s.size() && is_exponent_letter(s[i])) {
    ++i;
    if (i < s.size() && is_sign(s[i])) ++i;
    if (skip_digits(s, i) == 0) return incomplete_at(s, i);
  }
  return i < s.size() ? i : none;
}

// As real_fault, for the integer form "[sign] digits".
std::size_t integer_fault(std::string_view s) {
  std::size_t i = 0;
  if (is_sign(s[i])) ++i;
  if (skip_digits(s, i) == 0) return incomplete_at(s, i);
  return i < s.size() ? i : none;
}

// The decimal exponent of the leading significant digit of a well-formed real, plus one: above
// zero for a magnitude of at least 1. Saturates far beyond any float's range.
long decimal_magnitude(std::string_view s) {
  constexpr long saturation = 1'000'000'000L;
  std::size_t i = is_sign(s[0]) ? 1 : 0;
  long magnitude = 0;
  bool significant = false;
  bool after_point = false;
  for (; i < s.size() && !is_exponent_letter(s[i]); ++i) {
    if (s[i] == '.') {
      after_point = true;
    } else if (significant) {
      if (!after_point) ++magnitude;
    } else if (s[i] != '0') {
      significant = true;
      if (!after_point) ++magnitude;
    } else if (after_point) {
      --magnitude;
    }
  }
  if (i == s.size()) return magnitude;
  ++i;
  const bool negative_exponent = s[i] == '-';
  if (is_sign(s[i])) ++i;
  long exponent = 0;
  for (; i < s.size(); ++i) exponent = std::min(saturation, exponent * 10 + (s[i] - '0'));
  return magnitude + (negative_exponent ? -exponent : exponent);
}

struct real_result {
  float value = 0.0f;
  bool too_large = false;
};

// Converts a well-formed real, rounding once, directly from the decimal text to the nearest
// float. from_chars reports both overflow and underflow to zero as out of range and leaves the
// value alone, so the text's own magnitude tells the two apart.
real_result convert_real(std::string_view s) {
  if (s[0] == '+') s.remove_prefix(1);  // from_chars takes no plus sign
  std::string long_copy;
  std::array<char, 64> short_copy{};
  const std::size_t exponent_at = s.find_first_of("dD");
  if (exponent_at != none) {
    char* copy = short_copy.data();
    if (s.size() > short_copy.size()) {
      long_copy.assign(s);
      copy = long_copy.data();
    } else {
      std::copy(s.begin(), s.end(), copy);
    }
    copy[exponent_at] = 'e';
    s = std::string_view(copy, s.size());
  }
  real_result out;
  const std::errc error = std::from_chars(s.data(), s.data() + s.size(), out.value).ec;
  if (error != std::errc::result_out_of_range) return out;
  if (decimal_magnitude(s) > 0) {
    out.too_large = true;
    return out;
  }
  out.value = std::copysign(0.0f, s[0] == '-' ? -1.0f : 1.0f);
  return out;
}

// A quoted text as found in the list: `body` still holds doubled quotes.
struct quoted_text {
  char quote;
  std::string_view body;
};

// Blank-fills `target` from `used` on.
void blank_from(std::string& target, std::size_t used) {
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(used), target.end(), ' ');
}

// Writes `body` left-aligned into `target`, blank-filled to its length or cut. The string keeps
// its length, so no value ever allocates.
void fill_text(std::string& target, std::string_view body) {
  const std::size_t used = std::min(body.size(), target.size());
  std::copy_n(body.begin(), used, target.begin());
  blank_from(target, used);
}

// As fill_text, for a quoted text's body, in which a doubled quote stands for one.
void fill_quoted_text(std::string& target, const quoted_text& quoted) {
  const std::string_view body = quoted.body;
  std::size_t used = 0;
  for (std::size_t in = 0; in < body.size() && used < target.size(); ++in, ++used) {
    target[used] = body[in];
    if (body[in] == quoted.quote) ++in;  // skip the second of the doubled quote
  }
  blank_from(target, used);
}

class list_reader {
 public:
  list_reader(std::string_view text, const read_place& where, std::span<const value_item> items)
      : text_(text), where_(where), items_(items) {}

  std::size_t read() {
    std::size_t item = 0;
    while (item < items_.size()) {
      skip_blanks();
      if (pos_ == text_.size()) fail(end_column(), {problem::end_of_text, kind_of(items_[item])});
      // A slash ends the list; the items not yet read keep what they held.
      if (text_[pos_] == '/') return pos_;
      // A comma with no value before it is a null value: the item keeps what it held.
      if (text_[pos_] == ',') {
        ++pos_;
        ++item;
        continue;
      }
      item += read_group(item);
      skip_separator_after_value();
    }
    return pos_;
  }

 private:
  [[noreturn]] void fail(std::size_t position, const fault& f) const {
    const int column = where_.column_offset + static_cast<int>(position);
    stop_run(status_of(f.what), located_diagnostic(where_, column, message_of(f)));
  }

  void skip_blanks() {
    while (pos_ < text_.size() && is_blank_or_tab(text_[pos_])) ++pos_;
  }

  // Blanks and tabs, and at most one comma.
  void skip_separator_after_value() {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
  }

  bool at_value_end() const { return pos_ == text_.size() || is_separator(text_[pos_]); }

  // Just after the last character that is not a blank or a tab: where the text ran out.
  std::size_t end_column() const {
    const std::size_t last = text_.find_last_not_of(" \t");
    return last == none ? 0 : last + 1;
  }

  // Reads "v", "r*v" or "r*" from the current position into the items from `first` on and
  // returns how many items it accounted for.
  std::size_t read_group(std::size_t first) {
    const std::size_t count = read_repeat_count();
    const std::size_t filled = std::min(count, items_.size() - first);
    // "r*" with no value after it: r null values. (Without a repeat factor the current
    // character starts a value, so this only happens after a "*".)
    if (at_value_end()) return filled;
    if (is_quote(text_[pos_])) {
      read_quoted_group(first, filled);
    } else {
      read_plain_group(first, filled);
    }
    return filled;
  }

  // The r of "r*" (moving past the "*"), or 1 when the value has no repeat factor.
  std::size_t read_repeat_count() {
    std::size_t i = pos_;
    while (i < text_.size() && is_digit(text_[i])) ++i;
    if (i == pos_ || i == text_.size() || text_[i] != '*') return 1;
    std::size_t count = 0;
    for (std::size_t d = pos_; d < i; ++d) {
      count = std::min(items_.size() + 1, count * 10 + static_cast<std::size_t>(text_[d] - '0'));
    }
    if (count == 0) fail(pos_, {problem::zero_repeat});
    pos_ = i + 1;
    return count;
  }

  void read_plain_group(std::size_t first, std::size_t filled) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_separator(text_[pos_])) ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    for (std::size_t i = first; i < first + filled; ++i) store_plain(items_[i], token, start);
  }

  void read_quoted_group(std::size_t first, std::size_t filled) {
    const std::size_t opening = pos_;
    if (kind_of(items_[first]) != item_kind::text) {
      fail(opening, {problem::quoted_for_number, kind_of(items_[first])});
    }
    const quoted_text quoted = scan_quoted();
    for (std::size_t i = first; i < first + filled; ++i) {
      std::string* const* target = std::get_if<std::string*>(&items_[i]);
      if (target == nullptr) fail(opening, {problem::quoted_for_number, kind_of(items_[i])});
      fill_quoted_text(**target, quoted);
    }
  }

  // Moves past a quoted text and the closing quote, which must be followed by a separator.
  quoted_text scan_quoted() {
    const std::size_t opening = pos_;
    const char quote = text_[opening];
    std::size_t i = opening + 1;
    for (;;) {
      i = text_.find(quote, i);
      if (i == none) fail(opening, {problem::unclosed_quote});
      if (i + 1 < text_.size() && text_[i + 1] == quote) {
        i += 2;
        continue;
      }
      break;
    }
    pos_ = i + 1;
    if (!at_value_end()) fail_glued(opening);
    return {quote, text_.substr(opening + 1, i - opening - 1)};
  }

  [[noreturn]] void fail_glued(std::size_t opening) const {
    std::size_t end = pos_;
    while (end < text_.size() && !is_separator(text_[end])) ++end;
    const std::string_view token = text_.substr(opening, end - opening);
    fail(pos_, {problem::glued_quote, item_kind::text, token, text_[pos_]});
  }

  // Stores an unquoted value, written at `start` in the text, into one item.
  void store_plain(const value_item& item, std::string_view token, std::size_t start) const {
    if (float* const* real = std::get_if<float*>(&item)) {
      **real = real_value(token, start);
    } else if (std::int32_t* const* integer = std::get_if<std::int32_t*>(&item)) {
      **integer = integer_value(token, start);
    } else {
      fill_text(**std::get_if<std::string*>(&item), token);
    }
  }

  float real_value(std::string_view token, std::size_t start) const {
    const std::size_t bad = real_fault(token);
    if (bad != none)
      fail(start + bad, {problem::bad_character, item_kind::real, token, token[bad]});
    const real_result converted = convert_real(token);
    if (converted.too_large) fail(start, {problem::too_large, item_kind::real, token});
    return converted.value;
  }

  std::int32_t integer_value(std::string_view token, std::size_t start) const {
    const std::size_t bad = integer_fault(token);
    if (bad != none) {
      fail(start + bad, {problem::bad_character, item_kind::integer, token, token[bad]});
    }
    const std::string_view digits = token[0] == '+' ? token.substr(1) : token;
    std::int32_t value = 0;
    const std::errc error = std::from_chars(digits.data(), digits.data() + digits.size(), value).ec;
    if (error == std::errc::result_out_of_range) {
      fail(start, {problem::too_large, item_kind::integer, token});
    }
    return value;
  }

  std::string_view text_;
  const read_place& where_;
  std::span<const value_item> items_;
  std::size_t pos_ = 0;
};

// The caret line's lead: blanks up to `column`, with each tab of the line repeated so the
// caret lines up however the terminal expands tabs.
std::string caret_lead(std::string_view line_text, int column) {
  const std::size_t width = static_cast<std::size_t>(std::max(column, 0));
  std::string lead(width, ' ');
  for (std::size_t i = 0; i < std::min(width, line_text.size()); ++i) {
    if (line_text[i] == '\t') lead[i] = '\t';
  }
  return lead;
}

}  // namespace

std::size_t read_values(std::string_view text, const read_place& where,
                        std::span<const value_item> items) {
  return list_reader(text, where, items).read();
}

void refuse_long_line(const read_place& where) {
  stop_run(exit_bad_value, located_diagnostic(where, 0, "line is longer than 1 MiB"));
}

std::string located_diagnostic(const read_place& where, int column, std::string_view message) {
  std::string out = "tamrix: ";
  out += printable(where.source, false);
  out += ':';
  out += std::to_string(where.line);
  out += ':';
  out += std::to_string(column + 1);
  out += ": ";
  out += message;
  out += "\n    ";
  out += printable_line(trimmed(where.line_text));
  out += "\n    ";
  out += caret_lead(where.line_text, column);
  out += '^';
  return out;
}

}  // namespace tamrix
