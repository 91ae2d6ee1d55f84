/*
 * Starts a program with a pipe as its standard input, captures or discards its standard output,
 * and turns the way it ended into a run_outcome. The constructor forks through spawn(), which
 * learns over a second pipe whether the exec worked; write() then feeds the child, and finish() or
 * finish_unless() closes the input and waits. The pid in the shared state marks ownership: while
 * it is 0 or more a child is still to be waited for, and it becomes -1 once that duty ends.
 * SIGPIPE is blocked per thread from start to finish, so one thread should make all these calls.
 */
#include "curvista/child_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

namespace curvista {
namespace {

// The two ends of a pipe, closed when dropped.
class pipe_ends {
 public:
  pipe_ends() {
    std::array<int, 2> fds{-1, -1};
    // Close-on-exec keeps stray copies out of the child. If it kept the write end of its own
    // input, it would never see end of file. When pipe2 fails both ends stay -1.
    if (::pipe2(fds.data(), O_CLOEXEC) == 0) {
      read_end_ = fds[0];
      write_end_ = fds[1];
    }
  }
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;
  ~pipe_ends() {
    close_read();
    close_write();
  }

  bool is_open() const { return read_end_ >= 0; }
  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }
  void close_read() { close_fd(read_end_); }
  void close_write() { close_fd(write_end_); }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Marks the end as closed, so that the destructor does not close a number that may since
    // belong to another file.
    fd = -1;
  }
  int read_end_ = -1;
  int write_end_ = -1;
};

struct spawn_settings {
  bool new_session = false;
  // Below 0 the child keeps the standard error it inherits.
  int error_fd = -1;
};

// /dev/null opened for writing, closed when dropped.
class null_sink {
 public:
  null_sink() : fd_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  null_sink(const null_sink&) = delete;
  null_sink& operator=(const null_sink&) = delete;
  ~null_sink() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct spawned_child {
  pid_t pid = -1;
  std::string problem;
};

std::string errno_text(int error_number) { return std::strerror(error_number); }

bool is_executable_file(const std::string& path) {
  struct stat status {};
  // The regular-file test matters because a directory can pass the X_OK check too.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // A pipe may accept only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Ends at end of file, which comes only when every copy of the write end is closed, the parent's
// own included.
std::string read_all(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

// Makes `fd` the child's descriptor `target`, kept open across exec.
bool move_to(int fd, int target) {
  // dup2 onto the same number would change nothing and leave close-on-exec set, so the flag is
  // cleared by hand. In the other case the copy made by dup2 has it clear already.
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) >= 0;
}

// In the child, between fork and exec: only async-signal-safe calls. On failure the errno goes
// back through `exec_status` and the child ends.
[[noreturn]] void become_program(const char* program, char* const argv[], int input_fd,
                                 int output_fd, int exec_status, const spawn_settings& settings) {
  // A new session has no controlling terminal, so a Ctrl-C typed at ours does not reach the child.
  if (settings.new_session) ::setsid();
  // We ignore SIGPIPE, and an ignored signal stays ignored across exec.
  ::signal(SIGPIPE, SIG_DFL);
  if (move_to(input_fd, STDIN_FILENO) && move_to(output_fd, STDOUT_FILENO) &&
      (settings.error_fd < 0 || move_to(settings.error_fd, STDERR_FILENO))) {
    ::execv(program, argv);
  }
  // Reached only when a move or the exec failed; errno is saved before the write can change it.
  const int error_number = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(exec_status, &error_number, sizeof error_number);
  ::_exit(127);
}

// The errno of a failed exec, or 0 once the exec happened (the status pipe closes on exec).
int read_exec_error(int exec_status) {
  int error_number = 0;
  for (;;) {
    const ssize_t got = ::read(exec_status, &error_number, sizeof error_number);
    if (got < 0 && errno == EINTR) continue;
    // A full int is the child's errno. End of file without data means the exec closed the pipe,
    // hence 0.
    return got == static_cast<ssize_t>(sizeof error_number) ? error_number : 0;
  }
}

// The pointers refer into program and args, so both must outlive the exec. The closing null is
// what execv uses to find the end of the list.
std::vector<char*> make_argv(const std::string& program, std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// Fills either the signal number or the exit status. On false, only the problem text is set.
bool wait_for(pid_t pid, run_outcome& outcome) {
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    outcome.problem = "cannot wait for gnuplot: " + errno_text(errno);
    return false;
  }
  if (WIFSIGNALED(status)) outcome.signal_number = WTERMSIG(status);
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  return true;
}

spawned_child spawn(const std::string& program, std::vector<std::string> args, pipe_ends& input,
                    int output_fd, const spawn_settings& settings) {
  pipe_ends exec_status;
  if (!input.is_open() || !exec_status.is_open() || output_fd < 0) {
    return {-1, "cannot make a pipe for gnuplot: " + errno_text(errno)};
  }
  // Built before the fork, because allocating memory in the child is not async-signal-safe.
  std::vector<char*> argv = make_argv(program, args);
  const pid_t pid = ::fork();
  if (pid < 0) return {-1, "cannot start " + program + ": " + errno_text(errno)};
  if (pid == 0) {
    become_program(program.c_str(), argv.data(), input.read_end(), output_fd,
                   exec_status.write_end(), settings);
  }
  // With the parent's read end gone, writing after the child has quit fails with EPIPE instead of
  // filling a pipe nobody reads.
  input.close_read();
  // Must come before the read below: while this copy is open, a successful exec would give no end
  // of file and the read would block forever.
  exec_status.close_write();
  const int exec_error = read_exec_error(exec_status.read_end());
  if (exec_error != 0) {
    // The child has already ended with status 127; waiting for it here leaves no zombie, and the
    // caller gets no pid to look after.
    int ignored = 0;
    ::waitpid(pid, &ignored, 0);
    return {-1, "cannot run " + program + ": " + errno_text(exec_error)};
  }
  return {pid, {}};
}

// Blocks SIGPIPE in this thread while it lives, so that writing to a pipe whose reader has gone
// fails with EPIPE instead of ending the program; a SIGPIPE raised meanwhile is consumed.
class sigpipe_blocker {
 public:
  sigpipe_blocker() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_mask_);
    // A SIGPIPE pending from before is not ours, so the destructor leaves it in place.
    was_pending_ = is_pending();
  }
  sigpipe_blocker(const sigpipe_blocker&) = delete;
  sigpipe_blocker& operator=(const sigpipe_blocker&) = delete;
  ~sigpipe_blocker() {
    // Consumed before the old mask returns; otherwise the pending signal would be delivered at
    // that moment and could end the program.
    if (!was_pending_ && is_pending()) {
      int consumed = 0;
      ::sigwait(&sigpipe_, &consumed);  // returns at once: the signal is pending
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  }

 private:
  bool is_pending() const {
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  sigset_t sigpipe_{};
  sigset_t previous_mask_{};
  bool was_pending_ = false;
};

}  // namespace

// The first match wins. An empty entry means the current directory: "/usr/bin::/bin" tries
// /usr/bin, then ".", then /bin.
std::optional<std::string> find_on_path(std::string_view name, const char* path_variable) {
  if (path_variable == nullptr) return std::nullopt;
  std::string_view path = path_variable;
  for (;;) {
    const std::size_t colon = path.find(':');
    const std::string_view directory = path.substr(0, colon);
    std::string candidate = directory.empty() ? "." : std::string(directory);
    candidate += '/';
    candidate += name;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

std::string run_outcome::describe_failure() const {
  // Tested first, because the signal and exit status mean something only after a successful wait.
  if (!ran) return problem;
  if (signal_number != 0) return "gnuplot was killed by signal " + std::to_string(signal_number);
  return "gnuplot failed (exit status " + std::to_string(exit_status) + ")";
}

struct started_program::state {
  pipe_ends input;
  pipe_ends output;
  null_sink null_output;
  launch_settings settings;
  pid_t pid = -1;
  std::optional<sigpipe_blocker> blocker;  // while we write to its input
};

started_program::started_program(const std::string& program, const std::vector<std::string>& args,
                                 const launch_settings& settings)
    : state_(std::make_unique<state>()) {
  state_->settings = settings;
  const bool capture = settings.output == output_handling::captured;
  const int output_fd = capture ? state_->output.write_end() : state_->null_output.fd();
  const spawned_child child =
      spawn(program, args, state_->input, output_fd, {settings.new_session, settings.error_fd});
  // Closed whether or not the start succeeded: with this copy open, read_all() in finish() would
  // never reach end of file.
  state_->output.close_write();
  if (child.pid < 0) {
    problem_ = child.problem;
    // Makes later write() calls return false; finish() then hands out the stored problem.
    state_->input.close_write();
    return;
  }
  state_->pid = child.pid;
  // Set up after the fork, since a child inherits the signal mask and keeps it across exec.
  state_->blocker.emplace();
}

// Dropping an unfinished program closes its input and blocks until it exits.
started_program::~started_program() {
  if (state_->pid >= 0) finish();
}

pid_t started_program::pid() const { return state_->pid; }

// False after a failed start, once the input is closed, or when the child stops reading.
bool started_program::write(std::string_view text) {
  return state_->input.write_end() >= 0 && write_all(state_->input.write_end(), text);
}

run_outcome started_program::finish() {
  run_outcome outcome;
  outcome.problem = problem_;
  // A program that reads to the end of its input exits only after this close, so it must precede
  // the wait.
  state_->input.close_write();
  state_->blocker.reset();
  if (state_->pid < 0) return outcome;
  // Cleared at once, so neither the destructor nor a second finish() waits for this pid again.
  const pid_t pid = std::exchange(state_->pid, -1);
  if (state_->settings.output == output_handling::captured) {
    // Read before waiting: a child with more output than the pipe holds would block on writing and
    // never exit.
    outcome.output = read_all(state_->output.read_end());
  }
  outcome.ran = wait_for(pid, outcome);
  return outcome;
}

// Polls about every 20 ms for whichever comes first, the program's end or is_ready(). The end is
// checked first, so a program that has already exited is reported even if is_ready() would be
// true. An empty result means it was left running.
std::optional<run_outcome> started_program::finish_unless(const std::function<bool()>& is_ready) {
  state_->input.close_write();
  state_->blocker.reset();
  if (state_->pid < 0) return finish();
  for (;;) {
    int status = 0;
    const pid_t waited = ::waitpid(state_->pid, &status, WNOHANG);
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0) return finish();  // says why it cannot be waited for
    if (waited == state_->pid) {
      state_->pid = -1;
      run_outcome outcome;
      outcome.problem = problem_;
      outcome.ran = true;
      if (WIFSIGNALED(status)) outcome.signal_number = WTERMSIG(status);
      if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
      return outcome;
    }
    if (is_ready()) {
      // Gives up the child, so that the destructor does not wait for a program meant to go on
      // running.
      state_->pid = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

run_outcome run_and_wait(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input, output_handling output) {
  started_program started(program, args, {output, false, -1});
  // The result is not needed: if the program quit early or never started, the outcome from
  // finish() tells why.
  started.write(input);
  return started.finish();
}

}  // namespace curvista
