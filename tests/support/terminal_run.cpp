/*
 * Runs a program in a child process on a new pseudo-terminal of 24 lines by 80 columns and
 * collects its screen text, exit status and any output sent to files. The parent holds the master
 * end, through which it reads the screen and types the answer; the child has the other end as
 * standard input. The parent closes its own copy of that end before reading, because the end of
 * the run shows only once no process holds it open.
 */
#include "support/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace tamrix::testing {

namespace {

// Drops a CR only directly before an LF; a lone CR stays, so "a\r\n\rb" becomes "a\n\rb" and
// redrawn lines remain visible.
std::string without_carriage_returns(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// The new session must come first: only a session leader can take a controlling terminal, which is
// what /dev/tty then opens.
[[noreturn]] void exec_child(int terminal, const temp_dir& dir,
                             const std::vector<std::string>& args, const terminal_options& options,
                             const std::string& out_path, const std::string& err_path) {
  ::setsid();
  ::ioctl(terminal, TIOCSCTTY, 0);
  if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
  ::dup2(terminal, 0);
  const int out =
      options.out_to_file ? ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : terminal;
  const int err =
      options.err_to_file ? ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : terminal;
  if (out < 0 || err < 0) ::_exit(127);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // putenv keeps the pointer rather than a copy, so the strings must live until execv.
  for (const std::string& assignment : options.extra_env)
    ::putenv(const_cast<char*>(assignment.c_str()));
  const std::string& program = options.program.empty() ? TAMRIX_BINARY : options.program;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Reads the terminal until every writer has closed it, typing the answer once its prompt shows.
std::string read_screen(int master, const terminal_options& options) {
  std::string screen;
  bool shown = false;  // an empty prompt is shown at once
  char buffer[4096];
  for (;;) {
    // The whole screen is searched after each read, so a prompt split between two reads is still
    // found.
    if (!shown && without_carriage_returns(screen).find(options.prompt) != std::string::npos) {
      shown = true;
      if (::write(master, options.typed.data(), options.typed.size()) < 0) break;
      // Runs inside the reading loop: the screen is not read until it returns.
      if (options.when_shown) options.when_shown();
    }
    pollfd p{master, POLLIN, 0};
    // A run that shows nothing for this long waits for what never comes: the test has failed.
    if (::poll(&p, 1, 20000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the last writer closed the terminal
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  return screen;
}

}  // namespace

terminal_result run_tamrix_on_terminal(const temp_dir& dir, const std::vector<std::string>& args,
                                       const terminal_options& options) {
  // Beside the directory, not in it, so that temp_dir::files() does not list the captured output.
  const std::string base =
      dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + ".terminal";
  const std::string out_path = base + ".out";
  const std::string err_path = base + ".err";
  int master = -1;
  int terminal = -1;
  winsize size{24, 80, 0, 0};
  if (::openpty(&master, &terminal, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(master);
    exec_child(terminal, dir, args, options, out_path, err_path);
  }
  ::close(terminal);
  terminal_result result;
  result.screen = without_carriage_returns(read_screen(master, options));
  ::close(master);
  int wait_status = 0;
  // Reading can also stop with the child still running, as after a timeout; killing it keeps the
  // second wait from blocking for ever.
  if (::waitpid(pid, &wait_status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wait_status, 0);
  }
  // Death by a signal gives 128 plus its number: SIGKILL, 9, gives 137.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  if (options.out_to_file) result.out = read_file(out_path);
  if (options.err_to_file) result.err = read_file(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return result;
}

}  // namespace tamrix::testing
