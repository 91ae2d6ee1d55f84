// Unit tests of curvista: the child process plumbing, with /bin/cat and /bin/sh standing in for
// gnuplot.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/child_process.h"
#include "curvista/tests/unit/unit_support.h"

namespace curvista {
namespace {

using namespace curvista::testing;

// ---- child processes ----

TEST(find_on_path, skips_entries_that_are_not_executable_files) {
  // Two decoys come before the real program: a file named gnuplot without execute permission, and
  // a directory of that name, whose execute bits mean only that it may be entered. A search that
  // tests the name alone, or the permission alone, would stop at one of them.
  const temporary_directory dir;
  for (const char* sub : {"plain", "folder", "good"}) fs::create_directory(dir.path() / sub);
  dir.write("plain/gnuplot", "not executable");
  fs::create_directory(dir.path() / "folder" / "gnuplot");
  const fs::perms executable = fs::perms::owner_all;
  const std::string good = dir.write("good/gnuplot", "#!/bin/sh\n", executable);
  const std::string path = (dir.path() / "plain").string() + ":" +
                           (dir.path() / "folder").string() + ":" + (dir.path() / "good").string();
  EXPECT_EQ(find_on_path("gnuplot", path.c_str()), good);
  EXPECT_EQ(find_on_path("gnuplot", (dir.path() / "plain").string().c_str()), std::nullopt);
  // An empty or null search path finds nothing; in particular there is no fallback to the current
  // directory.
  EXPECT_EQ(find_on_path("gnuplot", ""), std::nullopt);
  EXPECT_EQ(find_on_path("gnuplot", nullptr), std::nullopt);
}

TEST(run_and_wait, feeds_the_input_and_captures_the_output) {
  const run_outcome outcome =
      run_and_wait("/bin/cat", {}, "hello\nworld\n", output_handling::captured);
  EXPECT_TRUE(outcome.succeeded()) << outcome.describe_failure();
  EXPECT_EQ(outcome.output, "hello\nworld\n");
}

TEST(run_and_wait, writes_input_larger_than_a_pipe_holds) {
  // 4 MiB is far more than a pipe buffers (64 KiB by default on Linux), so the write can finish
  // only while the child is reading.
  const std::string big(4 * 1024 * 1024, 'x');
  const run_outcome outcome = run_and_wait("/bin/cat", {}, big, output_handling::discarded);
  EXPECT_TRUE(outcome.succeeded()) << outcome.describe_failure();
}

TEST(run_and_wait, reports_exit_status_signal_and_a_program_that_cannot_run) {
  const run_outcome failed =
      run_and_wait("/bin/sh", {"-c", "exit 3"}, "", output_handling::discarded);
  EXPECT_TRUE(failed.ran);
  EXPECT_EQ(failed.exit_status, 3);
  // The wording names gnuplot whichever program ran, here the shell.
  EXPECT_EQ(failed.describe_failure(), "gnuplot failed (exit status 3)");

  // The shell kills itself, so there is a signal number to report rather than an exit code.
  const run_outcome killed =
      run_and_wait("/bin/sh", {"-c", "kill -9 $$"}, "", output_handling::discarded);
  EXPECT_FALSE(killed.succeeded());
  EXPECT_EQ(killed.signal_number, 9);

  // A reader that stops early must not take us down with SIGPIPE (not ignored in this test).
  const run_outcome early_exit = run_and_wait(
      "/bin/sh", {"-c", "exit 0"}, std::string(1024 * 1024, 'x'), output_handling::discarded);
  // Only the start is checked: whether the shell exits before or after the input is written
  // depends on timing.
  EXPECT_TRUE(early_exit.ran);

  // A program that could not be executed is told apart from one that ran and failed by `ran`, with
  // the system's reason in `problem`.
  const run_outcome missing =
      run_and_wait("/nonexistent/gnuplot", {}, "", output_handling::discarded);
  EXPECT_FALSE(missing.ran);
  EXPECT_EQ(missing.problem, "cannot run /nonexistent/gnuplot: No such file or directory");
}

TEST(started_program, runs_in_a_session_of_its_own_and_is_waited_for) {
  const temporary_directory dir;
  const std::string marker = (dir.path() / "session").string();
  // The child reads its input, lingers, then writes its session id and its pid.
  const std::string script =
      "cat >/dev/null; sleep 0.2; set -- $(cat /proc/$$/stat); echo \"$6 $$\" > '" + marker + "'";
  // In /proc/PID/stat the sixth field is the session id, which `set --` turns into $6. The cat
  // ends only when its input is closed, so finish() has to close the pipe, and the sleep makes the
  // marker appear late enough to expose a finish() that does not wait.
  started_program started("/bin/sh", {"-c", script}, {output_handling::discarded, true, -1});
  ASSERT_EQ(started.problem(), "");
  EXPECT_TRUE(started.write("commands\n"));
  EXPECT_TRUE(started.finish().succeeded());
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  const std::size_t blank = line.find(' ');
  // Without waiting, the marker would not be there yet, and the line read would be empty and have
  // no blank.
  ASSERT_NE(blank, std::string::npos) << "the program was not waited for";
  // The leader of a session has a pid equal to the session id; a child left in the test's session
  // would show two different numbers.
  EXPECT_EQ(line.substr(0, blank), line.substr(blank + 1)) << "session id and pid differ";
}

TEST(started_program, sends_its_standard_error_where_asked) {
  const temporary_directory dir;
  const std::string errors = (dir.path() / "errors").string();
  // O_CLOEXEC closes this descriptor when the shell is executed, so the text can arrive only
  // through a duplicate made as the child's standard error.
  const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  started_program started("/bin/sh", {"-c", "echo oops >&2"}, {output_handling::discarded, false, fd});
  EXPECT_TRUE(started.finish().succeeded());
  ::close(fd);
  std::ifstream in(errors);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "oops");
}

TEST(started_program, takes_its_input_in_pieces_and_reports_when_it_stopped_reading) {
  started_program cat("/bin/cat", {}, {output_handling::captured, false, -1});
  ASSERT_EQ(cat.problem(), "");
  EXPECT_TRUE(cat.write("one\n"));
  EXPECT_TRUE(cat.write("two\n"));
  const run_outcome outcome = cat.finish();
  EXPECT_TRUE(outcome.succeeded());
  // Both pieces arrive in the order written, with nothing added between them.
  EXPECT_EQ(outcome.output, "one\ntwo\n");

  started_program quitter("/bin/sh", {"-c", "exit 5"}, {output_handling::discarded, false, -1});
  bool accepted = true;
  // The first writes may succeed, because the pipe buffers them or the shell has not exited yet.
  // The loop therefore goes on until one is refused, with a bound of 1000 pieces of 64 KiB so that
  // it ends in any case.
  for (int i = 0; i < 1000 && accepted; ++i) accepted = quitter.write(std::string(65536, 'x'));
  EXPECT_FALSE(accepted);
  // A refused write does not hide the outcome: the real exit status is still collected.
  EXPECT_EQ(quitter.finish().exit_status, 5);
}

}  // namespace
}  // namespace curvista
