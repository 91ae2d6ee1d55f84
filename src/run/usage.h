#pragma once
// The texts of "tamrix --help" and "tamrix --version".

#include <span>
#include <string>
#include <string_view>

namespace tamrix {

[[nodiscard]] std::string_view usage_text();
[[nodiscard]] std::string version_text();

// The text to print when the command line is a lone --help, -h or --version; empty otherwise,
// so every other word, one that begins with a dash included, keeps its meaning as a file name.
[[nodiscard]] std::string informational_text(std::span<const std::string> words);

}  // namespace tamrix
