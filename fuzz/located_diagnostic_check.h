#pragma once
// The check of a located diagnostic, shared by the fuzzers that reach one:
//
//   "tamrix: SOURCE:LINE:COLUMN: MESSAGE\n    LINE TEXT\n    CARET LEAD^"
//
// three lines; the line text as the reader held it, trailing blanks dropped, each control
// character but the tab and each byte from 128 up shown as "?" (same length, so the caret stays
// under its column); a caret lead of blanks, with a tab under each tab of the line; and no byte
// that a terminal would take for a control sequence anywhere.

#include <algorithm>
#include <string>
#include <string_view>

namespace tamrix::fuzzing {

struct diagnostic_check {
  const char* fault = nullptr;  // what is wrong, or nullptr
  long column = 0;              // the 1-based column the diagnostic names
};

inline bool is_unsafe_byte(char c) {
  const auto code = static_cast<unsigned char>(c);
  return (code < 32 && c != '\n' && c != '\t') || code >= 127;
}

// `head` is "tamrix: SOURCE:LINE:"; `line_text` the line as the reader held it.
inline diagnostic_check check_located_diagnostic(std::string_view d, std::string_view head,
                                                 std::string_view line_text) {
  diagnostic_check result;
  const auto fault = [&](const char* what) {
    result.fault = what;
    return result;
  };
  if (std::any_of(d.begin(), d.end(), is_unsafe_byte)) {
    return fault("a control or high byte in the diagnostic");
  }
  if (std::count(d.begin(), d.end(), '\n') != 2) return fault("the diagnostic is not three lines");
  if (!d.starts_with(head)) return fault("the diagnostic does not name its place");
  std::size_t i = head.size();
  while (i < d.size() && d[i] >= '0' && d[i] <= '9') {
    result.column = std::min(result.column * 10 + (d[i++] - '0'), 1L << 30);
  }
  if (i == head.size() || result.column < 1 || d.compare(i, 2, ": ") != 0) {
    return fault("no column in the diagnostic");
  }
  const std::size_t first_end = d.find('\n');
  if (first_end <= i + 2) return fault("no message");
  std::string shown(line_text.substr(0, line_text.find_last_not_of(' ') + 1));
  for (char& c : shown) {
    if (c == '\n' || is_unsafe_byte(c)) c = '?';
  }
  const std::string rest = "\n    " + shown + "\n    ";
  if (d.compare(first_end, rest.size(), rest) != 0) return fault("the line text is not shown");
  const std::string_view lead = d.substr(first_end + rest.size());
  if (lead.empty() || lead.back() != '^') return fault("no caret");
  if (static_cast<long>(lead.size()) != result.column) {
    return fault("the caret is not under the column");
  }
  for (std::size_t k = 0; k + 1 < lead.size(); ++k) {
    const bool tab_above = k < line_text.size() && line_text[k] == '\t';
    if (lead[k] != (tab_above ? '\t' : ' ')) return fault("the caret lead is not blanks and tabs");
  }
  return result;
}

}  // namespace tamrix::fuzzing
