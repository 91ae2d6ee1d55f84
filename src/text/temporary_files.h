#pragma once
// The temporary files being written, so that a run interrupted by a signal removes them
// before it dies. A signal handler can reach nothing but process-wide state, so this is the
// one table of the program that lives outside the run's records.

#include <signal.h>

namespace tamrix {

// Remembers `path` (at most 64 at a time; longer paths than 4095 bytes are not remembered).
void register_temporary(const char* path) noexcept;
void unregister_temporary(const char* path) noexcept;

// Holds back the interrupts for its lifetime, so that a temporary file cannot be created and
// then missed by the handler.
class interrupts_held {
 public:
  interrupts_held() noexcept;
  ~interrupts_held();
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;

 private:
  sigset_t saved_;  // the signal mask before
};

// On SIGINT, SIGTERM and SIGHUP: remove every remembered temporary file, then end the process
// by the same signal. The named output files keep what they held.
void remove_temporaries_on_interrupt();

}  // namespace tamrix
