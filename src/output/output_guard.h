#pragma once
// Keeps a run from writing over its own inputs, or writing one file twice. Files are compared
// by device and inode, so "./in.txt", "in.txt" and a hard link are the same file.

#include <string>
#include <string_view>
#include <vector>

#include "files/output_file.h"
#include "text/console.h"

namespace tamrix {

class output_guard {
 public:
  explicit output_guard(console& con) : con_(con) {}

  // An input file of the run. Stops the run when an output already opened is that file.
  void add_input(file_identity input);

  // An output file, just opened and not yet written. Stops the run when it is an input or an
  // output already added.
  void add_output(const output_file& file);

 private:
  struct output_entry {
    std::string name;
    file_identity identity;
  };

  [[noreturn]] void refuse(std::string_view name, std::string_view why);

  console& con_;
  std::vector<file_identity> inputs_;
  std::vector<output_entry> outputs_;
};

}  // namespace tamrix
