#include "text/columns.h"

#include <algorithm>
#include <cstddef>

namespace tamrix {

namespace {

constexpr std::size_t work_length = 256000;

// Words that start at or after `start` in `work`: a non-blank character right after a blank.
std::int32_t words_starting_from(std::string_view work, std::size_t start) {
  std::int32_t count = 0;
  for (std::size_t j = std::max<std::size_t>(start, 1); j < work.size(); ++j) {
    if (work[j] != ' ' && work[j - 1] == ' ') ++count;
  }
  return count;
}

}  // namespace

std::int32_t nombre_de_colonnes(std::string_view text) {
  text = text.substr(0, work_length);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  std::string_view work = text.substr(first);
  work = work.substr(0, work.find_last_not_of(' ') + 1);

  // Everything up to the closing quote belongs to the first column. With no closing quote the
  // words after the opening one are counted from the start of what follows it.
  std::size_t start = 0;
  if (const std::size_t q = work.find('"'); q != std::string_view::npos) {
    work.remove_prefix(q + 1);
    const std::size_t r = work.find('"');
    start = r == std::string_view::npos ? 0 : r + 1;
  }
  return 1 + words_starting_from(work, start);
}

}  // namespace tamrix
