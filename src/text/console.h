#pragma once
// The console: records written to standard output, lines read from standard input.
//
// The first character of each record is its line-control character and is not shown. The line
// advance belongs to the start of a record: a line feed is written just before each record
// except the very first, so a prompt leaves the cursor right after its text. After a line was
// read from the terminal that standard output shows, the user's Enter has already ended the
// line there and the next record starts without a line feed; after a line read from a pipe, a
// file or another terminal the line feed stays. So unless both are the one terminal, standard
// output is exactly the shown records joined by line feeds, with one line feed at the end
// (end_line() writes it).
//
// On a terminal, the control bytes of a record (a file name read from a file may hold an escape
// sequence) are shown as "?"; into a file or a pipe every byte goes as it is.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_reader.h"

namespace tamrix {

// What the console's two streams are.
struct console_terminals {
  bool input = false;   // standard input is a terminal: a question can be answered
  bool output = false;  // standard output is a terminal: control bytes are not shown raw
  bool same = false;    // both are the one terminal: the typed Enter ends the shown line
};

class console {
 public:
  console(int out_fd, int in_fd, console_terminals terminals)
      : out_fd_(out_fd), input_(in_fd, line_form::whole), terminals_(terminals) {}
  // An input terminal whose typing is echoed where standard output goes, or no terminal.
  console(int out_fd, int in_fd, bool input_is_terminal)
      : console(out_fd, in_fd, console_terminals{input_is_terminal, false, input_is_terminal}) {}
  console(const console&) = delete;
  console& operator=(const console&) = delete;

  void write_record(std::string_view record);

  // Ends an open line: the line feed that the next record or the end of the run would write.
  // Standard output's bytes stay the same whether or not this is called, except that a "+"
  // record after it starts a new line instead of overwriting the ended one (the run writes no
  // "+" record).
  void end_line();

  // Writes what is buffered. Called before reading, before a diagnostic, before the grid is
  // computed, before the viewer starts and at the end.
  void flush();

  // Reads the next input line whole, blank-filled to 256 characters when shorter (an answer is
  // a file name, and a name cut short names another file); read_result::too_long for a line
  // beyond 1 MiB.
  [[nodiscard]] read_result read_line(std::string& line);

  bool input_is_terminal() const { return terminals_.input; }

 private:
  int out_fd_;
  line_reader input_;
  console_terminals terminals_;
  bool line_open_ = false;
  std::string pending_;
};

}  // namespace tamrix
