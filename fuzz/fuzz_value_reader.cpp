// Fuzzes read_values against a small model of the value list written from the reader's
// documented rules.
//
// Input layout:
//   byte 0           number of items, modulo 9 (0 to 8)
//   byte 1           column offset of the text in its line, modulo 32
//   one byte/item    b % 4: 0 real, 1 integer, 2 or 3 text; a text's length is b / 4 % 40
//   the rest         the text to read
//
// A run_stop is the reader's normal way of refusing a text: its status must be 4 or 8 and its
// diagnostic must be the located one. Anything else the sanitizers or libFuzzer see (a crash, an
// uncaught exception, a leak, undefined behaviour) is a finding, and so is every difference from
// the model: the status, the column of the diagnostic, or any value left in the items.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "located_diagnostic_check.h"
#include "text/value_reader.h"

namespace {

enum class kind { real, integer, text };

// One item as the model and the reader both see it.
struct item {
  kind k = kind::real;
  float real = 0.0f;
  std::int32_t integer = 0;
  std::string text;
};

constexpr float real_before = -7.25f;
constexpr std::int32_t integer_before = 424242;

[[noreturn]] void finding(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz_value_reader: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// ---- The model ------------------------------------------------------------------------------

struct model_outcome {
  int status = 0;   // 0 when every item got its value or the list ended at a slash
  int column = -1;  // 0-based in the text, for a status other than 0
};

bool blank_or_tab(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return blank_or_tab(c) || c == ',' || c == '/'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool sign(char c) { return c == '+' || c == '-'; }

// Index of the first character that cannot continue a real of the form
// [sign] digits [. digits] [E|D [sign] digits] (at least one digit before the exponent), the
// last one when the token stops too early, or nothing when the whole token is a real.
std::optional<std::size_t> real_form_fault(std::string_view t) {
  std::size_t i = 0;
  std::size_t mantissa = 0;
  if (i < t.size() && sign(t[i])) ++i;
  for (; i < t.size() && digit(t[i]); ++i) ++mantissa;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && digit(t[i]); ++i) ++mantissa;
  }
  if (mantissa == 0) return i < t.size() ? i : t.size() - 1;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    ++i;
    if (i < t.size() && sign(t[i])) ++i;
    std::size_t exponent_digits = 0;
    for (; i < t.size() && digit(t[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return i < t.size() ? i : t.size() - 1;
  }
  if (i < t.size()) return i;
  return std::nullopt;
}

std::optional<std::size_t> integer_form_fault(std::string_view t) {
  std::size_t i = 0;
  if (sign(t[0])) ++i;
  const std::size_t first_digit = i;
  while (i < t.size() && digit(t[i])) ++i;
  if (i == first_digit) return i < t.size() ? i : t.size() - 1;
  if (i < t.size()) return i;
  return std::nullopt;
}

// The value of a token, or the status and the offset in the token of the problem.
struct stored {
  int status = 0;
  std::size_t offset = 0;
};

stored model_store(item& target, std::string_view token) {
  if (target.k == kind::text) {
    for (std::size_t i = 0; i < target.text.size(); ++i) {
      target.text[i] = i < token.size() ? token[i] : ' ';
    }
    return {};
  }
  if (target.k == kind::real) {
    if (const auto bad = real_form_fault(token)) return {tamrix::exit_bad_character, *bad};
    // strtof rounds correctly; an exponent letter D is an E.
    std::string copy(token);
    for (char& c : copy) {
      if (c == 'd' || c == 'D') c = 'e';
    }
    const float value = std::strtof(copy.c_str(), nullptr);
    if (std::isinf(value)) return {tamrix::exit_bad_value, 0};
    target.real = value;
    return {};
  }
  if (const auto bad = integer_form_fault(token)) return {tamrix::exit_bad_character, *bad};
  // Digits accumulated with saturation far above the 32-bit range.
  const bool negative = token[0] == '-';
  long long magnitude = 0;
  for (char c : token) {
    if (digit(c)) magnitude = std::min(magnitude * 10 + (c - '0'), 1LL << 40);
  }
  const long long value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return {tamrix::exit_bad_value, 0};
  }
  target.integer = static_cast<std::int32_t>(value);
  return {};
}

model_outcome model_read(std::string_view t, std::vector<item>& items) {
  const auto fail = [](int status, std::size_t column) {
    return model_outcome{status, static_cast<int>(column)};
  };
  const int bad_character = tamrix::exit_bad_character;
  std::size_t p = 0;
  std::size_t next = 0;  // the next item to give a value
  while (next < items.size()) {
    while (p < t.size() && blank_or_tab(t[p])) ++p;
    if (p == t.size()) {
      std::size_t end = t.size();
      while (end > 0 && blank_or_tab(t[end - 1])) --end;
      return fail(tamrix::exit_bad_value, end);
    }
    if (t[p] == '/') return {};
    if (t[p] == ',') {  // a null value
      ++p;
      ++next;
      continue;
    }
    // "r*": a run of digits right before a star.
    std::size_t copies = 1;
    std::size_t star = p;
    while (star < t.size() && digit(t[star])) ++star;
    if (star > p && star < t.size() && t[star] == '*') {
      unsigned long long r = 0;
      for (std::size_t i = p; i < star; ++i) r = std::min(r * 10 + unsigned(t[i] - '0'), 1000ULL);
      if (r == 0) return fail(bad_character, p);
      copies = static_cast<std::size_t>(r);
      p = star + 1;
    }
    const std::size_t last = std::min(items.size(), next + copies);
    if (p == t.size() || ends_value(t[p])) {
      // r null values
    } else if (t[p] == '\'' || t[p] == '"') {
      const std::size_t opening = p;
      const char quote = t[p];
      if (items[next].k != kind::text) return fail(bad_character, opening);
      std::string body;
      std::size_t i = opening + 1;
      for (;;) {
        if (i >= t.size()) return fail(tamrix::exit_bad_value, opening);
        if (t[i] == quote) {
          if (i + 1 < t.size() && t[i + 1] == quote) {
            body += quote;
            i += 2;
            continue;
          }
          break;
        }
        body += t[i++];
      }
      p = i + 1;
      if (p < t.size() && !ends_value(t[p])) return fail(bad_character, p);
      for (std::size_t k = next; k < last; ++k) {
        if (items[k].k != kind::text) return fail(bad_character, opening);
        model_store(items[k], body);
      }
    } else {
      const std::size_t start = p;
      while (p < t.size() && !ends_value(t[p])) ++p;
      const std::string_view token = t.substr(start, p - start);
      for (std::size_t k = next; k < last; ++k) {
        const stored s = model_store(items[k], token);
        if (s.status != 0) return fail(s.status, start + s.offset);
      }
    }
    next = last;
    while (p < t.size() && blank_or_tab(t[p])) ++p;
    if (p < t.size() && t[p] == ',') ++p;
  }
  return {};
}

// ---- The checks ---------------------------------------------------------------------------------

std::string describe(const std::vector<item>& items) {
  std::string out;
  for (const item& it : items) {
    char buffer[64];
    switch (it.k) {
      case kind::real:
        std::snprintf(buffer, sizeof buffer, "real %a\n", static_cast<double>(it.real));
        out += buffer;
        break;
      case kind::integer:
        std::snprintf(buffer, sizeof buffer, "integer %d\n", it.integer);
        out += buffer;
        break;
      case kind::text:
        out += "text [" + it.text + "]\n";
        break;
    }
  }
  return out;
}

bool same_items(const std::vector<item>& a, const std::vector<item>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(a[i].real) != std::bit_cast<std::uint32_t>(b[i].real) ||
        a[i].integer != b[i].integer || a[i].text != b[i].text) {
      return false;
    }
  }
  return true;
}

// The located diagnostic, with its column where the model puts the problem.
void check_diagnostic(const std::string& d, const tamrix::read_place& where, int model_column) {
  const tamrix::fuzzing::diagnostic_check check =
      tamrix::fuzzing::check_located_diagnostic(d, "tamrix: fuzz.txt:7:", where.line_text);
  if (check.fault != nullptr) finding(check.fault, d);
  const long expected = where.column_offset + model_column + 1;
  if (check.column != expected) {
    finding("the diagnostic's column differs from the model's",
            d + "\nmodel column: " + std::to_string(expected));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t count = data[0] % 9u;
  if (size < 2 + count) return 0;
  const int column_offset = data[1] % 32;

  std::vector<item> model(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = data[2 + i];
    item& it = model[i];
    it.k = b % 4 == 0 ? kind::real : b % 4 == 1 ? kind::integer : kind::text;
    it.real = real_before;
    it.integer = integer_before;
    if (it.k == kind::text) it.text.assign(b / 4u % 40u, '#');
  }
  std::vector<item> actual = model;
  const std::string text(reinterpret_cast<const char*>(data + 2 + count), size - 2 - count);

  std::vector<tamrix::value_item> targets;
  for (item& it : actual) {
    switch (it.k) {
      case kind::real:
        targets.emplace_back(&it.real);
        break;
      case kind::integer:
        targets.emplace_back(&it.integer);
        break;
      case kind::text:
        targets.emplace_back(&it.text);
        break;
    }
  }

  const tamrix::read_place where{"fuzz.txt", 7, text, column_offset};
  std::optional<tamrix::run_stop> stop;
  try {
    tamrix::read_values(text, where, targets);
  } catch (const tamrix::run_stop& s) {
    stop = s;
  }
  const model_outcome expected = model_read(text, model);

  const int status = stop ? stop->status : 0;
  if (stop && status != tamrix::exit_bad_character && status != tamrix::exit_bad_value) {
    finding("a run_stop with a status other than 4 and 8", stop->diagnostic);
  }
  if (status != expected.status) {
    finding("the status differs from the model's",
            "reader " + std::to_string(status) + ", model " + std::to_string(expected.status) +
                (stop ? "\n" + stop->diagnostic : std::string()));
  }
  if (stop) check_diagnostic(stop->diagnostic, where, expected.column);
  for (std::size_t i = 0; i < count; ++i) {
    if (actual[i].text.size() != model[i].text.size()) finding("a text item changed its length");
  }
  if (!same_items(actual, model)) {
    finding("the items differ from the model's",
            "reader:\n" + describe(actual) + "model:\n" + describe(model));
  }
  return 0;
}
