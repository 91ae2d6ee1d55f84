/*
 * Turns the words after the program name into 1-based positions for the keyword, the input name
 * and the output name. The keyword is searched first, because the two names are then the first
 * words left over, wherever the keyword stands. Position 0 means absent throughout.
 */
#include "run/command_line.h"

#include "records/fixed_text.h"
#include "text/letter_case.h"

namespace tamrix {

namespace {

// The word is the keyword when they are equal once the shorter is blank-filled, so trailing
// blanks of a quoted word do not matter.
bool is_keyword(std::string_view word, std::string_view keyword) {
  return trimmed(u_case(word)) == keyword;
}

// Positions start at 1, so a skip value of 0 excludes nothing.
std::int32_t first_position_except(const command_line& cmd, std::int32_t from, std::int32_t skip1,
                                   std::int32_t skip2) {
  const auto n = static_cast<std::int32_t>(cmd.cmd_tokens.size());
  for (std::int32_t i = from; i <= n; ++i) {
    if (i != skip1 && i != skip2) return i;
  }
  return 0;
}

}  // namespace

command_line lecture_ligne_de_commande(std::span<const std::string> words, run_settings& settings) {
  command_line cmd;
  // Words after the tenth are dropped, so a PLOT in eleventh place has no effect.
  for (const std::string& word :
       words.first(std::min<std::size_t>(words.size(), max_command_words))) {
    cmd.cmd_tokens.push_back(word);
  }
  const auto n = static_cast<std::int32_t>(cmd.cmd_tokens.size());
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string& token = cmd.cmd_tokens[static_cast<std::size_t>(i - 1)];
    if (is_keyword(token, "PLOT")) {
      cmd.plot_pos = i;
      settings.plot_flag = true;
      // Only the first keyword counts: in "PLOT PLOT_ALL" the second word becomes the input name.
      break;
    }
    if (is_keyword(token, "PLOT_ALL")) {
      cmd.plot_pos = i;
      settings.plot_all_flag = true;
      break;
    }
  }
  cmd.input_pos = first_position_except(cmd, 1, cmd.plot_pos, 0);
  // Needs input_pos from the line above. "PLOT a b" gives input 2 and output 3; "a PLOT" gives
  // input 1 and output 0.
  cmd.output_pos = first_position_except(cmd, 2, cmd.plot_pos, cmd.input_pos);
  return cmd;
}

}  // namespace tamrix
