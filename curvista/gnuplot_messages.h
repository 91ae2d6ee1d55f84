#pragma once
// What gnuplot writes to its standard error, said in curvista's words.
//
// gnuplot's messages echo the command line with a caret under it and span several lines; they
// never reach the user as they are. Each message that gnuplot is known to give for a picture
// curvista asks of it becomes one line that says what happened and what to do; any other
// becomes one line that says gnuplot gave it. Messages are gathered from a file in the private
// folder (private_folder.h), read after gnuplot has ended.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace curvista {

// What the explanation may name.
struct message_context {
  std::string display;  // the display a window was asked of, e.g. ":0"; empty for a file
  int width = 0;        // the picture's size, as --size gives it
  int height = 0;
};

struct explained_messages {
  std::vector<std::string> warnings;  // one line each, without "curvista: "
  std::string error;                  // the first message that means no picture, if any
  bool display_failed = false;        // the window could not be opened on the display
};

explained_messages explain_gnuplot_messages(std::string_view text, const message_context& context);

// At most this much of gnuplot's standard error is read.
inline constexpr std::size_t max_message_bytes = 64 * 1024;

}  // namespace curvista
