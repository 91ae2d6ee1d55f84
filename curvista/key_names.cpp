/*
 * Counts how often each base name occurs among the paths, then picks the base name or the whole
 * path for each and cuts it in the middle if it is too long. Lengths and cut positions both count
 * UTF-8 lead bytes, so a cut never splits a character.
 */
#include "curvista/key_names.h"

#include <cassert>
#include <map>

#include "curvista/page_layout.h"

namespace curvista {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The byte at which the `count`-th character of `text` begins (text.size() past its end).
std::size_t byte_of_character(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (is_continuation(text[at])) continue;
    if (seen == count) return at;
    ++seen;
  }
  return at;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A path ending in '/' stays whole, since its base name would be empty.
  if (slash == std::string::npos || slash + 1 == path.size()) return path;
  return path.substr(slash + 1);
}

}  // namespace

std::string shortened_in_middle(const std::string& text, std::size_t max_length) {
  assert(max_length >= 3);
  const std::size_t length = shown_length(text);
  if (length <= max_length) return text;
  // With max_length 10, tail is 4 and head 5, which with the one-character "…" make 10.
  const std::size_t tail = (max_length - 1) / 2;
  const std::size_t head = max_length - 1 - tail;
  return text.substr(0, byte_of_character(text, head)) + "…" +
         text.substr(byte_of_character(text, length - tail));
}

std::vector<std::string> key_names(const std::vector<std::string>& paths, std::size_t max_length) {
  std::map<std::string, std::size_t> uses;
  for (const std::string& path : paths) ++uses[base_name(path)];
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    const std::string base = base_name(path);
    names.push_back(shortened_in_middle(uses[base] > 1 ? path : base, max_length));
  }
  return names;
}

}  // namespace curvista
