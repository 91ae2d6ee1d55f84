#pragma once
// The run: one fixed sequence from the command line to the viewer. The whole run can be
// driven in-process, with the console on any file descriptors.

#include <span>
#include <string>

namespace tamrix {

struct run_io {
  int in_fd = 0;
  int out_fd = 1;
  int err_fd = 2;
  bool input_is_terminal = false;
  bool output_is_terminal = false;
  bool same_terminal = false;      // standard input and output are the one terminal
  bool error_is_terminal = false;  // standard error shows the grid's progress
};

// Runs tamrix on the words after the program name and returns the exit status. Every file the
// run opened is closed (or, after a failure to write, left as it was) before it returns.
[[nodiscard]] int run_tamrix(std::span<const std::string> words, const run_io& io);

}  // namespace tamrix
