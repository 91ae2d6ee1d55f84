#include "base/file_status.h"

#include <cerrno>
#include <string>

#include "base/system_io.h"

namespace tamrix {

file_identity identity_of_fd(int fd, std::string_view name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) stop_on_file_error("read", name, errno);
  return identity_from(st);
}

file_identity identity_of_path(std::string_view path) {
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0) stop_on_file_error("read", path, errno);
  return identity_from(st);
}

namespace {

// What `name` leads to, or nothing. A name holding a NUL byte (typed at the prompt) names
// nothing the system could open.
bool stat_of(std::string_view name, struct stat& st) {
  if (name.find('\0') != std::string_view::npos) return false;
  return ::stat(std::string(name).c_str(), &st) == 0;
}

}  // namespace

bool file_exists(std::string_view name) {
  struct stat st {};
  return stat_of(name, st) && !S_ISDIR(st.st_mode);
}

bool path_exists(std::string_view name) {
  struct stat st {};
  return stat_of(name, st);
}

}  // namespace tamrix
