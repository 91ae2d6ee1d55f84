#pragma once
// The files a run replaces, put in place together at its end. Each new content waits, complete
// and unnamed, until all take their places, in the order given; the old contents are left
// with no name, held only by open descriptors, and freed together once every file is in place:
// freeing a large file costs the system about as much as writing it (every block is given
// back), so two threads share that work. A kill frees them too, with the process.
//
// Putting one file in place takes several system calls: a short name for the new content, the
// exchange of that name with the file's, the removal of the old content's name. A kill between
// two of them would leave a temporary name behind. So the calls are made by a helper process
// that shares this one's memory and descriptors, holds every signal back and does not stop
// when this process is killed, SIGKILL included: it finishes the placing and ends. Where no
// process can be made, this one makes the calls itself.

#include <string>
#include <vector>

namespace tamrix {

class replacements {
 public:
  replacements() = default;
  replacements(const replacements&) = delete;
  replacements& operator=(const replacements&) = delete;
  // Discards the files not in place (their named files keep what they held) and frees the
  // old contents, on this thread.
  ~replacements();

  // Takes the descriptor `fd` of a complete temporary file, named `temporary` (a name made
  // when the file system has no unnamed files, remembered in the table of temporary files) or
  // unnamed (`temporary` empty), that is to replace the regular file `target` (the path of
  // the output file `name`, after its symbolic links).
  void add(int fd, std::string temporary, std::string target, std::string name);

  // Puts every file added in its place, in the order added. A file that cannot take its place
  // (something other than a file took its place during the run, a name refused) is discarded
  // with every file after it, the files before it stay in place, and the run stops
  // (exit_file_error) naming it.
  void put_in_place();

  // Frees the old contents of the files in place, two at a time.
  void free_old_contents();

  // One file to put in place, as the helper sees it: every path is made beforehand, since the
  // helper may not allocate memory.
  struct placement {
    int fd = -1;               // the new content, until closed
    bool unnamed = false;      // the new content gets the name `temporary` when placed
    std::string temporary;     // the new content's name while it takes the target's place
    std::string through_proc;  // /proc/self/fd/FD, where the descriptor cannot be linked
    std::string target;
    std::string name;
    int old_fd = -1;  // holds the old content once replaced
    int error = 0;    // why the file could not take its place
    bool placed = false;
  };

 private:
  std::vector<placement> entries_;
};

}  // namespace tamrix
