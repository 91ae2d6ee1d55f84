#pragma once
// The console: records written to standard output, lines read from standard input.
//
// The first character of each record is its line-control character and is not shown. The line
// advance belongs to the start of a record: a line feed is written just before each record
// except the very first, so a prompt leaves the cursor right after its text. After a line was
// read from a terminal, the user's Enter has already ended the line and the next record starts
// without a line feed; after a line read from a pipe or a file the line feed stays. So when the
// input is not a terminal, standard output is exactly the shown records joined by line feeds,
// with one line feed at the end (end_line() writes it).

#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_reader.h"

namespace tamrix {

class console {
 public:
  console(int out_fd, int in_fd, bool input_is_terminal)
      : out_fd_(out_fd), input_(in_fd, line_form::whole), input_is_terminal_(input_is_terminal) {}
  console(const console&) = delete;
  console& operator=(const console&) = delete;

  void write_record(std::string_view record);

  // Ends an open line: the line feed that the next record or the end of the run would write.
  // Standard output's bytes stay the same whether or not this is called, except that a "+"
  // record after it starts a new line instead of overwriting the ended one (the run writes no
  // "+" record).
  void end_line();

  // Writes what is buffered. Called before reading, before a diagnostic and at the end.
  void flush();

  // Reads the next input line whole, blank-filled to 256 characters when shorter (an answer is
  // a file name, and a name cut short names another file); read_result::too_long for a line
  // beyond 1 MiB.
  [[nodiscard]] read_result read_line(std::string& line);

  bool input_is_terminal() const { return input_is_terminal_; }

 private:
  int out_fd_;
  line_reader input_;
  bool input_is_terminal_;
  bool line_open_ = false;
  std::string pending_;
};

}  // namespace tamrix
