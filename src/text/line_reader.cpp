#include "text/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "records/fixed_text.h"

namespace tamrix {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

bool line_reader::fill() {
  if (at_end_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.get(), buffer_size);
    if (n > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_number_ = errno;
    at_end_ = true;
    return false;
  }
}

// One pass over the bytes; each branch is one rule of the line format, commented where it is.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
read_result line_reader::read_line(std::string& line) {
  line.clear();
  cut_dropped_text_ = false;
  const std::size_t kept = form_ == line_form::cut ? text_length : max_line_length;
  std::size_t length = 0;  // characters of the line so far, kept or not
  bool any = false;        // a character or a line end was seen: this is a line
  bool mark_possible = skip_mark_ && line_number_ == 0;
  std::size_t mark_held = 0;  // bytes of the mark seen at the start and not yet kept
  for (;;) {
    if (begin_ == end_ && !fill()) break;
    // A line feed right after a carriage return ends nothing: the pair was one line end. On a
    // terminal this is only looked at once the next line has been typed, so reading never
    // waits for a character that may not come.
    if (skip_line_feed_) {
      skip_line_feed_ = false;
      if (buffer_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char c = buffer_[begin_++];
    if (mark_possible) {
      if (c == byte_order_mark[mark_held]) {
        if (++mark_held == byte_order_mark.size()) mark_possible = false;
        continue;
      }
      // Not the mark after all: the bytes held belong to the line.
      mark_possible = false;
      line.append(byte_order_mark.substr(0, mark_held));
      length += mark_held;
    }
    any = true;
    if (c == '\n' || c == '\r') {
      skip_line_feed_ = c == '\r';
      break;
    }
    if (++length > max_line_length) {
      ++line_number_;
      if (line.size() < text_length) line.resize(text_length, ' ');
      return read_result::too_long;
    }
    if (line.size() < kept) {
      line.push_back(c);
    } else if (c != ' ') {
      cut_dropped_text_ = true;
    }
  }
  if (mark_possible && mark_held > 0) {
    line.append(byte_order_mark.substr(0, mark_held));
    any = true;
  }
  if (error_number_ != 0) return read_result::error;
  if (!any) return read_result::end_of_input;
  ++line_number_;
  if (line.size() < text_length) line.resize(text_length, ' ');
  return read_result::line;
}

}  // namespace tamrix
