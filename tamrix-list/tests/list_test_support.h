#pragma once
// What the tamrix-list tests share: a fresh directory, running a program in it, the example
// CIFs, and an in-process run.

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

// Runs `program` with `args` in `dir`, standard input empty.
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const scratch_dir& dir);

// tamrix-list in-process, with the list on `out` unless -o says otherwise.
program_result run_in_process(const std::vector<std::string>& args);

// An example file shipped in examples/.
std::string example(const std::string& name);

std::vector<std::string> lines_of(const std::string& text);

}  // namespace tamrix_list::testing
