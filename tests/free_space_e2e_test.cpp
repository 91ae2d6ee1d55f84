// Room for the output files: a run whose files cannot fit stops before it writes anything,
// every file left as it was; the files of one file system count together, and only what each
// costs there. The small disks are file systems in memory, which only root can mount; the
// tests skip elsewhere. A run that writes more than 1 GiB says so first.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

namespace fs = std::filesystem;

// 16000 grid points: 576000 bytes of data lines in each file; the pattern's header is 362.
const std::string grid_16000 = "MIN = 0\nMAX = 16\nSTEP = 0.001\n10 100 0.1 0.5\n";
// 25000 grid points: 900000 bytes of data lines in each file.
const std::string grid_25000 = "MIN = 0\nMAX = 25\nSTEP = 0.001\n10 100 0.1 0.5\n";
const std::string closing = "\n  tamrix.xy file has been created.\n\n";

// A file system in memory of one MiB, mounted on `path` while the object lives.
class small_disk {
 public:
  explicit small_disk(const std::string& path) : path_(path) {
    if (!running_as_root()) {
      why_not_ = "only root can mount a small file system";
    } else if (::mount("tamrix-test", path.c_str(), "tmpfs", 0, "size=1m") != 0) {
      why_not_ = std::string("cannot mount a small file system here: ") + std::strerror(errno);
    }
  }
  ~small_disk() {
    if (why_not_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
  }
  small_disk(const small_disk&) = delete;
  small_disk& operator=(const small_disk&) = delete;

  // Why there is none, or "" when it is mounted.
  const std::string& why_not() const { return why_not_; }

 private:
  std::string path_;
  std::string why_not_;
};

// The console and files of a run of `input` with `args` on an ordinary disk.
struct reference_run {
  run_result result;
  std::map<std::string, std::string> files;
};

reference_run reference(const std::string& input, const std::vector<std::string>& args) {
  temp_dir dir;
  dir.write("in.txt", input);
  reference_run run{run_tamrix_binary(dir, args), dir.files()};
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  return run;
}

std::size_t entries_in(const std::string& path) {
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path)) ++entries;
  return entries;
}

TEST(free_space_e2e, files_that_fit_one_by_one_but_not_together_are_left_as_they_were) {
  const reference_run ref = reference(grid_16000, {"in.txt"});
  temp_dir dir;
  const small_disk disk(dir.path());
  if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
  dir.write("in.txt", grid_16000);
  dir.write("tamrix.xy", "old pattern\n");
  dir.write("tamrix.bac", "old curve\n");

  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(with_free_space_hidden(result.err),
            "tamrix: not enough free space for \"tamrix.xy\" and 1 other output file on its file "
            "system: 1.1 MiB (1152362 bytes) needed, AVAILABLE available\n");
  // The console is that of the run, up to the grid.
  ASSERT_TRUE(ref.result.out.ends_with(closing));
  EXPECT_EQ(result.out, ref.result.out.substr(0, ref.result.out.size() - closing.size()));
  const std::map<std::string, std::string> kept = {
      {"in.txt", grid_16000}, {"tamrix.xy", "old pattern\n"}, {"tamrix.bac", "old curve\n"}};
  EXPECT_EQ(dir.files(), kept);
  EXPECT_EQ(entries_in(dir.path()), kept.size());  // no temporary file left
}

// The files the run created when it opened them go too: the directory holds what it held.
TEST(free_space_e2e, files_the_stopped_run_created_are_removed) {
  const std::string two_reflections = grid_16000 + "11 50 0.1 0.5\n";
  temp_dir dir;
  const small_disk disk(dir.path());
  if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
  dir.write("in.txt", two_reflections);
  dir.write("tamrix_02.xy", "old second reflection\n");

  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  EXPECT_EQ(result.status, 16);
  const std::map<std::string, std::string> kept = {
      {"in.txt", two_reflections}, {"tamrix_02.xy", "old second reflection\n"}};
  EXPECT_EQ(dir.files(), kept);
  EXPECT_EQ(entries_in(dir.path()), kept.size());
}

TEST(free_space_e2e, files_on_another_file_system_take_no_room_on_this_one) {
  const reference_run ref = reference(grid_16000, {"in.txt"});
  temp_dir elsewhere;
  temp_dir dir;
  const small_disk disk(dir.path());
  if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
  dir.write("in.txt", grid_16000);

  const run_result result = run_tamrix_binary(dir, {"in.txt", elsewhere / "out.xy"});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("tamrix.bac"), ref.files.at("tamrix.bac"));
  EXPECT_EQ(elsewhere.read("out.xy"), ref.files.at("tamrix.xy"));
}

TEST(free_space_e2e, a_device_takes_no_room) {
  const reference_run ref = reference(grid_25000, {"in.txt"});
  temp_dir dir;
  const small_disk disk(dir.path());
  if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
  dir.write("in.txt", grid_25000);
  fs::create_symlink("/dev/null", dir / "tamrix.bac");

  const run_result result = run_tamrix_binary(dir, {"in.txt"});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.read("tamrix.xy"), ref.files.at("tamrix.xy"));
}

// A replaced file is made beside the old one, which is freed only once the new one has taken
// its place: it needs its whole size. A file written in place (it has a second link) reuses
// its own bytes.
TEST(free_space_e2e, a_replaced_file_needs_its_whole_size_and_one_written_in_place_its_growth) {
  const reference_run ref = reference(grid_16000, {"in.txt"});
  const std::string old_pattern(600000, 'x');
  for (const bool second_link : {false, true}) {
    temp_dir dir;
    fs::create_directory(dir / "small");
    const small_disk disk(dir / "small");
    if (!disk.why_not().empty()) GTEST_SKIP() << disk.why_not();
    dir.write("in.txt", grid_16000);
    dir.write("small/out.xy", old_pattern);
    if (second_link) fs::create_hard_link(dir / "small/out.xy", dir / "small/link.xy");

    const run_result result = run_tamrix_binary(dir, {"in.txt", "small/out.xy"});

    if (second_link) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(dir.read("small/link.xy"), ref.files.at("tamrix.xy"));
    } else {
      EXPECT_EQ(result.status, 16);
      EXPECT_EQ(with_free_space_hidden(result.err),
                "tamrix: not enough free space for \"small/out.xy\": 562.9 KiB (576362 bytes) "
                "needed, AVAILABLE available\n");
      EXPECT_EQ(dir.read("small/out.xy"), old_pattern);
      EXPECT_EQ(entries_in(dir / "small"), 1u);
    }
  }
}

// 18 million grid points; the pattern goes into a FIFO whose reader goes away after the first
// bytes, so the run stops early instead of writing 1.2 GiB.
TEST(free_space_e2e, a_run_that_writes_more_than_one_gib_says_so_before_it_starts) {
  temp_dir dir;
  dir.write("in.txt", "MIN = 0\nMAX = 180\nSTEP = 0.00001\n10 100 0.1 0.5\n");
  fs::create_symlink("/dev/null", dir / "tamrix.bac");
  ASSERT_EQ(::mkfifo((dir / "tamrix.xy").c_str(), 0644), 0);
  std::future<void> reader = std::async(std::launch::async, [path = dir / "tamrix.xy"] {
    const int fd = ::open(path.c_str(), O_RDONLY);
    char first[36];
    if (fd < 0) return;
    static_cast<void>(::read(fd, first, sizeof first));
    ::close(fd);
  });

  const run_result result = run_tamrix_binary(dir, {"in.txt"});
  reader.get();

  EXPECT_EQ(result.status, 16);
  EXPECT_EQ(result.err,
            "tamrix: writing 1.2 GiB (1296000434 bytes) of output files\n"
            "tamrix: cannot write \"tamrix.xy\": Broken pipe\n");
}

}  // namespace
}  // namespace tamrix::testing
