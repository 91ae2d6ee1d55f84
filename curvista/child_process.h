#pragma once
// Running gnuplot: found on PATH, started with fork and exec (no shell), its commands written to
// its standard input through a pipe.

#include <sys/types.h>

#include <functional>
#include <memory>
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

// How a program is started.
struct launch_settings {
  output_handling output = output_handling::discarded;
  // In a session of its own, so that what it leaves running (a window) outlives a hang-up of
  // our terminal. It is waited for all the same.
  bool new_session = false;
  // Its standard error: this descriptor, or ours when -1.
  int error_fd = -1;
};

// A program started with its standard input on a pipe that we write into while it runs.
class started_program {
 public:
  started_program(const std::string& program, const std::vector<std::string>& args,
                  const launch_settings& settings);
  started_program(const started_program&) = delete;
  started_program& operator=(const started_program&) = delete;
  ~started_program();

  // Empty when it started; otherwise why it could not.
  const std::string& problem() const { return problem_; }

  // Writes to its input; false once it stopped reading (its exit status then tells why).
  bool write(std::string_view text);

  // Closes its input, reads the captured output and waits for it. A captured output is read
  // only then: keep such exchanges short.
  run_outcome finish();

  // Closes its input and waits until it ends or `is_ready()`, asked every 20 ms, says that what
  // we wait for has happened. Nothing when that came first: it is then left running (a window's
  // gnuplot, which stays to redraw its window as it is zoomed), never waited for.
  std::optional<run_outcome> finish_unless(const std::function<bool()>& is_ready);

  // Its process id while it runs and has not been waited for; -1 otherwise.
  pid_t pid() const;

 private:
  struct state;
  std::string problem_;
  std::unique_ptr<state> state_;
};

// Starts `program` with `args`, writes `input` to it, closes its input and waits for it.
run_outcome run_and_wait(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input, output_handling output);

}  // namespace curvista
