// What each kind of output gets: a FIFO, a device or a pipe receives the bytes of the file in
// order and stays what it is; a file that others share (a second link, another owner, a
// directory we cannot write) is written in place; names of any length the system accepts work.
// Each case is compared with the files of the same run made as plain new files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

namespace fs = std::filesystem;

const std::string two_reflections =
    "MIN = 10\nMAX = 12\nSTEP = 0.001\n10.5 100 0.1 0.5\n11.5 50 0.1 0.5\n";

// The files that a run of `input` with `args` leaves in a directory of its own.
std::map<std::string, std::string> reference_files(const std::string& input,
                                                   const std::vector<std::string>& args) {
  temp_dir dir;
  dir.write("in.txt", input);
  const run_result result = run_tamrix_binary(dir, args);
  EXPECT_EQ(result.status, 0) << result.err;
  return dir.files();
}

struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Everything that arrives through the FIFO `path`, read on another thread.
std::future<std::string> read_fifo(const std::string& path) {
  return std::async(std::launch::async, [path] { return read_file(path); });
}

// Many blocks of grid points, shared by the two threads, must reach the FIFO in grid order.
const std::string fine_grid =
    "MIN = 0\nMAX = 180\nSTEP = 0.001\n10.5 100 0.1 0.5\n90 50 1 0.2\n170 20 0.5 1\n";

TEST(output_kinds, a_fifo_gets_the_pattern_in_order_and_stays_a_fifo) {
  const auto expected = reference_files(fine_grid, {"in.txt"});
  temp_dir dir;
  dir.write("in.txt", fine_grid);
  ASSERT_EQ(::mkfifo((dir / "tamrix.xy").c_str(), 0644), 0);
  std::future<std::string> received = read_fifo(dir / "tamrix.xy");

  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(received.get(), expected.at("tamrix.xy"));
  EXPECT_TRUE(S_ISFIFO(status_of(dir / "tamrix.xy").st_mode));
  for (const auto& [name, content] : dir.files()) {
    EXPECT_EQ(content, expected.at(name)) << name;
  }
}

TEST(output_kinds, a_link_to_dev_null_discards_the_curve_and_stays_a_link) {
  const auto expected = reference_files(two_reflections, {"in.txt"});
  temp_dir dir;
  dir.write("in.txt", two_reflections);
  fs::create_symlink("/dev/null", dir / "tamrix.bac");

  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(fs::read_symlink(dir / "tamrix.bac"), "/dev/null");
  EXPECT_TRUE(S_ISCHR(status_of("/dev/null").st_mode));
  auto files = expected;
  files.erase("tamrix.bac");
  EXPECT_EQ(dir.files(), files);
}

TEST(output_kinds, a_device_node_stays_a_device) {
  if (!running_as_root()) GTEST_SKIP() << "only root can make a device node";
  const auto expected = reference_files(two_reflections, {"in.txt", "null.xy"});
  temp_dir dir;
  dir.write("in.txt", two_reflections);
  ASSERT_EQ(::mknod((dir / "null.xy").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);

  const run_result result = run_tamrix_binary(dir, {"in.txt", "null.xy"});

  ASSERT_EQ(result.status, 0) << result.err;
  const struct stat st = status_of(dir / "null.xy");
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  auto files = expected;
  files.erase("null.xy");
  EXPECT_EQ(dir.files(), files);
}

// Standard output as a pipe: the pattern goes through it, before the console text that is
// written at the end.
TEST(output_kinds, the_pattern_can_go_to_standard_output) {
  const auto expected = reference_files(fine_grid, {"in.txt"});
  temp_dir dir;
  dir.write("in.txt", fine_grid);
  fs::create_symlink("/proc/self/fd/1", dir / "out.xy");
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_ends[0]);
    ::dup2(pipe_ends[1], 1);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(TAMRIX_BINARY, TAMRIX_BINARY, "in.txt", "out.xy", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string received;
  char chunk[65536];
  for (ssize_t n; (n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
    received.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);

  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << received;
  EXPECT_TRUE(received.starts_with(expected.at("tamrix.xy")));
  EXPECT_TRUE(received.ends_with("\n  out.xy file has been created.\n\n")) << received;
  EXPECT_EQ(fs::read_symlink(dir / "out.xy"), "/proc/self/fd/1");
}

TEST(output_kinds, a_file_with_a_second_link_is_written_in_place_and_keeps_it) {
  const auto expected = reference_files(two_reflections, {"in.txt"});
  temp_dir dir;
  dir.write("in.txt", two_reflections);
  dir.write("tamrix.xy", std::string(1 << 20, 'x'));  // longer than the new content
  fs::create_hard_link(dir / "tamrix.xy", dir / "other_name.xy");
  const ino_t inode = status_of(dir / "tamrix.xy").st_ino;

  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  ASSERT_EQ(result.status, 0) << result.err;
  const struct stat st = status_of(dir / "tamrix.xy");
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(dir.read("other_name.xy"), expected.at("tamrix.xy"));
  auto files = expected;
  files["other_name.xy"] = expected.at("tamrix.xy");
  EXPECT_EQ(dir.files(), files);
}

TEST(output_kinds, a_file_of_another_owner_keeps_its_owner) {
  if (!running_as_root()) GTEST_SKIP() << "only root can give a file to another user";
  const auto expected = reference_files(two_reflections, {"in.txt"});
  temp_dir dir;
  dir.write("in.txt", two_reflections);
  dir.write("tamrix.xy", "old\n");
  ASSERT_EQ(::chown((dir / "tamrix.xy").c_str(), nobody_id, nobody_id), 0);

  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(status_of(dir / "tamrix.xy").st_uid, nobody_id);
  EXPECT_EQ(dir.files(), expected);
}

// The outputs exist and may be written, but no temporary file can be made beside them.
TEST(output_kinds, files_in_a_directory_we_cannot_write_are_written_in_place) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to run as another user";
  const auto expected = reference_files(two_reflections, {"in.txt"});
  temp_dir dir;
  dir.write("in.txt", two_reflections);
  for (const char* name :
       {"tamrix.xy", "tamrix.bac", "tamrix.buf", "tamrix_01.xy", "tamrix_02.xy"}) {
    dir.write(name, "old content, longer than nothing\n");
    fs::permissions(dir / name, fs::perms::all);
  }
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  run_options options;
  options.as_nobody = true;

  const run_result result = run_tamrix_binary(dir, {"in.txt"}, options);

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.files(), expected);
}

// A last component of 250 bytes leaves no room for a longer temporary name beside it.
TEST(output_kinds, a_name_as_long_as_the_file_system_allows_works) {
  const std::string stem(247, 'p');
  const auto expected = reference_files(two_reflections, {"in.txt", stem + ".xy"});
  temp_dir dir;
  dir.write("in.txt", two_reflections);
  dir.write(stem + ".xy", "old\n");

  const run_result result = run_tamrix_binary(dir, {"in.txt", stem + ".xy"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.files(), expected);
}

TEST(output_kinds, a_helper_thread_that_cannot_start_leaves_the_work_to_one_thread) {
  const std::string input = "MIN = 0\nMAX = 180\nSTEP = 0.001\n10.5 100 0.1 0.5\n90 50 1 0.2\n";
  const auto expected = reference_files(input, {"in.txt"});
  temp_dir dir;
  dir.write("in.txt", input);
  fs::permissions(dir.path(), fs::perms::all);
  run_options options;
  options.process_limit = 1;              // the run itself: no thread more
  options.as_nobody = running_as_root();  // root is not held by the limit
  // The leak checker of a sanitizer build needs a thread of its own at exit.
  options.extra_env = {"ASAN_OPTIONS=detect_leaks=0"};

  const run_result result = run_tamrix_binary(dir, {"in.txt"}, options);

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.files(), expected);
}

}  // namespace
}  // namespace tamrix::testing
