#include "run/file_naming.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "records/fixed_text.h"
#include "run/command_line.h"
#include "support/command_words.h"
#include "support/console_pipes.h"
#include "support/test_support.h"

namespace tamrix {
namespace {

using testing::joined;
using testing::words;

// One call of choix_des_fichiers with the console on pipes.
struct naming_outcome {
  run_settings settings;
  std::optional<run_stop> stop;
  std::string shown;  // standard output
};

naming_outcome settle_names(const words& typed, std::string_view answers = {},
                            bool terminal = false) {
  naming_outcome outcome;
  testing::console_on_pipes pipes(answers, terminal);
  const command_line cmd = lecture_ligne_de_commande(typed, outcome.settings);
  try {
    choix_des_fichiers(cmd, outcome.settings, pipes.con());
  } catch (const run_stop& stop) {
    outcome.stop = stop;
  }
  outcome.shown = pipes.shown();
  return outcome;
}

using testing::cwd_guard;

// DIR/ddd.../ddd.../ddd.../LEAF, more than 300 characters, its directories made.
std::string long_path_to(const testing::temp_dir& dir, std::string_view leaf) {
  std::string path = dir.path();
  for (int level = 0; level < 3; ++level) {
    path += "/" + std::string(100, static_cast<char>('d' + level));
    ::mkdir(path.c_str(), 0755);
  }
  return path + "/" + std::string(leaf);
}

constexpr std::string_view prompt_shown = " > Enter name file containing the reflexion list: ";

// The format line of the missing-file message, after a line that is open.
std::string missing_shown(std::string_view name) {
  return "\n !! file " + std::string(name) + " does not exist !!";
}

// At the prompt, on a console that is not a terminal: the empty line, the message, the empty
// line, and the next prompt.
std::string asked_again(std::string_view name) {
  return "\n" + missing_shown(name) + "\n\n" + std::string(prompt_shown);
}

TEST(choix_des_fichiers, appends_xy_only_to_a_pattern_name_without_a_dot) {
  const testing::temp_dir dir;
  dir.write("in.txt", "25 100 0.1 0.5\n");
  const std::string in = dir / "in.txt";
  struct row {
    words typed;
    std::string_view output_name;
  };
  const row rows[] = {
      {{in}, "tamrix.xy"},
      {{in, "out"}, "out.xy"},
      {{in, "out.dat"}, "out.dat"},
      {{in, "out."}, "out."},
      // A dot in a directory part counts.
      {{in, "res.d/out"}, "res.d/out"},
      {{in, "../out"}, "../out"},
      {{in, "sub/out"}, "sub/out.xy"},
      {{in, "plot", "plot_all"}, "plot_all.xy"},
      {{"PLOT_ALL", in, "Out"}, "Out.xy"},
      // Trailing blanks of the word are filling: the extension follows the name.
      {{in, "out  "}, "out.xy"},
      {{in, "  lead"}, "  lead.xy"},
      {{in, "out", "extra1", "extra2"}, "out.xy"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "words " << joined(r.typed));
    const naming_outcome got = settle_names(r.typed);
    ASSERT_FALSE(got.stop.has_value());
    EXPECT_EQ(got.settings.input_name, padded(in));
    EXPECT_EQ(got.settings.output_name, padded(r.output_name));
    EXPECT_EQ(got.shown, "");
  }
}

// A name of more than 256 characters is used whole: cut, it would name another file.
TEST(choix_des_fichiers, keeps_long_names_whole) {
  const testing::temp_dir dir;
  const std::string in = long_path_to(dir, "in.txt");
  ASSERT_GT(in.size(), 300u);
  dir.write(in.substr(dir.path().size() + 1), "");
  const std::string name(255, 'n');
  struct row {
    words typed;
    std::string answers;
    std::string input_name;
    std::string output_name;
  };
  const row rows[] = {
      {{in, name}, "", in, name + ".xy"},
      {{in, in + "/../out.dat"}, "", in, in + "/../out.dat"},
      {{"plot"}, in + "\n", in, "tamrix.xy"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "words " << joined(r.typed));
    const naming_outcome got = settle_names(r.typed, r.answers);
    ASSERT_FALSE(got.stop.has_value());
    EXPECT_EQ(got.settings.input_name, r.input_name);
    EXPECT_EQ(got.settings.output_name, padded_name(r.output_name));
  }
}

// A name longer than the system takes is no missing file: no name of a file can be that long,
// so the run stops with the system's reason, whether the name was a word or an answer.
TEST(choix_des_fichiers, stops_at_an_input_name_the_system_refuses) {
  const testing::temp_dir dir;
  dir.write("in.txt", "");
  const std::string component(256, 'c');
  const std::string path = "./" + std::string(4100, '/') + "in.txt";
  struct row {
    words typed;
    std::string answers;
    std::string name;
  };
  const row rows[] = {
      {{component}, "", component},
      {{"plot", dir / component}, "", dir / component},
      // A path beyond 4095 bytes, though every component is short.
      {{path}, "", path},
      {{}, component + "bbbb\n" + (dir / "in.txt") + "\n", component + "bbbb"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "name of " << r.name.size() << " bytes");
    const naming_outcome got = settle_names(r.typed, r.answers);
    ASSERT_TRUE(got.stop.has_value());
    EXPECT_EQ(got.stop->status, exit_file_error);
    EXPECT_EQ(got.stop->diagnostic, "tamrix: cannot open \"" + r.name + "\": File name too long");
    EXPECT_EQ(got.shown, r.typed.empty() ? std::string(prompt_shown) + "\n" : "");
  }
}

TEST(choix_des_fichiers, stops_when_the_named_input_file_is_missing) {
  const testing::temp_dir dir;
  ::mkdir((dir / "a_dir").c_str(), 0755);
  struct row {
    const char* why;
    std::string name;
  };
  const row rows[] = {
      // Nothing of that name.
      {"no such file", dir / "missing.txt"},
      // Something of that name, but not a file.
      {"a directory is no file", dir / "a_dir"},
      // "  /tmp/..." is a relative name starting with blanks: no such file.
      {"leading blanks are part of the name", "  " + (dir / "missing.txt")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const naming_outcome got = settle_names({"plot", r.name, "out"});
    ASSERT_TRUE(got.stop.has_value());
    EXPECT_EQ(got.stop->status, exit_run_stopped);
    EXPECT_EQ(got.stop->diagnostic,
              "tamrix: the reflection list file " + r.name + " does not exist");
    EXPECT_EQ(got.shown, missing_shown(r.name) + "\n Program will be stopped ...\n\n");
  }
}

TEST(choix_des_fichiers, stops_on_an_empty_file_name_word) {
  const testing::temp_dir dir;
  dir.write("in.txt", "");
  const std::string in = dir / "in.txt";
  struct row {
    words typed;
  };
  const row rows[] = {
      // An empty input word, as an unset variable in a script gives.
      {{""}},
      // Blanks only are no name either.
      {{"   "}},
      // The keyword does not count: the empty word names the input file.
      {{"plot", ""}},
      // The pattern file name is checked the same way.
      {{in, ""}},
      {{in, "  "}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "words " << joined(r.typed));
    const naming_outcome got = settle_names(r.typed, in + "\n");
    ASSERT_TRUE(got.stop.has_value());
    EXPECT_EQ(got.stop->status, exit_bad_value);
    EXPECT_NE(got.stop->diagnostic.find("empty file name"), std::string::npos)
        << got.stop->diagnostic;
    // Nothing is asked.
    EXPECT_EQ(got.shown, "");
  }
}

TEST(choix_des_fichiers, asks_until_an_existing_file_is_named) {
  const testing::temp_dir dir;
  dir.write("in.txt", "");
  ::mkdir((dir / "a_dir").c_str(), 0755);
  const std::string in = dir / "in.txt";
  const std::string answers =
      "\n"                        // empty: asked again
      "     \n"                   // blanks only: asked again
      "nosuch\n"                  // missing: message
      "   nosuch  \n"             // leading blanks shown
      "\t\n"                      // a tab is no blank
      + dir / "a_dir" + "\r\n" +  // a directory is no file
      in + "   \n";
  const naming_outcome got = settle_names({"plot"}, answers);
  ASSERT_FALSE(got.stop.has_value());
  EXPECT_EQ(got.settings.input_name, padded(in));
  EXPECT_EQ(got.settings.output_name, padded("tamrix.xy"));
  EXPECT_TRUE(got.settings.plot_flag);
  const std::string p(prompt_shown);
  const std::string expected = p + "\n" + p + "\n" + p + asked_again("nosuch") +
                               asked_again("   nosuch") + asked_again("\t") +
                               asked_again(dir / "a_dir") + "\n";
  EXPECT_EQ(got.shown, expected);
}

TEST(choix_des_fichiers, keeps_the_leading_blanks_of_an_answer) {
  const testing::temp_dir dir;
  dir.write("  lead.txt", "");
  const cwd_guard in_dir(dir.path());
  const naming_outcome got = settle_names({}, "lead.txt\n  lead.txt\n");
  ASSERT_FALSE(got.stop.has_value());
  EXPECT_EQ(got.settings.input_name, padded("  lead.txt"));
  const std::string p(prompt_shown);
  EXPECT_EQ(got.shown, p + asked_again("lead.txt") + "\n");
}

TEST(choix_des_fichiers, stops_at_the_end_of_the_console_input) {
  for (std::string_view answers : {"", "\n", "  \nnosuch\n", "partial answer"}) {
    SCOPED_TRACE(::testing::Message() << "answers [" << answers << "]");
    const naming_outcome got = settle_names({}, answers);
    ASSERT_TRUE(got.stop.has_value());
    EXPECT_EQ(got.stop->status, exit_end_of_input);
    EXPECT_NE(got.stop->diagnostic, "");
  }
}

// The last answer, read as a whole line without a line end, still names the file.
TEST(choix_des_fichiers, accepts_a_last_answer_without_a_line_end) {
  const testing::temp_dir dir;
  dir.write("in.txt", "");
  const naming_outcome got = settle_names({}, dir / "in.txt");
  ASSERT_FALSE(got.stop.has_value());
  EXPECT_EQ(got.settings.input_name, padded(dir / "in.txt"));
}

TEST(choix_des_fichiers, prompts_on_the_same_screen_line_as_the_answer_on_a_terminal) {
  const testing::temp_dir dir;
  dir.write("in.txt", "");
  const naming_outcome got = settle_names({}, "nosuch\n" + (dir / "in.txt") + "\n", true);
  ASSERT_FALSE(got.stop.has_value());
  const std::string p(prompt_shown);
  // The Enter after each answer has ended the screen line.
  EXPECT_EQ(got.shown, p + "\n !! file nosuch does not exist !!\n\n" + p);
}

}  // namespace
}  // namespace tamrix
