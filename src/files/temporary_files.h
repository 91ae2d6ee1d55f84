#pragma once
// Temporary files beside the files they replace, and the table of the named ones, so that a
// run ended by a signal removes them before it dies. A signal handler can reach nothing but
// process-wide state, so this table is the one of the program that lives outside the run's
// records.
//
// A temporary file is unnamed (O_TMPFILE) wherever the file system allows: it has no name to
// leave behind, whatever ends the process, even SIGKILL. It gets a short name only at the
// moment it takes its place (files/replacements.h). Where a file system cannot make unnamed
// files, a short named one is made instead and remembered in the table.

#include <signal.h>

#include <string>

namespace tamrix {

// Creates a temporary file in `directory` ("" for the current one, otherwise ending in "/"),
// writable, with no permissions for others yet. Returns its descriptor, or -1 with errno set.
// `name` is left empty for an unnamed file and otherwise set to the file's path, which is
// remembered until forget_temporary().
[[nodiscard]] int create_temporary(const std::string& directory, std::string& name);

// A short name in `directory` for the unnamed temporary file `fd` of this process, which no
// entry of the directory holds now (".tamrix-PID-FD-N").
[[nodiscard]] std::string unused_temporary_name(const std::string& directory, int fd);

// Removes `name` from the table of temporary files (not from the disk).
void forget_temporary(const std::string& name) noexcept;

// Holds back the terminating signals for its lifetime, so that a temporary file cannot be
// made and then missed by the handler.
class interrupts_held {
 public:
  interrupts_held() noexcept;
  ~interrupts_held();
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;

 private:
  sigset_t saved_;  // the signal mask before
};

// On every signal whose default action ends the process and that can be caught (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, ...): remove every remembered
// temporary file, then end the process by the same signal. The named output files keep what
// they held.
void remove_temporaries_on_interrupt();

}  // namespace tamrix
