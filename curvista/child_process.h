#pragma once
// Running gnuplot: found on PATH, started with fork and exec (no shell), its commands written to
// its standard input through a pipe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace curvista {

// The first executable regular file called `name` in the directories of `path_variable` (the
// value of PATH; an empty entry means the current directory). Nothing when PATH is unset.
std::optional<std::string> find_on_path(std::string_view name, const char* path_variable);

struct run_outcome {
  bool ran = false;       // false: it could not be started or waited for; see `problem`
  int exit_status = 0;    // when it ran and exited
  int signal_number = 0;  // when it ran and was killed by a signal
  std::string output;     // its standard output, when captured
  std::string problem;

  bool succeeded() const { return ran && signal_number == 0 && exit_status == 0; }
  std::string describe_failure() const;
};

enum class output_handling {
  discarded,  // sent to /dev/null: a PNG terminal whose output file failed to open writes there
  captured,   // collected into run_outcome::output
};

// Starts `program` with `args`, writes `input` to it, closes its input and waits for it. A
// captured output is read only once all the input is written: keep such exchanges short.
run_outcome run_and_wait(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input, output_handling output);

// Starts `program` in a session of its own, writes `input` to it and closes its input, but does
// not wait: it goes on after we exit. `problem` is empty on success.
std::string start_detached(const std::string& program, const std::vector<std::string>& args,
                           std::string_view input);

}  // namespace curvista
