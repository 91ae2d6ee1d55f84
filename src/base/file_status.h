#pragma once
// What a name or a descriptor leads to: whether a file exists, and which file it is.

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

namespace tamrix {

// A file as the system knows it: "./in.txt", "in.txt" and a hard link are the same file.
struct file_identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const file_identity&) const = default;
};

[[nodiscard]] inline file_identity identity_from(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// The identity of an open file descriptor or of a named file; stops the run (exit_file_error,
// "cannot read") when it cannot be had.
[[nodiscard]] file_identity identity_of_fd(int fd, std::string_view name);
[[nodiscard]] file_identity identity_of_path(std::string_view path);

// True when `name` (used as given) names something that is not a directory. A name holding a
// NUL byte names nothing.
[[nodiscard]] bool file_exists(std::string_view name);

// True when `name` names anything, a directory included; a name holding a NUL byte names
// nothing.
[[nodiscard]] bool path_exists(std::string_view name);

}  // namespace tamrix
