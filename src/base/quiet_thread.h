#pragma once
// Helper threads that take no signals, so that an interrupt always reaches the driver's
// thread, which holds it back while it names a temporary file (files/temporary_files.h).

#include <signal.h>

#include <thread>
#include <utility>

namespace tamrix {

// Starts `work` on a thread with every signal blocked. A thread that cannot be started throws
// std::system_error, with this thread's mask restored.
template <typename Work>
std::jthread start_without_signals(Work work) {
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    std::jthread thread(std::move(work));
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    throw;
  }
}

}  // namespace tamrix
