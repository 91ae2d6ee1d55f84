#pragma once
// Warnings on standard error for what the reading rules drop without a word: a run goes on as
// before, and the warnings say what it did not use. Each is one line,
// "tamrix: FILE:LINE: warning: TEXT" (without ":LINE" when no line is to blame). A run shows
// at most `cap` of them; one line then counts the rest, so a file of a thousand slips cannot
// bury the console.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamrix {

// The warning for a line of an input file cut at 256 characters with more than blanks beyond.
inline constexpr std::string_view cut_line_warning =
    "the line is longer than 256 characters: the text beyond the 256th is not read";

class warnings {
 public:
  static constexpr std::size_t default_cap = 20;

  explicit warnings(std::size_t cap = default_cap) : cap_(cap) {}
  warnings(const warnings&) = delete;
  warnings& operator=(const warnings&) = delete;

  // `file` is the name as the user gave it; `line` is 1-based, 0 for the file as a whole.
  void add(std::string_view file, std::int64_t line, std::string_view text);

  // The warning lines held and not yet written (without the count line).
  [[nodiscard]] const std::string& held() const { return pending_; }

  // True when nothing waits to be written.
  [[nodiscard]] bool empty() const { return pending_.empty() && not_shown_ == 0; }

  // Writes the warnings held, then the count of those beyond the cap, and forgets them. A
  // standard error that cannot be written to loses them; the run goes on.
  void flush(int fd);

 private:
  std::size_t cap_;
  std::size_t shown_ = 0;      // warnings of the run taken to be written, at most cap_
  std::size_t not_shown_ = 0;  // warnings beyond the cap since the last flush
  std::string pending_;
};

}  // namespace tamrix
