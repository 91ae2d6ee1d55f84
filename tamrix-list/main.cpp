// tamrix-list: the reflection list of a crystal structure, for tamrix to simulate.

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/terminal.h"
#include "files/temporary_files.h"
#include "run.h"

int main(int argc, char** argv) {
  // Writing past a file size limit (ulimit -f) fails like a full disk: the earlier list stays
  // and the temporary file goes, instead of the process being killed with it.
  ::signal(SIGXFSZ, SIG_IGN);
  // An interrupted run leaves the earlier list whole and no temporary file behind.
  tamrix::remove_temporaries_on_interrupt();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tamrix_list::run_tamrix_list(args,
                                      {std::cout, std::cerr, tamrix::is_terminal(STDERR_FILENO)});
}
