/*
 * Checks how a list of typed words becomes positions, kept words and plot flags. Each test passes
 * a word list and a run_settings to lecture_ligne_de_commande, which returns the positions and the
 * kept words in a command_line and raises the flags in the settings it was given. Both have to be
 * looked at together, since the keyword's position is in one and its kind in the other.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_settings.h"
#include "support/command_words.h"

namespace tamrix {
namespace {

using testing::joined;
using testing::words;

TEST(lecture_ligne_de_commande, finds_the_keyword_and_the_file_name_positions) {
  struct row {
    words typed;
    std::int32_t plot_pos;
    std::int32_t input_pos;
    std::int32_t output_pos;
    bool plot_flag;
    bool plot_all_flag;
  };
  // Positions count from 1, and 0 means that there is no such word. The keyword's place is skipped
  // when the file names are found: {in.txt, Plot_All, out} has the keyword at 2, so the input is
  // at 1 and the output at 3.
  const row rows[] = {
      {{}, 0, 0, 0, false, false},
      {{"in.txt"}, 0, 1, 0, false, false},
      {{"in.txt", "out"}, 0, 1, 2, false, false},
      {{"PLOT"}, 1, 0, 0, true, false},
      {{"plot", "in.txt", "out"}, 1, 2, 3, true, false},
      {{"in.txt", "Plot_All", "out"}, 2, 1, 3, false, true},
      {{"in.txt", "out", "PLOT", "extra"}, 3, 1, 2, true, false},
      // Only the first keyword counts; the later one names the pattern file.
      {{"in.txt", "plot", "plot_all"}, 2, 1, 3, true, false},
      {{"plot_all", "plot"}, 1, 2, 0, false, true},
      {{"PLOT_ALL", "in.txt", "out", "plot"}, 1, 2, 3, false, true},
      // Words that only begin with a keyword are file names.
      {{"PLOTS"}, 0, 1, 0, false, false},
      {{"in.txt", "PLOT_ALL2"}, 0, 1, 2, false, false},
      {{"in.txt", "PLO"}, 0, 1, 2, false, false},
      // Trailing blanks do not matter in the comparison; leading blanks do.
      {{"plot "}, 1, 0, 0, true, false},
      {{"in.txt", "plot_all  "}, 2, 1, 0, false, true},
      {{" plot"}, 0, 1, 0, false, false},
      // An empty word is a word: it takes its position.
      {{"", "in.txt"}, 0, 1, 2, false, false},
      {{"in.txt", "out", "extra1", "extra2"}, 0, 1, 2, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "words " << joined(r.typed));
    // The flags are results written into this object, so each row takes a new one and cannot see a
    // flag raised by the row before.
    run_settings settings;
    const command_line cmd = lecture_ligne_de_commande(r.typed, settings);
    EXPECT_EQ(cmd.plot_pos, r.plot_pos);
    EXPECT_EQ(cmd.input_pos, r.input_pos);
    EXPECT_EQ(cmd.output_pos, r.output_pos);
    EXPECT_EQ(settings.plot_flag, r.plot_flag);
    EXPECT_EQ(settings.plot_all_flag, r.plot_all_flag);
    // The keyword stays among the kept words, so position p is element p - 1 of cmd_tokens.
    EXPECT_EQ(cmd.cmd_tokens, r.typed);
  }
}

TEST(lecture_ligne_de_commande, matches_the_keyword_in_any_letter_case) {
  for (const char* word : {"PLOT", "plot", "Plot", "pLoT"}) {
    SCOPED_TRACE(word);
    run_settings settings;
    EXPECT_EQ(lecture_ligne_de_commande(words{"in.txt", word}, settings).plot_pos, 2);
    EXPECT_TRUE(settings.plot_flag);
    EXPECT_FALSE(settings.plot_all_flag);
  }
  for (const char* word : {"PLOT_ALL", "plot_all", "Plot_All", "pLOT_aLL"}) {
    SCOPED_TRACE(word);
    run_settings settings;
    EXPECT_EQ(lecture_ligne_de_commande(words{word}, settings).plot_pos, 1);
    EXPECT_FALSE(settings.plot_flag);
    EXPECT_TRUE(settings.plot_all_flag);
  }
}

TEST(lecture_ligne_de_commande, keeps_each_word_whole) {
  const words typed = {"my file.txt", "a,b", "'q' \"r\"", "dir/sub/x", "  lead"};
  run_settings settings;
  EXPECT_EQ(lecture_ligne_de_commande(typed, settings).cmd_tokens, typed);
}

TEST(lecture_ligne_de_commande, keeps_the_first_ten_words) {
  // Twelve words with the keyword eleventh, just past the ten that are kept. The file names are
  // then w1 and w2, as on a line without a keyword.
  const words typed = {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10", "plot", "w12"};
  run_settings settings;
  const command_line cmd = lecture_ligne_de_commande(typed, settings);
  EXPECT_EQ(cmd.cmd_tokens, words(typed.begin(), typed.begin() + 10));
  // The eleventh word was not kept, so it is no keyword.
  EXPECT_EQ(cmd.plot_pos, 0);
  EXPECT_FALSE(settings.plot_flag);
  EXPECT_EQ(cmd.input_pos, 1);
  EXPECT_EQ(cmd.output_pos, 2);
}

}  // namespace
}  // namespace tamrix
