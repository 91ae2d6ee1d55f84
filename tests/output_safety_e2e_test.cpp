// A run never writes over its own inputs, never writes one file twice, and never leaves a
// half-written output behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace tamrix::testing {
namespace {

const std::string one_reflection = "MIN = 10\nMAX = 11\n10.5 100 0.1 0.5\n";
const std::string two_reflections = "MIN = 10\nMAX = 11\n10.5 100 0.1 0.5\n10.6 50 0.1 0.5\n";
const std::string stop_lines = " \n Program will be stopped ...\n \n";

struct refusal_case {
  std::string description;  // also the test's name
  // Test logs show a case by its name rather than a dump of its bytes.
  friend void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.description; }
  std::string input;  // the reflection list file, written as in.txt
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
  // Standard error says it too: "  !! output file NAME WHY !!" as one line.
  const std::string_view lead = "  !! output file ";
  ASSERT_TRUE(c.message.starts_with(lead) && c.message.ends_with(" !!"));
  EXPECT_EQ(result.err, "tamrix: the output file " +
                            c.message.substr(lead.size(), c.message.size() - lead.size() - 3) +
                            "\n");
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

// A run ended by any signal, even one that cannot be caught, leaves every earlier file as it
// was, the plot list included, and no temporary file. The run is held in its grid loop by a
// background curve that goes to a FIFO nobody reads once the first line has come.
class interrupted_run : public ::testing::TestWithParam<int> {};

TEST_P(interrupted_run, leaves_old_files_whole_and_no_temporary) {
  const int signal_number = GetParam();
  temp_dir dir;
  dir.write("in.txt", "MIN = 0\nMAX = 180\nSTEP = 0.001\n10 100 0.1 0.5\n20 50 0.1 0.5\n");
  const std::map<std::string, std::string> old_files = {{"tamrix.xy", "old pattern\n"},
                                                        {"tamrix_01.xy", "old first reflection\n"},
                                                        {"tamrix_02.xy", "old second reflection\n"},
                                                        {"tamrix.buf", "old plot list\n"}};
  for (const auto& [name, content] : old_files) dir.write(name, content);
  ASSERT_EQ(::mkfifo((dir / "tamrix.bac").c_str(), 0644), 0);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::freopen("/dev/null", "r", stdin);
    ::freopen("/dev/null", "w", stdout);
    ::execl(TAMRIX_BINARY, TAMRIX_BINARY, "in.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const int curve = ::open((dir / "tamrix.bac").c_str(), O_RDONLY);
  ASSERT_GE(curve, 0);
  char first_line[36];
  ASSERT_EQ(::read(curve, first_line, sizeof first_line), 36);  // the grid loop has begun
  ::kill(pid, signal_number);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(curve);

  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), signal_number);
  auto expected = old_files;
  expected["in.txt"] = dir.read("in.txt");
  EXPECT_EQ(dir.files(), expected);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, expected.size() + 1);  // the files and the FIFO, nothing hidden
}

INSTANTIATE_TEST_SUITE_P(signals, interrupted_run,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGXCPU, SIGKILL),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// Every entry of `dir` whose name begins with ".tamrix-": a temporary file of a run.
std::vector<std::string> temporary_names(const temp_dir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tamrix-")) names.push_back(name);
  }
  return names;
}

// The files take their places together at the end of a run, and the old contents are freed
// after. A SIGKILL at the first sight of a new file, in a loop so that it falls at different
// moments of that end, leaves no temporary name, and every file either old or whole and new,
// the plot list new only when every file it names is.
TEST(output_safety, a_kill_as_the_files_take_their_places_leaves_no_temporary_name) {
  std::string list = "MIN = 0\nMAX = 90\nSTEP = 0.005\n";
  for (int j = 1; j <= 5; ++j) list += std::to_string(15 * j) + " 100 0.2 0.5\n";
  temp_dir reference;
  reference.write("in.txt", list);
  ASSERT_EQ(run_tamrix_binary(reference, {"in.txt"}).status, 0);
  const std::map<std::string, std::string> fresh = reference.files();
  ASSERT_EQ(fresh.size(), 9u);

  for (int attempt = 0; attempt < 20; ++attempt) {
    temp_dir dir;
    std::map<std::string, std::string> old_files;
    for (const auto& [name, content] : fresh) old_files[name] = "old " + name + "\n";
    old_files["in.txt"] = list;
    for (const auto& [name, content] : old_files) dir.write(name, content);
    struct stat old_pattern {};
    ASSERT_EQ(::stat((dir / "tamrix.xy").c_str(), &old_pattern), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::freopen("/dev/null", "r", stdin);
      ::freopen("/dev/null", "w", stdout);
      ::execl(TAMRIX_BINARY, TAMRIX_BINARY, "in.txt", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The pattern file takes its place first.
    int status = 0;
    for (;;) {
      struct stat now {};
      if (::stat((dir / "tamrix.xy").c_str(), &now) == 0 && now.st_ino != old_pattern.st_ino) {
        ::kill(pid, SIGKILL);
        break;
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
    }
    ::waitpid(pid, &status, 0);

    // Names are put in place by a process of their own, which a kill of the run does not
    // stop: give it the moment it needs to finish.
    for (int i = 0; i < 500 && !temporary_names(dir).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(temporary_names(dir), std::vector<std::string>{}) << "attempt " << attempt;
    const std::map<std::string, std::string> left = dir.files();
    ASSERT_EQ(left.size(), old_files.size()) << "attempt " << attempt;
    bool all_new = true;
    for (const auto& [name, content] : left) {
      const bool is_new = content == fresh.at(name);
      EXPECT_TRUE(is_new || content == old_files.at(name)) << "attempt " << attempt << ": " << name;
      if (name != "tamrix.buf") all_new = all_new && is_new;
    }
    if (left.at("tamrix.buf") == fresh.at("tamrix.buf")) {
      EXPECT_TRUE(all_new) << "attempt " << attempt << ": the plot list came before its files";
    }
  }
}

// The CPU-time limit is met in the grid loop: the per-reflection files and the background curve
// go to /dev/null, the pattern file to a temporary file that must not be left behind.
TEST(output_safety, a_run_over_its_cpu_time_leaves_no_temporary) {
  temp_dir dir;
  // About 14 s of CPU time on a fast machine, with an optimised build: far above the limit,
  // since on a loaded machine the signal can come a second or two of CPU time late.
  std::string input = "MIN = 0\nMAX = 180\nSTEP = 0.000005\n";
  for (int j = 1; j <= 50; ++j) {
    input += std::to_string(3 * j) + " 100 0.1 0.5\n";
    const std::string number = (j < 10 ? "0" : "") + std::to_string(j);
    std::filesystem::create_symlink("/dev/null", dir / ("tamrix_" + number + ".xy"));
  }
  std::filesystem::create_symlink("/dev/null", dir / "tamrix.bac");
  dir.write("in.txt", input);
  dir.write("tamrix.xy", "old pattern\n");
  run_options options;
  options.cpu_seconds = 1;

  const run_result result = run_tamrix_binary(dir, {"in.txt"}, options);

  EXPECT_EQ(result.status, 128 + SIGXCPU) << result.err;
  // The plot list did not exist: it was created, empty, when opened.
  EXPECT_EQ(dir.files(),
            (std::map<std::string, std::string>{
                {"in.txt", input}, {"tamrix.xy", "old pattern\n"}, {"tamrix.buf", ""}}));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

// Under a limit on its address space, a run either completes with the right files or stops
// with a diagnostic, leaving the earlier files as they were; it never aborts.
TEST(output_safety, a_run_short_of_memory_stops_cleanly_or_completes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here";
#endif
  std::string input = "MIN = 0\nMAX = 180\nSTEP = 0.01\n";
  for (int j = 1; j <= 50; ++j) input += std::to_string(3 * j) + " 100 0.1 0.5\n";
  std::map<std::string, std::string> completed;
  {
    temp_dir dir;
    dir.write("in.txt", input);
    ASSERT_EQ(run_tamrix_binary(dir, {"in.txt"}).status, 0);
    completed = dir.files();
  }
  int stopped = 0;
  int succeeded = 0;
  for (long mib = 4; mib <= 64; mib += 2) {
    temp_dir dir;
    dir.write("in.txt", input);
    dir.write("tamrix.xy", "old pattern\n");
    dir.write("tamrix.buf", "old plot list\n");
    const auto before = dir.files();
    run_options options;
    options.memory_limit = mib << 20;
    const run_result result = run_tamrix_binary(dir, {"in.txt"}, options);
    if (result.status == 127 || result.status == 134) {
      // Too little to load the program, or to make its first exception: it touched nothing.
      EXPECT_EQ(dir.files(), before) << mib << " MiB";
      continue;
    }
    if (result.status == 0) {
      ++succeeded;
      EXPECT_EQ(dir.files(), completed) << mib << " MiB";
      continue;
    }
    ++stopped;
    EXPECT_EQ(result.status, 20) << mib << " MiB: " << result.err;
    EXPECT_EQ(result.err, "tamrix: out of memory\n") << mib << " MiB";
    for (const auto& [name, content] : dir.files()) {
      // Files that did not exist were at most created, empty.
      EXPECT_EQ(content, before.contains(name) ? before.at(name) : "") << mib << " MiB: " << name;
    }
  }
  EXPECT_GT(stopped, 0);
  EXPECT_GT(succeeded, 0);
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
  dir.write("tamrix.buf", "old plot list\n");
  run_options options;
  options.file_size_limit = 1 << 20;  // each file would need 6.5 MB
  const run_result result = run_tamrix_binary(dir, {"in.txt"}, options);

  EXPECT_EQ(result.status, 16);
  EXPECT_TRUE(result.err.starts_with("tamrix: cannot write \"")) << result.err;
  EXPECT_TRUE(result.err.ends_with("\": File too large\n")) << result.err;
  EXPECT_EQ(dir.read("tamrix.xy"), "old pattern\n");
  EXPECT_EQ(dir.read("tamrix_01.xy"), "old first reflection\n");
  EXPECT_EQ(dir.read("tamrix.buf"), "old plot list\n");  // it would name unfinished files
  for (const auto& [name, content] : dir.files()) {
    EXPECT_FALSE(name.starts_with(".")) << "temporary left behind: " << name;
    if (name == "tamrix_02.xy" || name == "tamrix.bac") {
      EXPECT_EQ(content, "") << name;
    }
  }
}

// A run that fails to write leaves the directory as it found it: the files it created go, the
// files that were there stay as they were, and a later run finds no per-reflection file of a
// run that never wrote one.
TEST(output_safety, a_run_that_fails_to_write_leaves_no_file_it_created) {
  const std::string list =
      "MIN = 0\nMAX = 180\nSTEP = 0.01\n10 100 0.1 0.5\n20 50 0.1 0.5\n30 50 0.1 0.5\n";
  // "SSS.xy" has 253 bytes, within the limit of a name; "SSS_01.xy" has 256, beyond it.
  const std::string stem(250, 's');
  struct row {
    std::string why;
    std::vector<std::string> args;
    run_options options;
    std::string err;  // the start of standard error
  };
  run_options small_files;
  small_files.file_size_limit = 100000;  // each file needs 650 kB
  const row rows[] = {
      {"a file size limit", {"in.txt"}, small_files, "tamrix: cannot write \""},
      {"a per-reflection name too long",
       {"in.txt", stem + ".xy"},
       {},
       "tamrix: cannot open \"" + stem + "_01.xy\": File name too long\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    temp_dir dir;
    dir.write("in.txt", list);
    dir.write("tamrix_02.xy", "old second reflection\n");
    const auto before = dir.files();
    const run_result result = run_tamrix_binary(dir, r.args, r.options);
    EXPECT_EQ(result.status, 16);
    EXPECT_TRUE(result.err.starts_with(r.err)) << result.err;
    EXPECT_EQ(dir.files(), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, before.size());  // nothing hidden either

    // Only the file that was there is taken for one of an earlier run.
    dir.write("one.txt", "MIN = 0\nMAX = 1\n0.5 100 0.1 0.5\n");
    const run_result later = run_tamrix_binary(dir, {"one.txt"});
    EXPECT_EQ(later.status, 0);
    EXPECT_EQ(later.err,
              "tamrix: tamrix_02.xy: warning: a per-reflection file of an earlier run is left as "
              "it was\n");
  }
}

// Two runs writing into one directory at once: the second waits for the first to end, so the
// names they share (the background curve, the plot list) end up all from the later run. The
// first is held in opening its pattern file, a FIFO that nobody reads until the second waits.
TEST(output_safety, a_second_run_into_the_same_directory_waits_for_the_first) {
  const std::string first_list = "MIN = 10\nMAX = 11\n10.5 100 0.1 0.5\n10.6 50 0.1 0.5\n";
  const std::string second_list =
      "MIN = 20\nMAX = 22\n20.5 100 0.1 0.5\n21 50 0.1 0.5\n21.5 9 0.1 0.5\n";
  temp_dir reference;
  reference.write("second.txt", second_list);
  ASSERT_EQ(run_tamrix_binary(reference, {"second.txt", "second.xy"}).status, 0);
  temp_dir dir;
  temp_dir logs;
  dir.write("first.txt", first_list);
  dir.write("second.txt", second_list);
  ASSERT_EQ(::mkfifo((dir / "first.xy").c_str(), 0644), 0);

  const auto start = [&](const std::string& list, const std::string& pattern) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::freopen("/dev/null", "r", stdin);
      ::freopen("/dev/null", "w", stdout);
      ::freopen((logs / (list + ".err")).c_str(), "w", stderr);
      ::execl(TAMRIX_BINARY, TAMRIX_BINARY, list.c_str(), pattern.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  };
  const pid_t first = start("first.txt", "first.xy");
  ASSERT_GT(first, 0);
  // The first run holds the lock once it waits for a reader of its pattern file.
  for (int i = 0; i < 500 && !std::filesystem::exists(dir / "tamrix.bac"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const pid_t second = start("second.txt", "second.xy");
  ASSERT_GT(second, 0);
  const std::string note = "tamrix: another run is writing into .; waiting for it to end\n";
  for (int i = 0; i < 500 && read_file(logs / "second.txt.err") != note; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int pattern = ::open((dir / "first.xy").c_str(), O_RDONLY);
  ASSERT_GE(pattern, 0);
  std::string first_pattern;
  char buffer[4096];
  for (ssize_t n = 0; (n = ::read(pattern, buffer, sizeof buffer)) > 0;) {
    first_pattern.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pattern);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_EQ(status, 0);
  ::waitpid(second, &status, 0);
  EXPECT_EQ(status, 0);

  EXPECT_EQ(read_file(logs / "second.txt.err"), note);
  EXPECT_TRUE(first_pattern.starts_with("! Simulated pattern: \r\n"));
  const auto expected = reference.files();
  for (const std::string name :
       {"tamrix.bac", "tamrix.buf", "second.xy", "second_01.xy", "second_03.xy"}) {
    EXPECT_EQ(dir.read(name), expected.at(name)) << name;
  }
}

// Where /proc is missing (a container or chroot without it), an unnamed temporary file could
// not be given its name, so outputs are replaced through short named temporary files. They
// must give the same files and vanish whether the run completes, fails to write or is killed
// by a signal it can catch.
TEST(output_safety, without_proc_named_temporaries_replace_the_outputs_and_never_stay) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the leak checker of the address sanitizer cannot run without /proc";
#endif
  if (!running_as_root()) GTEST_SKIP() << "hiding /proc needs a mount namespace, made as root";
  const std::string input = "MIN = 0\nMAX = 180\nSTEP = 0.01\n10 100 0.1 0.5\n20 50 0.1 0.5\n";
  const std::map<std::string, std::string> old_files = {{"tamrix.xy", "old pattern\n"},
                                                        {"tamrix_01.xy", "old first reflection\n"},
                                                        {"tamrix.buf", "old plot list\n"}};
  const auto fresh_dir = [&](temp_dir& dir) {
    dir.write("in.txt", input);
    for (const auto& [name, content] : old_files) dir.write(name, content);
  };
  const auto no_hidden_file = [](const temp_dir& dir) {
    for (const auto& [name, content] : dir.files()) {
      EXPECT_FALSE(name.starts_with(".")) << "temporary left behind: " << name;
    }
  };
  run_options without_proc;
  without_proc.without_proc = true;

  temp_dir reference;
  fresh_dir(reference);
  ASSERT_EQ(run_tamrix_binary(reference, {"in.txt"}).status, 0);
  temp_dir completed;
  fresh_dir(completed);
  const run_result result = run_tamrix_binary(completed, {"in.txt"}, without_proc);
  if (result.status == could_not_hide_proc) {
    GTEST_SKIP() << "no mount namespace can be made here to hide /proc (a chroot or container)";
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(completed.files(), reference.files());
  no_hidden_file(completed);

  temp_dir failed;
  fresh_dir(failed);
  run_options small_files = without_proc;
  small_files.file_size_limit = 100000;  // each file needs 650 kB
  EXPECT_EQ(run_tamrix_binary(failed, {"in.txt"}, small_files).status, 16);
  for (const auto& [name, content] : old_files) EXPECT_EQ(failed.read(name), content) << name;
  no_hidden_file(failed);

  // Killed by SIGXCPU in its grid loop, the per-reflection files and the curve going nowhere.
  temp_dir killed;
  std::string long_input = "MIN = 0\nMAX = 180\nSTEP = 0.000005\n";  // 14 s of CPU time
  for (int j = 1; j <= 50; ++j) {
    long_input += std::to_string(3 * j) + " 100 0.1 0.5\n";
    const std::string number = (j < 10 ? "0" : "") + std::to_string(j);
    std::filesystem::create_symlink("/dev/null", killed / ("tamrix_" + number + ".xy"));
  }
  std::filesystem::create_symlink("/dev/null", killed / "tamrix.bac");
  killed.write("in.txt", long_input);
  killed.write("tamrix.xy", "old pattern\n");
  run_options short_of_time = without_proc;
  short_of_time.cpu_seconds = 1;
  EXPECT_EQ(run_tamrix_binary(killed, {"in.txt"}, short_of_time).status, 128 + SIGXCPU);
  EXPECT_EQ(killed.read("tamrix.xy"), "old pattern\n");
  no_hidden_file(killed);
}

}  // namespace
}  // namespace tamrix::testing
