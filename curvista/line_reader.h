#pragma once
// Reading a file one line at a time through a fixed-size buffer, so that no file, however large
// or endless, is held whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace curvista {

// No line of a pattern file or a plot list comes near this; a longer one means the file is not
// one of them (/dev/zero, a binary file), and it is refused rather than held.
inline constexpr std::size_t max_line_length = 1024 * 1024;

enum class line_status {
  line,      // `text` holds the next line, without its LF
  end,       // the file has no more lines
  too_long,  // no line end within max_line_length bytes
  failed,    // reading failed; `error` says why
};

class line_reader {
 public:
  // Reads from `fd`, which stays the caller's to close.
  explicit line_reader(int fd) : fd_(fd) {}

  // The next line; the returned view lives until the next call.
  line_status next(std::string_view& text);

  // The number of the line last returned, from 1.
  std::size_t line_number() const { return line_number_; }
  const std::string& error() const { return error_; }

 private:
  bool fill();  // reads more bytes; false at the end of the file or on a failure

  int fd_;
  std::string buffer_;
  std::size_t start_ = 0;  // where the next line begins in buffer_
  std::size_t line_number_ = 0;
  bool at_end_ = false;
  std::string error_;
};

}  // namespace curvista
