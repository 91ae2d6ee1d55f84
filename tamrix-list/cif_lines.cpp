/*
 * Walks the text once, recording under each line's first word the numbers of the lines that start
 * with it, and later answers a lookup by hash and binary search. Blank lines count but are not
 * recorded.
 */
#include "cif_lines.h"

#include <algorithm>

namespace tamrix_list {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// The first word of a line, without the quotes around it.
std::string_view first_word(std::string_view line) {
  std::size_t begin = 0;
  while (begin < line.size() && is_blank(line[begin])) ++begin;
  std::size_t end = begin;
  while (end < line.size() && !is_blank(line[end])) ++end;
  std::string_view word = line.substr(begin, end - begin);
  // The size test leaves a lone quote as it is and keeps size() - 2 from wrapping.
  if (word.size() >= 2 && (word.front() == '\'' || word.front() == '"'))
    word = word.substr(1, word.size() - 2);
  return word;
}

}  // namespace

cif_line_index::cif_line_index(std::string_view text) {
  int number = 1;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view word = first_word(text.substr(0, end));
    if (!word.empty()) {
      auto found = lines_.find(word);
      if (found == lines_.end()) found = lines_.emplace(std::string(word), std::vector<int>{}).first;
      found->second.push_back(number);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++number;
  }
}

int cif_line_index::line_starting_with(int from, std::string_view word) const {
  const auto found = lines_.find(word);
  if (found == lines_.end()) return from;
  const std::vector<int>& numbers = found->second;
  const auto line = std::lower_bound(numbers.begin(), numbers.end(), from);
  return line == numbers.end() ? from : *line;
}

}  // namespace tamrix_list
