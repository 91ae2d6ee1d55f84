#pragma once
// Running the real tamrix binary in a fresh temporary directory, and reading back every file
// it leaves there.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tamrix::testing {

// A fresh directory, removed with everything in it when the object goes.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  void write(std::string_view name, std::string_view content) const;
  std::string read(std::string_view name) const;
  // Every regular file below the directory, by relative path, with its content.
  std::map<std::string, std::string> files() const;

 private:
  std::string path_;
};

// Changes the working directory, and restores it when it goes.
class cwd_guard {
 public:
  explicit cwd_guard(const std::string& to);
  ~cwd_guard();
  cwd_guard(const cwd_guard&) = delete;
  cwd_guard& operator=(const cwd_guard&) = delete;

 private:
  int saved_;
};

struct run_result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

struct run_options {
  std::string input;                   // standard input (a pipe)
  std::vector<std::string> extra_env;  // NAME=VALUE added to the environment
  std::string path_env;                // when set, replaces PATH
  long file_size_limit = -1;           // when set, the largest file the run may write
  long memory_limit = -1;              // when set, the address space the run may use (bytes)
  long process_limit = -1;             // when set, the processes and threads of its user
  long cpu_seconds = -1;               // when set, the CPU time after which SIGXCPU comes
  long open_files_limit = -1;          // when set, the descriptors the run may hold (hard limit)
  long open_files_soft_limit = -1;     // when set, the same as a soft limit only
  bool as_nobody = false;              // run as user and group 65534 (only when root)
  bool without_proc = false;           // run where /proc is an empty directory (only when root)
};

// The status of a run with `without_proc` where no mount namespace could be made.
inline constexpr int could_not_hide_proc = 125;

// Whether the tests run as root, who may make device nodes and act as another user.
bool running_as_root();

// The user and group that as_nobody runs as.
inline constexpr unsigned nobody_id = 65534;

// Runs `program` (default: the tamrix binary) with `args` in `dir`.
run_result run_program(const std::string& program, const temp_dir& dir,
                       const std::vector<std::string>& args, const run_options& options = {});
run_result run_tamrix_binary(const temp_dir& dir, const std::vector<std::string>& args,
                             const run_options& options = {});

// A free-space stop's message with the free space, which depends on the machine, shown as
// "AVAILABLE": "... needed, AVAILABLE available".
std::string with_free_space_hidden(const std::string& err);

// Text with "\n" line ends turned into CR LF, as every output file is written.
std::string crlf(std::string_view text);

std::string read_file(const std::string& path);

}  // namespace tamrix::testing
