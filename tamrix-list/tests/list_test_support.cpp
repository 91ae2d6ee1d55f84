/*
 * Starts programs as child processes and hands back their exit status with what they wrote. A
 * scratch_dir serves as the child's working directory and briefly holds its captured streams,
 * which run_program reads back and deletes before it returns, so that files_in afterwards sees
 * just what the program and the test left there. Resource limits are set on the test process
 * itself around the spawn, because a child inherits them. The remaining helpers call the tool
 * in-process or load and split text to compare.
 */
#include "list_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run.h"

extern char** environ;

namespace tamrix_list::testing {

scratch_dir::scratch_dir() {
  // mkdtemp replaces the X's in place, so it needs a writable buffer; path_ is copied from it only
  // after the call succeeded.
  std::string pattern = (std::filesystem::temp_directory_path() / "tamrix_list.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void scratch_dir::write(const std::string& name, const std::string& content) const {
  std::ofstream(*this / name, std::ios::binary) << content;
}

std::string scratch_dir::read(const std::string& name) const {
  std::ifstream file(*this / name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

namespace {

// A limit of this process, changed for the child it starts and then given back.
class limit_for_child {
 public:
  // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise the
  // soft one back without privileges. With 0 bytes nothing is changed, and the destructor writes
  // back the same values.
  limit_for_child(int resource, std::uint64_t bytes) : resource_(resource) {
    getrlimit(resource_, &saved_);
    if (bytes == 0) return;
    rlimit changed = saved_;
    changed.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(resource_, &changed);
  }
  ~limit_for_child() { setrlimit(resource_, &saved_); }
  limit_for_child(const limit_for_child&) = delete;
  limit_for_child& operator=(const limit_for_child&) = delete;

 private:
  int resource_;
  rlimit saved_{};
};

pid_t spawn(const std::string& program, posix_spawn_file_actions_t& actions, char** argv,
            const run_setting& setting) {
  // Both objects must outlive the posix_spawn call: the child takes its limits from this process
  // at that moment, and the destructors restore them on either return.
  const limit_for_child file_size(RLIMIT_FSIZE, setting.file_size_limit);
  const limit_for_child memory(RLIMIT_AS, setting.memory_limit);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) return -1;
  return pid;
}

}  // namespace

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const scratch_dir& dir, const run_setting& setting) {
  const std::string out_path = dir / ".stdout";
  const std::string err_path = dir / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (setting.stdout_appended_to.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    // There is no O_CREAT here, so the file has to exist already.
    posix_spawn_file_actions_addopen(&actions, 1, setting.stdout_appended_to.c_str(),
                                     O_WRONLY | O_APPEND, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in the order they were added. The redirections are opened first, so a
  // relative path among them refers to the caller's directory, not to `dir`.
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  std::vector<char*> argv;
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  // argv points into the strings of `all`, which must therefore neither grow nor go away before
  // the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = spawn(program, actions, argv.data(), setting);
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  waitpid(pid, &status, 0);
  program_result result;
  // A child ended by a signal is reported as a shell does it: signal 9 gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (setting.stdout_appended_to.empty()) result.out = dir.read(".stdout");
  result.err = dir.read(".stderr");
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

program_result run_in_process(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  program_result result;
  result.status = run_tamrix_list(args, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::string example(const std::string& name) {
  return std::string(TAMRIX_EXAMPLES_DIR) + "/" + name;
}

std::string golden(const std::string& name) {
  std::ifstream file(std::string(TAMRIX_LIST_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> files_in(const scratch_dir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order; sorting makes the result comparable with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    // Accepts CRLF as well as LF: "a\r\n\r\nb\n" gives "a", "" and "b". A final newline adds no
    // empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tamrix_list::testing
