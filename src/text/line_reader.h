#pragma once
// Reads text lines from a file descriptor. A line ends at a carriage return, a line feed, or a
// carriage return followed by a line feed; neither character belongs to the line. A last line
// without a line end is still a line.
//
// A line of a file is delivered in a 256-character buffer: characters beyond it are dropped, a
// shorter line is filled up with blanks. A line typed at the console (a file name) is delivered
// whole, filled up with blanks to 256 characters when it is shorter. Either way a line longer
// than 1 MiB is no line of a real file or answer (it is /dev/zero, or one endless line): it
// ends the reading with read_result::too_long instead of being read for ever.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tamrix {

enum class read_result { line, end_of_input, error, too_long };

// The longest line read, line end excluded.
inline constexpr std::size_t max_line_length = std::size_t{1} << 20;

enum class line_form {
  cut,    // the first 256 characters, blank-filled: a line of a file
  whole,  // every character, blank-filled to at least 256: a name typed at the console
};

class line_reader {
 public:
  // The buffer is on the heap: a reader lives in frames of the driver, whose stack a run short
  // of memory might not be able to grow, where an allocation failure is reported.
  explicit line_reader(int fd, line_form form = line_form::cut)
      : fd_(fd), form_(form), buffer_(std::make_unique<char[]>(buffer_size)) {}

  // Fills `line` with the next line. On read_result::error, error_number() holds the system's
  // reason. On read_result::too_long, `line` holds the line's beginning in the line's form and
  // line_number() counts the line; the rest of it is left unread, so the reading stops there.
  [[nodiscard]] read_result read_line(std::string& line);

  // Drops a UTF-8 byte order mark (EF BB BF) at the very start of the input, as several
  // editors save one; called before the first line is read. An input holding only the mark
  // holds no line.
  void skip_byte_order_mark() { skip_mark_ = true; }

  int error_number() const { return error_number_; }
  std::int64_t line_number() const { return line_number_; }  // of the last line read, 1-based

  // The last line read was cut and lost more than blanks: a character other than the blank
  // stood beyond the 256 kept (line_form::cut only).
  bool cut_dropped_text() const { return cut_dropped_text_; }

 private:
  bool fill();  // false at the end of the input or on an error

  int fd_;
  line_form form_;
  static constexpr std::size_t buffer_size = 65536;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool skip_line_feed_ = false;  // the last line ended at a carriage return
  bool skip_mark_ = false;
  bool cut_dropped_text_ = false;
  int error_number_ = 0;
  std::int64_t line_number_ = 0;
};

}  // namespace tamrix
