// Inputs at and beyond their limits, run through the real binary: names longer than a line
// buffer, names the system refuses, lines that never end, and letter-case searches through
// trees that loop.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

const std::string list = "MIN=10\nMAX=11\n10.5 100 0.1 0.5\n";
const std::string prompt = " > Enter name file containing the reflexion list: ";

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Nothing of a pattern was written: in.txt is as it was, and the outputs (opening one
// creates it) exist at most empty.
void expect_no_pattern_written(const temp_dir& dir, const std::string& list_content) {
  EXPECT_EQ(dir.read("in.txt"), list_content);
  for (const auto& [name, content] : dir.files()) {
    if (name != "in.txt") {
      EXPECT_EQ(content, "") << name;
    }
  }
}

// A run of `list` in a directory of its own: "tamrix in.txt out.xy".
run_result reference_run(std::string& pattern) {
  const temp_dir dir;
  dir.write("in.txt", list);
  const run_result result = run_tamrix_binary(dir, {"in.txt", "out.xy"});
  pattern = dir.read("out.xy");
  return result;
}

run_options with_input(std::string input) {
  run_options options;
  options.input = std::move(input);
  return options;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Names of 301 and 306 characters, whose first 256 characters name other, existing files:
// those are left alone, and the whole names are read and written.
TEST(long_names, are_used_whole_from_the_command_line_and_the_prompt) {
  std::string expected_pattern;
  const run_result reference = reference_run(expected_pattern);
  ASSERT_EQ(reference.status, 0) << reference.err;

  const temp_dir dir;
  const std::string dirs = std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
  ASSERT_EQ(::mkdir((dir / dirs.substr(0, 100)).c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / dirs).c_str(), 0755), 0);
  const std::string output = dirs + std::string(54, 'v') + std::string(42, 'w') + ".xy";
  const std::string input = dirs + std::string(54, 'i') + std::string(46, 'j') + ".txt";
  ASSERT_EQ(output.size(), 301u);
  ASSERT_EQ(input.size(), 306u);
  dir.write(output.substr(0, 256), "victim\n");
  dir.write(input.substr(0, 256), "not the list\n");
  dir.write(input, list);

  const run_result by_word = run_tamrix_binary(dir, {input, output});
  EXPECT_EQ(by_word.status, 0) << by_word.err;
  EXPECT_EQ(by_word.err, "");
  EXPECT_EQ(by_word.out, replaced(reference.out, "out.xy", output));
  EXPECT_EQ(dir.read(output), expected_pattern);
  EXPECT_EQ(dir.read(output.substr(0, 256)), "victim\n");
  EXPECT_EQ(dir.read(input.substr(0, 256)), "not the list\n");

  const run_result by_answer = run_tamrix_binary(dir, {}, with_input(input + "\n"));
  EXPECT_EQ(by_answer.status, 0) << by_answer.err;
  EXPECT_EQ(by_answer.err, "");
  EXPECT_NE(by_answer.out.find(prompt + "\n"), std::string::npos) << by_answer.out;
  EXPECT_EQ(dir.read("tamrix.xy"), expected_pattern);
  EXPECT_EQ(dir.read(input.substr(0, 256)), "not the list\n");
}

// A name longer than the system allows (a component over 255 bytes, a path over 4095) names
// no file that could exist: the run stops with the system's reason and asks nothing more.
TEST(long_names, the_system_refuses_stop_the_run_with_its_reason) {
  const std::string component(300, 'n');
  const std::string path = "." + std::string(4100, '/') + "in.txt";
  struct row {
    std::string why;
    std::vector<std::string> args;
    std::string answers;
    std::string err;
  };
  const row rows[] = {
      {"the list file word", {component}, "", "cannot open \"" + component + "\""},
      {"a path beyond 4095 bytes", {path}, "", "cannot open \"" + path + "\""},
      {"the list file answer", {}, component + "\nin.txt\n", "cannot open \"" + component + "\""},
      {"the pattern file word", {"in.txt", component}, "", "cannot open \"" + component + ".xy\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const temp_dir dir;
    dir.write("in.txt", list);
    const run_result result = run_tamrix_binary(dir, r.args, with_input(r.answers));
    EXPECT_EQ(result.status, 16);
    EXPECT_EQ(result.err, "tamrix: " + r.err + ": File name too long\n");
    EXPECT_EQ(result.out.find("does not exist"), std::string::npos) << result.out;
    if (r.args.empty()) {
      EXPECT_TRUE(result.out.ends_with(prompt + "\n")) << result.out;
    }
    expect_no_pattern_written(dir, list);
  }
}

// /dev/zero holds one line without an end, and so does a file of a single endless line: the
// run stops at 1 MiB instead of reading for ever.
TEST(long_lines, stop_the_run_at_1_mib_where_it_is) {
  const std::string nuls = std::string(256, '?');
  struct row {
    std::string why;
    std::string list;
    std::string err;
  };
  const row rows[] = {
      {"a background file of /dev/zero", "BACK_FILE=/dev/zero\n" + list,
       "tamrix: /dev/zero:1:1: line is longer than 1 MiB\n    " + nuls + "\n    ^\n"},
      {"a list with a line of 1 MiB and one character",
       list + "! " + std::string((1 << 20) - 1, 'x') + "\n",
       "tamrix: in.txt:4:1: line is longer than 1 MiB\n    ! " + std::string(254, 'x') +
           "\n    ^\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const temp_dir dir;
    dir.write("in.txt", r.list);
    const run_result result = run_tamrix_binary(dir, {"in.txt"});
    EXPECT_EQ(result.status, 8);
    EXPECT_EQ(result.err, r.err);
    expect_no_pattern_written(dir, r.list);
  }
}

TEST(long_lines, a_line_of_1_mib_is_read) {
  std::string expected_pattern;
  reference_run(expected_pattern);
  const temp_dir dir;
  dir.write("in.txt", "! " + std::string((1 << 20) - 2, 'x') + "\n" + list);
  const run_result result = run_tamrix_binary(dir, {"in.txt", "out.xy"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.read("out.xy"), expected_pattern);
}

TEST(long_lines, an_answer_beyond_1_mib_stops_the_run) {
  const temp_dir dir;
  dir.write("in.txt", list);
  const run_result result =
      run_tamrix_binary(dir, {}, with_input(std::string((1 << 20) + 1, 'a') + "\nin.txt\n"));
  EXPECT_EQ(result.status, 8);
  EXPECT_EQ(result.err,
            "tamrix: the answer typed for the name of the reflection list file is longer than 1 "
            "MiB\n");
  EXPECT_TRUE(result.out.ends_with(prompt + "\n")) << result.out;
  expect_no_pattern_written(dir, list);
}

// Symbolic links "a" and "A" to the directory itself: every path of 34 components matches
// each component twice. The search ends, and finds the file where there is one.
TEST(background_file_search, ends_in_a_symbolic_link_loop) {
  const std::string typed = repeated("a/", 34);
  // The same files, reached by a plain tree of 34 directories "a", give the expected run.
  const temp_dir plain;
  std::string deep;
  for (int i = 0; i < 34; ++i) {
    deep += "a/";
    ASSERT_EQ(::mkdir((plain / deep).c_str(), 0755), 0);
  }
  plain.write(deep + "bg.dat", "10 5\n11 7\n");
  plain.write("in.txt", "BACK_FILE=" + typed + "bg.dat\n" + list);
  const run_result expected = run_tamrix_binary(plain, {"in.txt"});
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_NE(expected.out.find(" back_type :            1 \n"), std::string::npos);

  const temp_dir dir;
  ::mkdir((dir / "loop").c_str(), 0755);
  // "A" comes first in byte order and leads into a loop that holds no file.
  ASSERT_EQ(::symlink("loop", (dir / "A").c_str()), 0);
  ASSERT_EQ(::symlink(".", (dir / "a").c_str()), 0);
  ASSERT_EQ(::symlink(".", (dir / "loop/A").c_str()), 0);
  ASSERT_EQ(::symlink(".", (dir / "loop/a").c_str()), 0);
  dir.write("Bg.Dat", "10 5\n11 7\n");
  dir.write("in.txt", "BACK_FILE=" + typed + "bg.dat\n" + list);
  const run_result found = run_tamrix_binary(dir, {"in.txt"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, expected.out);
  EXPECT_EQ(dir.read("tamrix.xy"), plain.read("tamrix.xy"));

  dir.write("in.txt", "BACK_FILE=" + typed + "missing.dat\n" + list);
  const run_result missing = run_tamrix_binary(dir, {"in.txt"});
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_NE(missing.out.find("\n !! file " + repeated("A/", 34) +
                             "MISSING.DAT background file does not exist !!\n"),
            std::string::npos)
      << missing.out;
}

}  // namespace
}  // namespace tamrix::testing
