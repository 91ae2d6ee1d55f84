#pragma once

#include <string>
#include <vector>

namespace tamrix::testing {

// The words of a command line, as the command line tests type them.
using words = std::vector<std::string>;

// Each word in brackets, so that empty words and blanks show in a failure's trace.
inline std::string joined(const words& w) {
  std::string out;
  for (const std::string& word : w) out += "[" + word + "]";
  return out;
}

}  // namespace tamrix::testing
