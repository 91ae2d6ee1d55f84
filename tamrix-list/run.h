#pragma once
// A whole tamrix-list run, from its arguments to its exit status; main() is a thin wrapper, so
// tests can drive a run in-process.

#include <ostream>
#include <span>
#include <string>

namespace tamrix_list {

// `args` are the arguments after the program name. The list goes to the file of -o, or to
// `out`; diagnostics and warnings go to `err`. Returns the exit status.
int run_tamrix_list(std::span<const std::string> args, std::ostream& out, std::ostream& err);

struct run_streams {
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal;  // progress of a long search is shown on it
};
int run_tamrix_list(std::span<const std::string> args, const run_streams& streams);

}  // namespace tamrix_list
