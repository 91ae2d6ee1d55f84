/*
 * Keeps a fixed process-wide table of paths, which a signal handler unlinks before the process
 * dies. Registering takes the first free slot and unregistering frees it for reuse. An
 * interrupts_held object blocks the handled signals in its own thread and puts the former mask
 * back when destroyed.
 */
#include "text/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

namespace tamrix {

namespace {

constexpr std::size_t slot_count = 64;
constexpr std::size_t path_capacity = 4096;

struct slot {
  volatile std::sig_atomic_t used = 0;
  std::array<char, path_capacity> path{};
};

std::array<slot, slot_count>& slots() {
  static std::array<slot, slot_count> table;
  return table;
}

// The raised signal stays blocked until this handler returns, and the default action restored
// before it then ends the process.
extern "C" void remove_and_die(int signal_number) {
  for (slot& s : slots()) {
    if (s.used != 0) ::unlink(s.path.data());
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void register_temporary(const char* path) noexcept {
  const std::size_t length = std::strlen(path);
  // Equal is already too long, as the closing zero byte needs a place too.
  if (length >= path_capacity) return;
  for (slot& s : slots()) {
    if (s.used != 0) continue;
    std::memcpy(s.path.data(), path, length + 1);
    s.used = 1;  // set last: the handler never sees a half-copied path
    return;
  }
}

void unregister_temporary(const char* path) noexcept {
  for (slot& s : slots()) {
    // A path registered twice loses one slot per call.
    if (s.used != 0 && std::strcmp(s.path.data(), path) == 0) {
      s.used = 0;
      return;
    }
  }
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal_number);
  return set;
}

interrupts_held::interrupts_held() noexcept {
  const sigset_t held = interrupt_signals();
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

interrupts_held::~interrupts_held() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void remove_temporaries_on_interrupt() {
  struct sigaction action {};
  action.sa_handler = remove_and_die;
  action.sa_mask = interrupt_signals();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

}  // namespace tamrix
