#pragma once
// A folder of curvista's own, where gnuplot writes the picture and its messages.
//
// gnuplot is never given a path that the user named: a path resolves differently in its
// process than in ours (/dev/stdin is its command pipe there), and a name can lead anywhere.
// It writes into this folder, made by mkdtemp (mode 0700, so no other user can plant a link or
// read what is drawn) in $TMPDIR, or /tmp when TMPDIR is unset or not a plain absolute path, under
// names of our own; the picture then goes to its place from here (picture_delivery.h).
//
// The folder and the files named through file() are removed when the folder is dropped, and,
// should a terminating signal end the process first, by the signal handler, which also ends the
// gnuplot that writes there (note_drawing_process()).

#include <sys/types.h>

#include <string>
#include <string_view>

namespace curvista {

class private_folder {
 public:
  private_folder();
  private_folder(const private_folder&) = delete;
  private_folder& operator=(const private_folder&) = delete;
  ~private_folder();

  // Empty when the folder was made; otherwise why it could not be.
  const std::string& problem() const { return problem_; }
  const std::string& path() const { return path_; }

  // The path of the file `name` in the folder, remembered for removal. Contract: at most
  // max_files names, each a plain name of a few characters.
  std::string file(std::string_view name);

  static constexpr int max_files = 4;

 private:
  std::string path_;
  std::string problem_;
};

// The gnuplot writing into the folder (-1: none): a terminating signal ends it before the
// folder is removed, so that it cannot put a file back in between.
void note_drawing_process(pid_t pid);

}  // namespace curvista
