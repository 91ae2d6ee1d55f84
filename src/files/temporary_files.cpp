#include "files/temporary_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace tamrix {

namespace {

constexpr std::size_t slot_count = 64;
constexpr std::size_t path_capacity = 4096;

// The marks of the slots in use side by side, apart from the paths, so that finding a slot
// reads one cache line rather than a page of each path.
struct slot_table {
  std::array<volatile std::sig_atomic_t, slot_count> used{};
  std::array<std::array<char, path_capacity>, slot_count> paths{};
};

slot_table& slots() {
  static slot_table table;
  return table;
}

// Every signal that ends the process by default and can be caught, and SIGABRT (an
// uncaught exception). SIGPIPE and SIGXFSZ are ignored by the program (a failed write is
// reported), and the signals of a fault in the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGSYS, SIGTRAP) keep their default action: a program in that state should touch nothing.
constexpr std::array terminating_signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,   SIGUSR1,
                                            SIGUSR2, SIGALRM, SIGXCPU,   SIGVTALRM, SIGPROF,
                                            SIGIO,   SIGPWR,  SIGSTKFLT, SIGABRT};

extern "C" void remove_and_die(int signal_number) {
  slot_table& table = slots();
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (table.used[i] != 0) ::unlink(table.paths[i].data());
  }
  ::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
}

// Remembers `path` (at most 64 at a time; longer paths than 4095 bytes are not remembered).
void register_temporary(const char* path) noexcept {
  const std::size_t length = std::strlen(path);
  if (length >= path_capacity) return;
  slot_table& table = slots();
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (table.used[i] != 0) continue;
    std::memcpy(table.paths[i].data(), path, length + 1);
    // The mark goes last, and the compiler may not move the copy after it: the handler runs on
    // this thread (the others hold the signals back) and never sees a half-copied path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    table.used[i] = 1;
    return;
  }
}

void unregister_temporary(const char* path) noexcept {
  slot_table& table = slots();
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (table.used[i] != 0 && std::strcmp(table.paths[i].data(), path) == 0) {
      table.used[i] = 0;
      return;
    }
  }
}

sigset_t terminating_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : terminating_signals) sigaddset(&set, signal_number);
  return set;
}

bool lacks_unnamed_files(int error) {
  // EOPNOTSUPP: the file system cannot; EISDIR: a kernel older than O_TMPFILE.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int create_unnamed(const std::string& directory) {
  // Without /proc the file could not be named later: a named temporary file is made instead.
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const std::string where = directory.empty() ? "." : directory;
  return ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int create_named(const std::string& directory, std::string& name) {
  std::string candidate = directory + ".tamrix-XXXXXX";
  const interrupts_held held;
  const int fd = ::mkostemp(candidate.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  name = candidate;
  register_temporary(name.c_str());
  return fd;
}

// A short name for the temporary file `fd` of this process, made unique by the attempt count.
std::string short_name(const std::string& directory, int fd, int attempt) {
  return directory + ".tamrix-" + std::to_string(::getpid()) + "-" + std::to_string(fd) + "-" +
         std::to_string(attempt);
}

}  // namespace

int create_temporary(const std::string& directory, std::string& name) {
  name.clear();
  const int fd = create_unnamed(directory);
  if (fd >= 0 || !lacks_unnamed_files(errno)) return fd;
  return create_named(directory, name);
}

std::string unused_temporary_name(const std::string& directory, int fd) {
  std::string path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = short_name(directory, fd, attempt);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) break;
  }
  return path;
}

void forget_temporary(const std::string& name) noexcept {
  if (!name.empty()) unregister_temporary(name.c_str());
}

interrupts_held::interrupts_held() noexcept {
  const sigset_t held = terminating_signal_set();
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

interrupts_held::~interrupts_held() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void remove_temporaries_on_interrupt() {
  struct sigaction action {};
  action.sa_handler = remove_and_die;
  action.sa_mask = terminating_signal_set();
  for (int signal_number : terminating_signals) {
    // A signal ignored when the program started (nohup, a shell's background job) stays so.
    struct sigaction before {};
    if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace tamrix
