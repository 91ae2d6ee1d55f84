/*
 * Hands out lines as views into one buffer, which next() searches for a line feed and fill() tops
 * up when none is found. Consumed bytes are dropped only in fill(), so start_ separates them from
 * pending text between calls.
 */
#include "curvista/line_reader.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace curvista {
namespace {

constexpr std::size_t read_size = 64 * 1024;

}  // namespace

bool line_reader::fill() {
  if (at_end_) return false;
  buffer_.erase(0, start_);
  start_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + read_size);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data() + kept, read_size);
    if (got < 0 && errno == EINTR) continue;
    buffer_.resize(kept + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) error_ = std::strerror(errno);
    if (got <= 0) at_end_ = true;
    return got > 0;
  }
}

line_status line_reader::next(std::string_view& text) {
  std::size_t searched = start_;
  for (;;) {
    const std::size_t end = buffer_.find('\n', searched);
    if (end != std::string::npos && end - start_ <= max_line_length) {
      text = std::string_view(buffer_).substr(start_, end - start_);
      start_ = end + 1;
      ++line_number_;
      return line_status::line;
    }
    // Also reached when a line feed was found, but too far away.
    if (buffer_.size() - start_ > max_line_length) {
      line_number_ += 1;
      return line_status::too_long;
    }
    searched = buffer_.size();
    const std::size_t before = start_;
    if (!fill()) break;
    // With start_ 100 and 300 bytes searched, the search resumes at 200.
    searched -= before;  // fill() moved the pending bytes to the front
  }
  // After a failed read, the pending partial line is not returned.
  if (!error_.empty()) return line_status::failed;
  if (start_ == buffer_.size()) return line_status::end;
  text = std::string_view(buffer_).substr(start_);  // the last line, without its line end
  start_ = buffer_.size();
  ++line_number_;
  return line_status::line;
}

}  // namespace curvista
