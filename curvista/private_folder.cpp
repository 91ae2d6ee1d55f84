/*
 * Makes a temporary folder, keeps a list of the files named in it, and removes them all, either
 * when the object is dropped or from a signal handler. Both sides work on one process-wide table
 * of fixed buffers, because a handler must not allocate memory. Folder and file entries change
 * while the calling thread holds the terminating signals back, and a path is written before the
 * flag or count that makes it visible. The handler ends the noted drawing process first, then
 * clears the folder, then passes the signal on to the earlier action.
 */
#include "curvista/private_folder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace curvista {
namespace {

// The terminating zero counts too, so the longest path that fits has 4095 bytes.
constexpr std::size_t path_capacity = 4096;

// What the signal handler removes: the handler can reach process-wide state only. One folder
// lives at a time.
struct removal_table {
  std::array<char, path_capacity> folder{};
  std::array<std::array<char, path_capacity>, private_folder::max_files> files{};
  volatile std::sig_atomic_t file_count = 0;
  volatile std::sig_atomic_t has_folder = 0;
  volatile std::sig_atomic_t drawing_pid = -1;
};

removal_table& table() {
  static removal_table removals;
  return removals;
}

// The signals whose default action ends the process and that can be caught, as the shared
// library's handler of temporary files takes them; SIGPIPE is ignored by curvista.
constexpr std::array terminating_signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,   SIGUSR1,
                                            SIGUSR2, SIGALRM, SIGXCPU,   SIGVTALRM, SIGPROF,
                                            SIGIO,   SIGPWR,  SIGSTKFLT, SIGABRT};

// Indexed by signal number; the signals listed above all have numbers below 64.
std::array<struct sigaction, 64> previous_actions{};

void remove_everything() noexcept {
  removal_table& removals = table();
  // The test also keeps -1 away from kill(), which would take it as every process it may signal.
  // Waiting after the kill makes sure the process is gone before its files are unlinked.
  if (removals.drawing_pid > 0) {
    ::kill(removals.drawing_pid, SIGKILL);
    ::waitpid(removals.drawing_pid, nullptr, 0);
  }
  if (removals.has_folder == 0) return;
  for (std::sig_atomic_t i = 0; i < removals.file_count; ++i) {
    ::unlink(removals.files[static_cast<std::size_t>(i)].data());
  }
  ::rmdir(removals.folder.data());
}

// Removes the folder, then hands the signal on to the handler that was there before (the
// shared library's, which removes its temporary files and ends the process by the signal), or
// ends the process by it.
extern "C" void remove_folder_and_die(int signal_number) {
  remove_everything();
  const struct sigaction& before = previous_actions[static_cast<std::size_t>(signal_number)];
  ::sigaction(signal_number, &before, nullptr);
  // Only a plain one-argument handler can be called directly. A default or ignored action, or one
  // set with SA_SIGINFO, goes on to the default action and raise() below.
  if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
      before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
    return;
  }
  ::signal(signal_number, SIG_DFL);
  // A signal is blocked while its own handler runs, so without unblocking it the raise() would
  // stay pending instead of ending the process here.
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
}

void install_handler_once() {
  // A second installation would save this handler as its own predecessor, and it would then call
  // itself without end.
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = remove_folder_and_die;
  sigemptyset(&action.sa_mask);
  // With all of them masked, a second terminating signal cannot interrupt the removal halfway.
  for (const int signal_number : terminating_signals) sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : terminating_signals) {
    // The old action is stored before the new handler goes in, so the handler finds it from its
    // first call on.
    struct sigaction& before = previous_actions[static_cast<std::size_t>(signal_number)];
    // A signal ignored when the program started (nohup, a background job) stays so.
    if (::sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

// Holds the terminating signals back while the table changes.
class signals_held {
 public:
  signals_held() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : terminating_signals) sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  // Restores the earlier mask rather than unblocking, so signals that the caller had blocked stay
  // blocked. One that came in meanwhile is delivered now, when the table is consistent.
  ~signals_held() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_{};
};

void copy_path(std::array<char, path_capacity>& to, const std::string& path) {
  assert(path.size() < path_capacity);
  std::memcpy(to.data(), path.c_str(), path.size() + 1);
}

bool is_plain_absolute(const char* directory) {
  if (directory == nullptr || directory[0] != '/') return false;
  const std::size_t length = std::strlen(directory);
  // The limit leaves ample room in path_capacity: a root of 1024 bytes and the 16 of
  // "/curvista-XXXXXX" make 1040, before the short file name.
  if (length > 1024) return false;
  for (std::size_t at = 0; at < length; ++at) {
    // Where char is signed, the bytes of a UTF-8 name would be negative and fail the test for
    // control characters without this cast.
    const auto byte = static_cast<unsigned char>(directory[at]);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

std::string temporary_root() {
  const char* directory = std::getenv("TMPDIR");
  if (!is_plain_absolute(directory)) return "/tmp";
  std::string root = directory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

private_folder::private_folder() {
  install_handler_once();
  const std::string root = temporary_root();
  // mkdtemp() writes the final name over the six X in place. The root "/" is dropped so that the
  // path does not begin with two slashes.
  std::string pattern = (root == "/" ? "" : root) + "/curvista-XXXXXX";
  // Held from before mkdtemp(): a signal between making the folder and entering it in the table
  // would leave the folder behind.
  const signals_held held;
  assert(table().has_folder == 0 && "one private folder at a time");
  if (::mkdtemp(pattern.data()) == nullptr) {
    problem_ = "cannot make a private folder in " + root + " for gnuplot's picture: " +
               std::strerror(errno) + " (set TMPDIR to a folder you can write)";
    return;
  }
  path_ = pattern;
  copy_path(table().folder, path_);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  table().file_count = 0;
  // Set last, once the folder's path and the zero count are in place, since the handler trusts
  // them as soon as this is set.
  table().has_folder = 1;
}

private_folder::~private_folder() {
  if (path_.empty()) return;
  const signals_held held;
  removal_table& removals = table();
  for (std::sig_atomic_t i = 0; i < removals.file_count; ++i) {
    ::unlink(removals.files[static_cast<std::size_t>(i)].data());
  }
  ::rmdir(path_.c_str());
  // Cleared only after the removal, still under the held signals; this also lets the next
  // private_folder be made.
  removals.has_folder = 0;
  removals.file_count = 0;
}

std::string private_folder::file(std::string_view name) {
  assert(!path_.empty());
  std::string path = path_ + "/" + std::string(name);
  const signals_held held;
  removal_table& removals = table();
  // Asking again for the same name returns the same path and uses up no further slot.
  for (std::sig_atomic_t i = 0; i < removals.file_count; ++i) {
    if (path == removals.files[static_cast<std::size_t>(i)].data()) return path;
  }
  assert(removals.file_count < max_files);
  copy_path(removals.files[static_cast<std::size_t>(removals.file_count)], path);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Raised only after the path is complete, so the handler never unlinks a half-written name.
  removals.file_count = removals.file_count + 1;
  return path;
}

// A single sig_atomic_t store cannot be seen half done, so no signals are held here. The caller
// has to set -1 once the process has been waited for, or the handler could kill an unrelated
// process that got the same number.
void note_drawing_process(pid_t pid) { table().drawing_pid = pid; }

}  // namespace curvista
