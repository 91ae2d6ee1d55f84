#pragma once
// Running the real tamrix binary on a pseudo-terminal, as a user at a terminal runs it:
// standard input is the terminal, and standard output and error are the terminal or files.

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tamrix::testing {

struct terminal_options {
  std::string prompt;  // once the screen shows this text, `typed` is typed (when not empty)
  std::string typed;
  std::function<void()> when_shown;    // called once the screen shows `prompt`, after typing
  bool out_to_file = false;            // standard output goes to a file instead of the terminal
  bool err_to_file = false;            // standard error goes to a file instead of the terminal
  std::vector<std::string> extra_env;  // NAME=VALUE added to the environment
  std::string program;                 // when set, the binary run instead of the built tamrix
};

struct terminal_result {
  int status = -1;
  std::string screen;  // what the terminal showed, its CR LF line ends turned into LF
  std::string out;     // standard output, when it went to a file
  std::string err;     // standard error, when it went to a file
};

terminal_result run_tamrix_on_terminal(const temp_dir& dir, const std::vector<std::string>& args,
                                       const terminal_options& options = {});

}  // namespace tamrix::testing
