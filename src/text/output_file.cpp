#include "text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/console.h"
#include "text/run_stop.h"
#include "text/temporary_files.h"

namespace tamrix {

namespace {

[[noreturn]] void stop_on_file_error(std::string_view what, std::string_view name, int error) {
  stop_run(exit_file_error, "tamrix: cannot " + std::string(what) + " \"" + std::string(name) +
                                "\": " + system_reason(error));
}

std::string directory_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string last_component(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// A symbolic link is written through, as opening it for writing would: the new content
// replaces the file it points to, and the link stays.
std::string file_behind(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// Puts the temporary file in the place of `target` in one step, so that a reader finds either
// the old content or the whole new one. The two names are exchanged and the old content,
// now under the temporary name, is removed: on ext4 a plain rename over an existing file
// first pushes the new file's data towards the disk and waits while it does, which would
// cost as much as writing the file. Where names cannot be exchanged, or the target has
// gone, the temporary file is renamed over the target.
bool replace_by_temporary(const std::string& temporary, const std::string& target) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    return ::rename(temporary.c_str(), target.c_str()) == 0;
  }
  if (::unlink(temporary.c_str()) == 0) return true;
  // Something other than a file took the target's place during the run (a directory, say):
  // it gets its place back, and the new content is not kept.
  const int error = errno;
  ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
  errno = error;
  return false;
}

}  // namespace

std::string system_reason(int error_number) { return std::strerror(error_number); }

output_file::output_file(output_file&& other) noexcept { *this = std::move(other); }

output_file& output_file::operator=(output_file&& other) noexcept {
  if (this == &other) return *this;
  abandon();
  name_ = std::move(other.name_);
  replaced_name_ = std::move(other.replaced_name_);
  temp_name_ = std::move(other.temp_name_);
  temp_fd_ = std::exchange(other.temp_fd_, -1);
  open_ = std::exchange(other.open_, false);
  written_ = std::exchange(other.written_, false);
  mode_ = other.mode_;
  identity_ = other.identity_;
  buffer_ = std::move(other.buffer_);
  capacity_ = std::exchange(other.capacity_, 0);
  used_ = std::exchange(other.used_, 0);
  size_ = std::exchange(other.size_, 0);
  other.temp_name_.clear();
  return *this;
}

output_file::~output_file() { abandon(); }

void output_file::open(std::string_view name) {
  abandon();
  name_ = std::string(name);
  // Opening creates the file when it is missing and leaves its content alone otherwise; the
  // content is replaced only on close, and only when something was written.
  const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) stop_on_file_error("open", name_, errno);
  struct stat st {};
  const bool stat_ok = ::fstat(fd, &st) == 0;
  const int stat_error = errno;
  ::close(fd);
  if (!stat_ok) stop_on_file_error("open", name_, stat_error);
  mode_ = st.st_mode & 07777;
  replaced_name_ = file_behind(name_);
  identity_ = {st.st_dev, st.st_ino};
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(output_buffer_size);
  capacity_ = output_buffer_size;
  used_ = 0;
  size_ = 0;
  written_ = false;
  open_ = true;
}

void output_file::write_record(std::string_view record) {
  while (record.size() + 2 > capacity_ - used_) {
    if (used_ == 0) {
      // A record longer than the whole buffer goes out in pieces.
      const std::size_t piece = capacity_ - 2;
      std::memcpy(reserve(piece), record.data(), piece);
      commit(piece);
      record.remove_prefix(piece);
    }
    flush_buffer();
  }
  char* out = buffer_.get() + used_;
  std::memcpy(out, record.data(), record.size());
  out[record.size()] = '\r';
  out[record.size() + 1] = '\n';
  commit(record.size() + 2);
}

std::uint64_t output_file::begin_positioned_writes() {
  flush_buffer();
  if (temp_fd_ < 0) create_temporary();
  return size_;
}

void output_file::stop_on_write_error(int error) const {
  stop_on_file_error("write", name_, error);
}

void output_file::end_positioned_writes(std::uint64_t size) {
  // Later records are appended with write(), which goes where the file offset points.
  if (::lseek(temp_fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
    stop_on_file_error("write", name_, errno);
  }
  size_ = size;
  written_ = true;
}

void output_file::create_temporary() {
  temp_name_ =
      directory_part(replaced_name_) + "." + last_component(replaced_name_) + ".tamrix-XXXXXX";
  const interrupts_held held;
  temp_fd_ = ::mkostemp(temp_name_.data(), O_CLOEXEC);
  if (temp_fd_ < 0) {
    const int error = errno;
    temp_name_.clear();
    stop_on_file_error("write", name_, error);
  }
  register_temporary(temp_name_.c_str());
}

void output_file::flush_buffer() {
  if (used_ == 0) return;
  if (temp_fd_ < 0) create_temporary();
  if (!write_all(temp_fd_, std::string_view(buffer_.get(), used_))) {
    const int error = errno == 0 ? EIO : errno;
    stop_on_file_error("write", name_, error);
  }
  size_ += used_;
  used_ = 0;
}

void output_file::close() {
  if (!open_) return;
  if (!written_) {
    open_ = false;
    return;
  }
  flush_buffer();
  if (temp_fd_ < 0) create_temporary();
  // The new file takes the permissions of the one it replaces.
  const interrupts_held held;
  if (::fchmod(temp_fd_, mode_) != 0 || ::close(std::exchange(temp_fd_, -1)) != 0 ||
      !replace_by_temporary(temp_name_, replaced_name_)) {
    stop_on_file_error("write", name_, errno);
  }
  unregister_temporary(temp_name_.c_str());
  temp_name_.clear();
  open_ = false;
  written_ = false;
}

void output_file::abandon() noexcept {
  if (temp_fd_ >= 0) ::close(std::exchange(temp_fd_, -1));
  if (!temp_name_.empty()) {
    ::unlink(temp_name_.c_str());
    unregister_temporary(temp_name_.c_str());
  }
  temp_name_.clear();
  open_ = false;
  written_ = false;
  used_ = 0;
  size_ = 0;
}

}  // namespace tamrix
