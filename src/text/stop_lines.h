#pragma once
// The console lines that end a run stopped by its own checks (exit_run_stopped), after the
// messages that say why.

#include <string>
#include <string_view>

#include "text/console.h"

namespace tamrix {

inline constexpr std::string_view stop_line = " Program will be stopped ...";

// Writes " ", " Program will be stopped ...", " " and stops the run with exit_run_stopped; the
// console shows why, and `diagnostic` ("tamrix: ...") says it again on standard error for those
// who read only that.
[[noreturn]] void stop_with_stop_lines(console& con, std::string diagnostic);

}  // namespace tamrix
