#pragma once
// Reads text lines from a file descriptor. A line ends at a carriage return, a line feed, or a
// carriage return followed by a line feed; neither character belongs to the line. A line is
// delivered in a 256-character buffer: characters beyond it are dropped, a shorter line is
// filled up with blanks. A last line without a line end is still a line.

#include <array>
#include <cstddef>
#include <string>

namespace tamrix {

enum class read_result { line, end_of_input, error };

class line_reader {
 public:
  explicit line_reader(int fd) : fd_(fd) {}

  // Fills `line` (resized to 256) with the next line. On read_result::error, error_number()
  // holds the system's reason.
  read_result read_line(std::string& line);

  int error_number() const { return error_number_; }
  int line_number() const { return line_number_; }  // of the last line read, 1-based

 private:
  bool fill();  // false at the end of the input or on an error

  int fd_;
  std::array<char, 65536> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool skip_line_feed_ = false;  // the last line ended at a carriage return
  int error_number_ = 0;
  int line_number_ = 0;
};

}  // namespace tamrix
