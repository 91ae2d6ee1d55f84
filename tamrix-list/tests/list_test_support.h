#pragma once
// What the tamrix-list tests share: a fresh directory, running a program in it, the example
// CIFs, and an in-process run.

#include <cstdint>
#include <string>
#include <vector>

namespace tamrix_list::testing {

// A fresh directory, removed with everything in it when the object goes.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

struct program_result {
  int status = -1;
  std::string out;
  std::string err;
};

// What a program run gets besides its arguments: where its standard output goes, and limits
// on the files it writes and the memory it takes (ulimit -f, ulimit -v), in bytes.
struct run_setting {
  std::string stdout_appended_to;  // a file standard output appends to; empty: captured
  std::uint64_t file_size_limit = 0;  // 0: none
  std::uint64_t memory_limit = 0;     // 0: none
};

// Runs `program` with `args` in `dir`, standard input empty.
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const scratch_dir& dir, const run_setting& setting = {});

// tamrix-list in-process, with the list on `out` unless -o says otherwise.
program_result run_in_process(const std::vector<std::string>& args);

// An example file shipped in examples/.
std::string example(const std::string& name);

// The content of a file of tests/golden/.
std::string golden(const std::string& name);

// The names of the files in `dir`, sorted.
std::vector<std::string> files_in(const scratch_dir& dir);

std::vector<std::string> lines_of(const std::string& text);

}  // namespace tamrix_list::testing
