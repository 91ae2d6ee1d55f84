// The viewer hand-off: a stand-in curvista placed first on PATH records its arguments, its
// working directory, its session and its open files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/terminal_run.h"
#include "support/test_support.h"

namespace tamrix::testing {
namespace {

const std::string two_reflections =
    "MIN = 10\nMAX = 10.1\nSTEP = 0.01\n10.02 100 0.05 0.5\n10.07 50 0.05 0.5\n";

// Installs the stand-in in `bin` and returns the PATH that finds it first.
std::string install_stand_in(const temp_dir& bin, const std::string& record) {
  bin.write("curvista",
            "#!/bin/sh\n"
            "PATH=/usr/bin:/bin\n"  // its own tools, whatever PATH it was started with
            "{\n"
            "  echo \"cwd=$PWD\"\n"
            "  echo \"own_session=$([ \"$(awk '{print $6}' /proc/$$/stat)\" = \"$$\" ] && echo yes "
            "|| echo no)\"\n"
            "  for fd in /proc/$$/fd/*; do echo \"fd=$(readlink \"$fd\")\"; done\n"
            "  echo \"argc=$#\"\n"
            "  for a in \"$@\"; do echo \"arg=[$a]\"; done\n"
            "} > \"" +
                record +
                ".part\"\n"
                "mv \"" +
                record + ".part\" \"" + record + "\"\n");
  ::chmod((bin / "curvista").c_str(), 0755);
  return bin.path() + ":/usr/bin:/bin";
}

// The viewer is not waited for: wait for its record to appear.
std::string wait_for(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (::access(path.c_str(), F_OK) == 0) return read_file(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(no record)";
}

struct viewer_case {
  std::string name;
  // Test logs show a case by its name rather than a dump of its bytes.
  friend void PrintTo(const viewer_case& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> args;
  std::string expected_args;
};

class viewer_start : public ::testing::TestWithParam<viewer_case> {};

TEST_P(viewer_start, starts_curvista_with_the_words_in_the_run_directory_alone) {
  temp_dir dir;
  temp_dir bin;
  const std::string record = bin / "record";
  dir.write("in.txt", two_reflections);
  run_options options;
  options.path_env = install_stand_in(bin, record);
  const run_result result = run_tamrix_binary(dir, GetParam().args, options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const std::string seen = wait_for(record);
  EXPECT_NE(seen.find("cwd=" + dir.path() + "\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("own_session=yes\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find(GetParam().expected_args), std::string::npos) << seen;
  // None of the run's files reaches the viewer.
  EXPECT_EQ(seen.find("fd=" + dir.path() + "/"), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(
    words, viewer_start,
    ::testing::Values(
        viewer_case{"plot", {"in.txt", "PLOT"}, "argc=1\narg=[tamrix.xy]\n"},
        viewer_case{
            "plot_all_first", {"plot_all", "in.txt"}, "argc=2\narg=[tamrix.buf]\narg=[1]\n"},
        viewer_case{"name_with_a_blank",
                    {"in.txt", "my pattern.xy", "Plot"},
                    "argc=1\narg=[my pattern.xy]\n"},
        viewer_case{"name_without_a_dot", {"in.txt", "res", "PLOT"}, "argc=1\narg=[res.xy]\n"},
        // A name that begins with "-" is written so that the viewer cannot take it for an
        // option; every other name, however odd, is passed as it is.
        viewer_case{
            "name_beginning_with_a_dash", {"in.txt", "-h.xy", "PLOT"}, "argc=1\narg=[./-h.xy]\n"},
        viewer_case{"name_beginning_with_a_pipe",
                    {"in.txt", "|touch X.xy", "PLOT"},
                    "argc=1\narg=[|touch X.xy]\n"},
        viewer_case{
            "name_with_a_dash_inside", {"in.txt", "a-b", "PLOT"}, "argc=1\narg=[a-b.xy]\n"}),
    [](const auto& test) { return test.param.name; });

TEST(viewer, without_plot_or_plot_all_nothing_is_started) {
  temp_dir dir;
  temp_dir bin;
  const std::string record = bin / "record";
  dir.write("in.txt", two_reflections);
  run_options options;
  options.path_env = install_stand_in(bin, record);
  const run_result result = run_tamrix_binary(dir, {"in.txt"}, options);
  ASSERT_EQ(result.status, 0) << result.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(::access(record.c_str(), F_OK), 0);
}

// A copy of tamrix alone in a folder of its own, so that the viewer built beside the real one
// is not found there.
std::string lone_tamrix(const temp_dir& bin) {
  const std::string program = bin / "tamrix";
  std::filesystem::copy_file(TAMRIX_BINARY, program);
  return program;
}

const std::string found_nowhere =
    "tamrix: curvista was not found on PATH or beside tamrix; the pattern files are complete\n";

TEST(viewer, a_viewer_found_nowhere_is_reported_and_the_run_still_succeeds) {
  temp_dir dir;
  temp_dir bin;
  const std::string tamrix = lone_tamrix(bin);
  dir.write("in.txt", two_reflections);
  run_options options;
  options.path_env = dir.path();  // a folder without the viewer

  run_result result = run_program(tamrix, dir, {"in.txt", "PLOT"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, found_nowhere +
                            "Unable to spawn process: curvista tamrix.xy#00000002 ... Continue? "
                            "(y/n) \n");
  EXPECT_TRUE(result.out.ends_with("\n  tamrix.xy file has been created.\n\n"));

  result = run_program(tamrix, dir, {"in.txt", "PLOT_ALL"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, found_nowhere +
                            "Unable to spawn process: curvista tamrix.buf 1#00000002 ... "
                            "Continue? (y/n) \n");

  // The message shows the command line as started, a leading "-" written as "./-".
  result = run_program(tamrix, dir, {"in.txt", "-h.xy", "PLOT"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, found_nowhere +
                            "Unable to spawn process: curvista ./-h.xy#00000002 ... Continue? "
                            "(y/n) \n");
  EXPECT_TRUE(result.out.ends_with("\n  -h.xy file has been created.\n\n"));
}

// At a terminal the question waits for its answer; either answer ends the run the same way.
TEST(viewer, a_viewer_found_nowhere_asks_at_a_terminal) {
  temp_dir dir;
  temp_dir bin;
  dir.write("in.txt", two_reflections);
  terminal_options options;
  options.program = lone_tamrix(bin);
  options.extra_env = {"PATH=" + dir.path()};
  options.prompt = "Continue? (y/n) ";
  options.typed = "n\r";
  const terminal_result result = run_tamrix_on_terminal(dir, {"in.txt", "PLOT"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.screen.ends_with("\n  tamrix.xy file has been created.\n\n" + found_nowhere +
                                      "Unable to spawn process: curvista tamrix.xy#00000002 ... "
                                      "Continue? (y/n) n\n"))
      << result.screen;
}

// The build and the package put curvista beside tamrix: it is found there when PATH is empty
// or does not lead to it.
TEST(viewer, the_viewer_beside_tamrix_is_started_when_path_has_none) {
  for (const std::string path : {"", "/nonexistent"}) {
    temp_dir dir;
    temp_dir bin;
    const std::string record = dir.path() + ".record";
    static_cast<void>(install_stand_in(bin, record));
    const std::string tamrix = lone_tamrix(bin);
    dir.write("in.txt", two_reflections);
    run_options options;
    options.extra_env = {"PATH=" + path};
    const run_result result = run_program(tamrix, dir, {"in.txt", "PLOT"}, options);
    EXPECT_EQ(result.status, 0) << path;
    EXPECT_EQ(result.err, "") << path;
    const std::string seen = wait_for(record);
    EXPECT_NE(seen.find("argc=1\narg=[tamrix.xy]\n"), std::string::npos) << path << seen;
    EXPECT_NE(seen.find("cwd=" + dir.path() + "\n"), std::string::npos) << path << seen;
    ::unlink(record.c_str());
  }
}

}  // namespace
}  // namespace tamrix::testing
