#pragma once
// The command line: the words after the program name, the keywords PLOT and PLOT_ALL, and the
// positions of the words that name the reflection list file and the pattern file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/run_settings.h"

namespace tamrix {

inline constexpr int max_command_words = 10;

struct command_line {
  std::vector<std::string> cmd_tokens;  // at most 10 words, each used whole
  std::int32_t plot_pos = 0;            // 1-based; 0 when absent
  std::int32_t input_pos = 0;
  std::int32_t output_pos = 0;
};

// Splits nothing: each word arrived whole and is kept whole, blanks, commas, quotes and slashes
// included, since a path re-read by the free-format rules would stop at its first slash. Finds
// the first PLOT or PLOT_ALL word (any letter case, the whole word) and sets the flag it
// names in `settings`. Writes nothing.
[[nodiscard]] command_line lecture_ligne_de_commande(std::span<const std::string> words,
                                                     run_settings& settings);

}  // namespace tamrix
