// A run never writes over its own inputs, never writes one file twice, and never leaves a
// half-written output behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

const std::string one_reflection = "MIN = 10\nMAX = 11\n10.5 100 0.1 0.5\n";
const std::string two_reflections = "MIN = 10\nMAX = 11\n10.5 100 0.1 0.5\n10.6 50 0.1 0.5\n";
const std::string stop_lines = " \n Program will be stopped ...\n \n";

struct refusal_case {
  std::string description;  // also the test's name
  std::string input;        // the reflection list file, written as in.txt
  std::vector<std::string> args;
  std::string message;  // the console line
};

class refused_output : public ::testing::TestWithParam<refusal_case> {};

TEST_P(refused_output, stops_before_anything_is_written) {
  const refusal_case& c = GetParam();
  temp_dir dir;
  dir.write("in.txt", c.input);
  dir.write("bg.dat", "10 5\n11 6\n");
  dir.write("tamrix_02.xy", "10 7\n11 8\n");
  std::filesystem::create_hard_link(dir / "in.txt", dir / "link.txt");
  const auto before = dir.files();
  const run_result result = run_tamrix_binary(dir, c.args);

  EXPECT_EQ(result.status, 1) << c.description;
  EXPECT_TRUE(result.out.ends_with(c.message + "\n" + stop_lines)) << c.description << "\n"
                                                                   << result.out;
  // Inputs keep their content; outputs were at most created empty.
  for (const auto& [name, content] : dir.files()) {
    if (before.contains(name)) {
      EXPECT_EQ(content, before.at(name)) << c.description << ": " << name;
    } else {
      EXPECT_EQ(content, "") << c.description << ": " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    cases, refused_output,
    ::testing::Values(refusal_case{"pattern_file_is_the_list",
                                   one_reflection,
                                   {"in.txt", "in.txt"},
                                   "  !! output file in.txt is the input file !!"},
                      refusal_case{"same_file_by_another_path",
                                   one_reflection,
                                   {"in.txt", "./in.txt"},
                                   "  !! output file ./in.txt is the input file !!"},
                      refusal_case{"hard_link",
                                   one_reflection,
                                   {"in.txt", "link.txt"},
                                   "  !! output file link.txt is the input file !!"},
                      refusal_case{"pattern_file_named_like_the_background_curve",
                                   one_reflection,
                                   {"in.txt", "tamrix.bac"},
                                   "  !! output file tamrix.bac is written twice !!"},
                      refusal_case{"pattern_file_named_like_the_plot_list",
                                   two_reflections,
                                   {"in.txt", "tamrix.buf"},
                                   "  !! output file tamrix.buf is written twice !!"},
                      refusal_case{"background_point_file_is_the_pattern_file",
                                   "BACK_FILE=bg.dat\n" + one_reflection,
                                   {"in.txt", "bg.dat"},
                                   "  !! output file bg.dat is the input file !!"},
                      refusal_case{"background_point_file_is_a_per_reflection_file",
                                   "BACK_FILE=tamrix_02.xy\n" + two_reflections,
                                   {"in.txt"},
                                   "  !! output file tamrix_02.xy is the input file !!"}),
    [](const auto& test) { return test.param.description; });

TEST(output_safety, the_same_name_twice_is_fine_when_only_one_is_written) {
  // With one reflection there is no plot list file, so a pattern file of that name is fine.
  temp_dir dir;
  dir.write("in.txt", one_reflection);
  const run_result result = run_tamrix_binary(dir, {"in.txt", "tamrix.buf"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(dir.read("tamrix.buf").starts_with("! Simulated pattern: \r\n"));
}

TEST(output_safety, an_interrupted_run_leaves_old_files_whole_and_no_temporary) {
  temp_dir dir;
  // Fifty reflections on a fine grid: long enough to be interrupted in the grid loop.
  std::string input = "MIN = 0\nMAX = 180\nSTEP = 0.0005\n";
  for (int j = 0; j < 50; ++j) input += std::to_string(3 + 3 * j) + " 100 0.1 0.5\n";
  dir.write("in.txt", input);
  dir.write("tamrix.xy", "old pattern\n");
  dir.write("tamrix.bac", "old background\n");

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::freopen("/dev/null", "r", stdin);
    ::freopen("/dev/null", "w", stdout);
    ::execl(TAMRIX_BINARY, TAMRIX_BINARY, "in.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until the grid loop has written its first temporary data to disk.
  bool writing = false;
  for (int i = 0; i < 1000 && !writing; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with(".tamrix.xy.tamrix-")) writing = true;
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(writing);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  EXPECT_EQ(dir.read("tamrix.xy"), "old pattern\n");
  EXPECT_EQ(dir.read("tamrix.bac"), "old background\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

}  // namespace
}  // namespace tamrix::testing

namespace tamrix::testing {
namespace {

TEST(output_safety, a_symbolic_link_is_written_through_and_stays_a_link) {
  temp_dir dir;
  std::filesystem::create_directory(dir / "data");
  dir.write("data/real.xy", "old\n");
  std::filesystem::create_symlink("data/real.xy", dir / "link.xy");
  dir.write("in.txt", one_reflection);
  const run_result result = run_tamrix_binary(dir, {"in.txt", "link.xy"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xy"));
  EXPECT_TRUE(dir.read("data/real.xy").starts_with("! Simulated pattern: \r\n"));
}

}  // namespace
}  // namespace tamrix::testing

namespace tamrix::testing {
namespace {

TEST(output_safety, a_write_that_fails_midway_leaves_every_file_as_it_was) {
  temp_dir dir;
  dir.write("in.txt", "MIN = 0\nMAX = 180\nSTEP = 0.001\n10 100 0.1 0.5\n20 50 0.1 0.5\n");
  dir.write("tamrix.xy", "old pattern\n");
  dir.write("tamrix_01.xy", "old first reflection\n");
  run_options options;
  options.file_size_limit = 1 << 20;  // each file would need 6.5 MB
  const run_result result = run_tamrix_binary(dir, {"in.txt"}, options);

  EXPECT_EQ(result.status, 16);
  EXPECT_TRUE(result.err.starts_with("tamrix: cannot write \"")) << result.err;
  EXPECT_TRUE(result.err.ends_with("\": File too large\n")) << result.err;
  EXPECT_EQ(dir.read("tamrix.xy"), "old pattern\n");
  EXPECT_EQ(dir.read("tamrix_01.xy"), "old first reflection\n");
  for (const auto& [name, content] : dir.files()) {
    EXPECT_FALSE(name.starts_with(".")) << "temporary left behind: " << name;
    if (name == "tamrix_02.xy" || name == "tamrix.bac") {
      EXPECT_EQ(content, "") << name;
    }
  }
}

}  // namespace
}  // namespace tamrix::testing
