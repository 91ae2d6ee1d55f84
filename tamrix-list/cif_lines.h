#pragma once
// The lines of a CIF text by their first word, indexed once, so that finding the line of each
// of thousands of atom sites costs no pass over the whole text each.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tamrix_list {

class cif_line_index {
 public:
  explicit cif_line_index(std::string_view text);

  // The first line from line `from` on (1-based) whose first word, quotes removed, is `word`:
  // the row of a loop that names a site. `from` when there is none.
  [[nodiscard]] int line_starting_with(int from, std::string_view word) const;

 private:
  struct hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  // Each first word's line numbers, increasing.
  std::unordered_map<std::string, std::vector<int>, hash, std::equal_to<>> lines_;
};

}  // namespace tamrix_list
