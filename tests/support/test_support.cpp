#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tamrix::testing {

namespace fs = std::filesystem;

temp_dir::temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "tamrix-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them writable again before removing.
  // A symbolic link is left alone: changing its mode would change what it points to, such as
  // /dev/null.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_symlink(ignored)) continue;
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void temp_dir::write(std::string_view name, std::string_view content) const {
  std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
  out << content;
}

cwd_guard::cwd_guard(const std::string& to) : saved_(::open(".", O_RDONLY | O_DIRECTORY)) {
  if (saved_ < 0 || ::chdir(to.c_str()) != 0) throw std::runtime_error("chdir failed");
}

cwd_guard::~cwd_guard() {
  if (::fchdir(saved_) != 0) std::abort();
  ::close(saved_);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string with_free_space_hidden(const std::string& err) {
  const std::string from = "needed, ";
  const std::string to = " available";
  const std::size_t begin = err.find(from);
  const std::size_t end = begin == std::string::npos ? begin : err.find(to, begin);
  if (end == std::string::npos) return err;
  return err.substr(0, begin + from.size()) + "AVAILABLE" + err.substr(end);
}

std::string temp_dir::read(std::string_view name) const { return read_file(*this / name); }

std::map<std::string, std::string> temp_dir::files() const {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    if (entry.is_regular_file()) {
      found[fs::relative(entry.path(), path_).string()] = read_file(entry.path().string());
    }
  }
  return found;
}

namespace {

// Sets the soft limit, and the hard one too unless it is the CPU time, whose hard limit would
// kill with SIGKILL instead of SIGXCPU.
void set_limit(int resource, long value) {
  if (value < 0) return;
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) ::_exit(126);
  limit.rlim_cur = static_cast<rlim_t>(value);
  if (resource != RLIMIT_CPU) limit.rlim_max = limit.rlim_cur;
  if (::setrlimit(resource, &limit) != 0) ::_exit(126);
}

// In a mount namespace of its own, covers /proc with an empty file system: the process then
// sees no /proc/self, as in a container or chroot without /proc mounted. /proc is made
// private first, so that the cover never reaches the namespace the tests run in.
bool hide_proc() {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

run_result run_program(const std::string& program, const temp_dir& dir,
                       const std::vector<std::string>& args, const run_options& options) {
  // Standard input comes from a file, so the child never blocks on a pipe we have not written.
  const std::string input_path =
      dir.path() + "/../" + fs::path(dir.path()).filename().string() + ".stdin";
  {
    std::ofstream in(input_path, std::ios::binary | std::ios::trunc);
    in << options.input;
  }
  const std::string out_path = input_path + ".out";
  const std::string err_path = input_path + ".err";
  // User 65534 may not reach the build (a clone under /root): it runs a copy beside the
  // directory, in the temporary directory everyone can enter.
  const std::string program_copy = input_path + ".program";
  if (options.as_nobody) {
    fs::copy_file(program, program_copy, fs::copy_options::overwrite_existing);
    fs::permissions(program_copy, fs::perms::owner_all | fs::perms::group_exec |
                                      fs::perms::group_read | fs::perms::others_exec |
                                      fs::perms::others_read);
  }
  const std::string& run_path = options.as_nobody ? program_copy : program;

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    const int in = ::open(input_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(out);
    ::close(err);
    for (const std::string& assignment : options.extra_env)
      ::putenv(const_cast<char*>(assignment.c_str()));
    if (!options.path_env.empty()) ::setenv("PATH", options.path_env.c_str(), 1);
    // SIGXFSZ and SIGXCPU keep their default actions, which kill the process: tamrix must
    // ignore the first and clean up after the second.
    set_limit(RLIMIT_FSIZE, options.file_size_limit);
    set_limit(RLIMIT_AS, options.memory_limit);
    set_limit(RLIMIT_CPU, options.cpu_seconds);
    set_limit(RLIMIT_NOFILE, options.open_files_limit);
    if (options.open_files_soft_limit >= 0) {
      rlimit limit{};
      if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
      limit.rlim_cur = static_cast<rlim_t>(options.open_files_soft_limit);
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    if (options.without_proc && !hide_proc()) ::_exit(could_not_hide_proc);
    if (options.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobody_id) != 0 || ::setuid(nobody_id) != 0)) {
      ::_exit(126);
    }
    // Set after changing user: the limit counts the processes of the user the run is.
    set_limit(RLIMIT_NPROC, options.process_limit);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(run_path.c_str(), argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  run_result result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  ::unlink(input_path.c_str());
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  if (options.as_nobody) ::unlink(program_copy.c_str());
  return result;
}

run_result run_tamrix_binary(const temp_dir& dir, const std::vector<std::string>& args,
                             const run_options& options) {
  return run_program(TAMRIX_BINARY, dir, args, options);
}

std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace tamrix::testing
