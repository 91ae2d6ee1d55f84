#pragma once
// The old contents of the files a run replaces. A replaced file takes its place by exchanging
// names with its temporary file, which leaves the old content under the temporary name; removing
// it costs the system about as much as writing it (every page of it is dropped), so the old
// contents of all the files are removed together once every file is in place, by two threads.
// Until then each stays in the table of temporary files, so that an interrupt removes it.

#include <string>
#include <vector>

namespace tamrix {

class old_contents {
 public:
  old_contents() = default;
  old_contents(const old_contents&) = delete;
  old_contents& operator=(const old_contents&) = delete;
  // Removes what is left (after a stop), on this thread only.
  ~old_contents();

  // The old content of `target` (the output file `name`) now under the remembered temporary
  // name `temporary`.
  void add(std::string temporary, std::string target, std::string name);

  // Removes every old content and forgets its temporary name. When one cannot be removed, the
  // first such file in the order they were added gets its old content back and the run stops
  // (exit_file_error), as when the file could not take its place.
  void remove_all();

 private:
  struct entry {
    std::string temporary;
    std::string target;
    std::string name;
    int error = 0;
    bool done = false;
  };
  std::vector<entry> entries_;
};

}  // namespace tamrix
