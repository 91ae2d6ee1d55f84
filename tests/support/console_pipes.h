#pragma once
// Pipes for the tests of the console and of the steps that talk through it: the console's
// standard input is a pipe holding the given answers, its standard output a pipe read back
// whole. A pipe holds 64 KiB, so a test writes and shows less than that.

#include <string>
#include <string_view>

#include "text/console.h"

namespace tamrix::testing {

// Both ends of a pipe, closed when the object goes.
class pipe_pair {
 public:
  pipe_pair();
  ~pipe_pair();
  pipe_pair(const pipe_pair&) = delete;
  pipe_pair& operator=(const pipe_pair&) = delete;

  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }

  // Writes all of `bytes`; throws when it cannot.
  void write(std::string_view bytes) const;
  void close_write();
  // Everything written, once the write end is closed (it is closed here).
  std::string read_all();
  // What can be read now without waiting.
  std::string read_available() const;

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// A console whose standard input holds `answers` and then ends, and whose standard output is
// read back by shown().
class console_on_pipes {
 public:
  explicit console_on_pipes(std::string_view answers = {}, bool input_is_terminal = false);
  console_on_pipes(const console_on_pipes&) = delete;
  console_on_pipes& operator=(const console_on_pipes&) = delete;

  console& con() { return con_; }

  // Ends the open line, writes what is buffered and returns everything the console wrote.
  // Call once, when the console's work is done.
  std::string shown();
  // What the console has written so far, read without waiting.
  std::string shown_so_far() const { return out_.read_available(); }

 private:
  pipe_pair out_;
  pipe_pair in_;
  console con_;
};

// What the console shows for `records`, written one after the other with no input.
std::string shown_records(std::initializer_list<std::string_view> records);

}  // namespace tamrix::testing
