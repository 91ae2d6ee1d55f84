#pragma once
// The one way a run ends early: a run_stop is thrown where the problem is found and caught by
// the run driver, which ends the open console line, prints the diagnostic, closes every file
// by the close rule and returns the exit status.

#include <string>
#include <utility>

namespace tamrix {

// Exit statuses of the program.
inline constexpr int exit_ok = 0;
inline constexpr int exit_run_stopped = 1;    // the run's own checks stopped it (nothing computed)
inline constexpr int exit_bad_character = 4;  // a character that cannot occur in a value
inline constexpr int exit_bad_value = 8;      // a text that ran out, a number out of range, ...
inline constexpr int exit_end_of_input = 12;  // the console input ended while a line was awaited
inline constexpr int exit_file_error = 16;  // a file could not be created, opened, read or written
inline constexpr int exit_out_of_memory = 20;  // the memory the run needs could not be had

struct run_stop {
  int status;
  // Written to standard error, one line per '\n'-separated piece; empty when the console
  // already shows why the run stopped.
  std::string diagnostic;
};

[[noreturn]] inline void stop_run(int status, std::string diagnostic = {}) {
  throw run_stop{status, std::move(diagnostic)};
}

}  // namespace tamrix
