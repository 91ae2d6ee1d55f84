/*
 * Compares descriptors by the terminal device behind them.
 */
#include "base/terminal.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tamrix {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

bool same_terminal(int a, int b) {
  if (!is_terminal(a) || !is_terminal(b)) return false;
  struct stat sa {};
  struct stat sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  // st_rdev identifies the terminal device itself, st_dev only the filesystem holding its node.
  return sa.st_rdev == sb.st_rdev;
}

}  // namespace tamrix
