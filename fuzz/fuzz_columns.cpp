// Fuzzes nombre_de_colonnes, u_case and l_case against what their header promises.
//
// Input layout: bytes 0 and 1 choose a variant, the rest is the text. When byte 0 % 64 is 63 the
// text is also put after so many blanks that only its first byte 1 * 16 characters fall within
// the 256000 characters that are looked at.
//
// Checked for the column count: 0 exactly for an all-blank text, otherwise at least 1 and never
// more than the number of blank-separated words + 1; exactly the number of words when the text
// holds no double quote; 1 + the words standing clear of the closing quote when it holds two;
// blanks around the text change nothing; only the first 256000 characters count. For the case
// copies: the same length, letters a..z and A..Z mapped, every other byte unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/columns.h"
#include "text/letter_case.h"

namespace {

constexpr std::size_t looked_at = 256000;

[[noreturn]] void finding(const char* what, std::string_view text, long got, long expected) {
  std::fprintf(stderr, "fuzz_columns: %s: got %ld, expected %ld\n  text [%.*s]\n", what, got,
               expected, static_cast<int>(std::min<std::size_t>(text.size(), 400)), text.data());
  std::abort();
}

// Maximal runs of characters other than the blank.
long words(std::string_view s) {
  long n = 0;
  bool in_word = false;
  for (char c : s) {
    if (c != ' ' && !in_word) ++n;
    in_word = c != ' ';
  }
  return n;
}

void check_case_copies(std::string_view text) {
  const std::string upper = tamrix::u_case(text);
  const std::string lower = tamrix::l_case(text);
  if (upper.size() != text.size() || lower.size() != text.size()) {
    finding("a case copy changed the length", text, static_cast<long>(upper.size()),
            static_cast<long>(text.size()));
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool small = c >= 'a' && c <= 'z';
    const bool capital = c >= 'A' && c <= 'Z';
    const char want_upper = small ? static_cast<char>(c - 32) : c;
    const char want_lower = capital ? static_cast<char>(c + 32) : c;
    if (upper[i] != want_upper) finding("u_case", text, upper[i], want_upper);
    if (lower[i] != want_lower) finding("l_case", text, lower[i], want_lower);
  }
}

void check_columns(std::string_view text) {
  const long n = tamrix::nombre_de_colonnes(text);
  const std::string_view seen = text.substr(0, looked_at);
  const bool all_blank = seen.find_first_not_of(' ') == std::string_view::npos;
  const long w = words(seen);
  if (all_blank && n != 0) finding("an all-blank text has columns", text, n, 0);
  if (!all_blank && n < 1) finding("a text with a word has no column", text, n, 1);
  if (n > w + 1) finding("more columns than words + 1", text, n, w + 1);

  const std::size_t opening = seen.find('"');
  if (opening == std::string_view::npos) {
    if (n != w) finding("without quotes, the columns are the words", text, n, w);
  } else if (const std::size_t closing = seen.find('"', opening + 1);
             closing != std::string_view::npos) {
    // Everything up to the closing quote is one column; a word glued to the closing quote
    // belongs to it.
    const std::string_view after = seen.substr(closing + 1);
    const long glued = !after.empty() && after.front() != ' ' ? 1 : 0;
    const long expected = 1 + words(after) - glued;
    if (n != expected) finding("columns of a quoted text", text, n, expected);
  }

  if (text.size() + 2 <= looked_at) {
    const std::string wrapped = " " + std::string(text) + " ";
    const long again = tamrix::nombre_de_colonnes(wrapped);
    if (again != n) finding("blanks around the text changed the count", text, again, n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  check_case_copies(text);
  check_columns(text);
  if (data[0] % 64 == 63) {
    // The text straddles the limit: only its first `kept` characters are looked at, and the
    // blanks in front of it count for nothing.
    const std::size_t kept = std::min<std::size_t>(text.size(), data[1] * 16u);
    const std::string long_text = std::string(looked_at - kept, ' ') + std::string(text);
    const long n = tamrix::nombre_de_colonnes(long_text);
    const long expected = tamrix::nombre_de_colonnes(text.substr(0, kept));
    if (n != expected) finding("characters past the limit were counted", long_text, n, expected);
  }
  return 0;
}
