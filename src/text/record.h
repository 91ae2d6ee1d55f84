#pragma once
// Building records. A format line holds exactly the fields it is given: texts, B(n) blanks,
// I(w) integers and F(w.d) reals. A list line is the free layout of the console: a leading
// blank, then its items; a number after a text is written as one blank, I(11), one blank.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tamrix {

class format_line {
 public:
  format_line& text(std::string_view s) {
    line_ += s;
    return *this;
  }
  format_line& blanks(int n);
  format_line& integer(std::int32_t v, int w);
  format_line& fixed(float x, int w, int d);

  const std::string& str() const { return line_; }
  operator std::string_view() const { return line_; }

 private:
  std::string line_;
};

// The list line of the given texts, written one after the other with nothing between them.
[[nodiscard]] std::string list_line(std::initializer_list<std::string_view> texts);

// The list line of a text followed by an integer.
[[nodiscard]] std::string list_line(std::string_view text, std::int32_t value);

}  // namespace tamrix
