#pragma once
// Helper threads that take no signals, so that an interrupt always reaches the driver's
// thread, which holds it back while it names a temporary file (files/temporary_files.h).
//
// A helper also starts on another processor than the thread that starts it. The system puts a
// new thread beside its parent, where it waits for the parent's time slice to end or for the
// load to be balanced: on a virtual machine of two processors that was measured at 2 ms and
// more, the length of a whole run of a small grid, against under 0.2 ms on the other one. Once
// running, the helper may go anywhere its parent may.

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace tamrix {

// Starts `work` on a thread with every signal blocked. A thread that cannot be started throws
// std::system_error (or std::bad_alloc), with this thread's mask restored.
template <typename Work>
std::jthread start_without_signals(Work work) {
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  try {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    cpu_set_t elsewhere;
    CPU_ZERO(&elsewhere);
    const int here = ::sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE && ::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
      elsewhere = allowed;
      CPU_CLR(static_cast<std::size_t>(here), &elsewhere);
    }
    const bool move = CPU_COUNT(&elsewhere) > 0;
    auto placed = std::make_shared<std::atomic<bool>>(!move);
    std::jthread thread([work = std::move(work), placed, allowed, move]() mutable {
      if (move) {
        placed->wait(false, std::memory_order_acquire);
        ::pthread_setaffinity_np(::pthread_self(), sizeof allowed, &allowed);
      }
      work();
    });
    if (move) {
      // Where the helper cannot be moved, it starts where the system put it.
      ::pthread_setaffinity_np(thread.native_handle(), sizeof elsewhere, &elsewhere);
      placed->store(true, std::memory_order_release);
      placed->notify_one();
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    throw;
  }
}

}  // namespace tamrix
