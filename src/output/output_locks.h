#pragma once
// Two runs writing the same names at once would end with a mixed set of files, some of each.
// A run therefore holds an exclusive lock (flock) on each directory it writes into: the current
// one, where "tamrix.bac" and "tamrix.buf" go whatever the pattern's name, and the pattern
// file's, where its per-reflection files go. It takes them before it opens its first output
// and keeps them to its end; a run that finds one held says so on standard error and waits.
// Where a directory cannot be opened or locked (no permission to read it, a file system
// without such locks), the run goes on without that lock.

#include <span>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "text/console.h"

namespace tamrix {

class output_locks {
 public:
  // Locks the directories of the output files `names` (used as given), each once, in the
  // order of their device and inode numbers, which every run follows: two runs never wait for
  // each other. The note of a wait goes to `err_fd`, after the console's open line is ended.
  void take(std::span<const std::string> names, console& con, int err_fd);

 private:
  std::vector<unique_fd> held_;
};

}  // namespace tamrix
