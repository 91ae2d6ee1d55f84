// tamrix: simulates a powder diffraction pattern from a list of reflections.

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/terminal.h"
#include "files/temporary_files.h"
#include "run/run_driver.h"

int main(int argc, char** argv) {
  // A console that went away must not kill the run before its files are complete.
  ::signal(SIGPIPE, SIG_IGN);
  // Writing past a file size limit (ulimit -f) fails like a full disk: the run reports it and
  // removes its temporary files, instead of being killed with them left behind.
  ::signal(SIGXFSZ, SIG_IGN);
  // An interrupted run leaves every output file whole and no temporary file behind.
  tamrix::remove_temporaries_on_interrupt();
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  tamrix::run_io io;
  io.input_is_terminal = tamrix::is_terminal(0);
  io.output_is_terminal = tamrix::is_terminal(1);
  io.same_terminal = tamrix::same_terminal(0, 1);
  io.error_is_terminal = tamrix::is_terminal(2);
  return tamrix::run_tamrix(words, io);
}
