#include "text/line_reader.h"

#include <unistd.h>

#include <cerrno>

#include "records/fixed_text.h"

namespace tamrix {

bool line_reader::fill() {
  if (at_end_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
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

read_result line_reader::read_line(std::string& line) {
  line.clear();
  const std::size_t kept = form_ == line_form::cut ? text_length : max_line_length;
  std::size_t length = 0;  // characters of the line so far, kept or not
  bool any = false;        // a character or a line end was seen: this is a line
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
    if (line.size() < kept) line.push_back(c);
  }
  if (error_number_ != 0) return read_result::error;
  if (!any) return read_result::end_of_input;
  ++line_number_;
  if (line.size() < text_length) line.resize(text_length, ' ');
  return read_result::line;
}

}  // namespace tamrix
