#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/system_io.h"
#include "files/temporary_files.h"

namespace tamrix {

namespace {

std::string directory_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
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

// Only a regular file that nothing else shares can be replaced by a new file without loss:
// another hard link would keep the old content, another owner would lose the file.
bool may_be_replaced(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

// 1 or 2 when the file `st` describes is the process's standard output or error, else -1.
int standard_stream_of(const struct stat& st) {
  for (const int fd : {1, 2}) {
    struct stat standard {};
    if (::fstat(fd, &standard) == 0 && standard.st_dev == st.st_dev &&
        standard.st_ino == st.st_ino && S_ISREG(st.st_mode)) {
      return fd;
    }
  }
  return -1;
}

// A temporary file that cannot be made for want of rights means the file is written in place.
bool is_refusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

output_file::output_file(output_file&& other) noexcept { *this = std::move(other); }

output_file& output_file::operator=(output_file&& other) noexcept {
  if (this == &other) return *this;
  abandon();
  name_ = std::move(other.name_);
  replaced_name_ = std::move(other.replaced_name_);
  temp_name_ = std::exchange(other.temp_name_, {});
  fd_ = std::exchange(other.fd_, -1);
  mode_ = other.mode_;
  open_ = std::exchange(other.open_, false);
  created_ = std::exchange(other.created_, false);
  written_ = std::exchange(other.written_, false);
  permissions_ = other.permissions_;
  character_device_ = other.character_device_;
  identity_ = other.identity_;
  buffer_ = std::move(other.buffer_);
  used_ = std::exchange(other.used_, 0);
  size_ = std::exchange(other.size_, 0);
  reserved_ = std::exchange(other.reserved_, 0);
  return *this;
}

output_file::~output_file() { abandon(); }

void output_file::open(std::string_view name) {
  abandon();
  name_ = std::string(name);
  // Opening creates the file when it is missing and leaves its content alone otherwise; the
  // content is replaced only on close, and only when something was written. A file this run
  // created is known as such, so that a run that fails can remove it.
  constexpr int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(name_.c_str(), flags);
  created_ = false;
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(name_.c_str(), flags | O_CREAT | O_EXCL, 0666);
    created_ = fd >= 0;
    // A dangling link, or a file made meanwhile by someone else: opened as before.
    if (fd < 0 && errno == EEXIST) fd = ::open(name_.c_str(), flags | O_CREAT, 0666);
  }
  if (fd < 0) stop_on_file_error("open", name_, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    stop_on_file_error("open", name_, error);
  }
  permissions_ = st.st_mode & 07777;
  character_device_ = S_ISCHR(st.st_mode);
  identity_ = {st.st_dev, st.st_ino};
  replaced_name_ = file_behind(name_);
  choose_write_mode(fd, st);
  used_ = 0;
  size_ = 0;
  reserved_ = 0;
  written_ = false;
  open_ = true;
}

void output_file::choose_write_mode(int named_fd, const struct stat& st) {
  if (const int standard_fd = standard_stream_of(st); standard_fd >= 0) {
    // The pattern sent to standard output (/dev/stdout) joins the console's own descriptor,
    // so that the two share one file position instead of writing over each other.
    fd_ = ::fcntl(standard_fd, F_DUPFD_CLOEXEC, 0);
    const int error = errno;
    ::close(named_fd);
    if (fd_ < 0) stop_on_file_error("open", name_, error);
    mode_ = write_mode::in_order;
    return;
  }
  if (may_be_replaced(st)) {
    fd_ = create_temporary(directory_part(replaced_name_), temp_name_);
    if (fd_ >= 0) {
      ::close(named_fd);
      mode_ = write_mode::replaced;
      return;
    }
    const int error = errno;
    if (!is_refusal(error)) {
      ::close(named_fd);
      stop_on_file_error("open", name_, error);
    }
  }
  fd_ = named_fd;
  mode_ = S_ISREG(st.st_mode) ? write_mode::in_place : write_mode::in_order;
}

void output_file::write_record(std::string_view record) {
  assert(open_);
  assert(record.size() + 2 <= output_buffer_size);
  // The buffer is taken at the first record, so that a run holding many files open holds
  // buffers only for those it is writing (see write_out).
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(output_buffer_size);
  if (record.size() + 2 > output_buffer_size - used_) flush_buffer();
  char* out = buffer_.get() + used_;
  std::memcpy(out, record.data(), record.size());
  out[record.size()] = '\r';
  out[record.size() + 1] = '\n';
  used_ += record.size() + 2;
  written_ = true;
}

std::uint64_t output_file::begin_data_writes() {
  assert(open_ && fd_ >= 0);
  flush_buffer();
  return size_;
}

void output_file::write_out() {
  assert(open_ && fd_ >= 0);
  flush_buffer();
  buffer_.reset();
}

void output_file::reserve(std::uint64_t final_size) {
  assert(open_ && fd_ >= 0);
  if (mode_ != write_mode::replaced || final_size == 0) return;
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(final_size)) == 0) {
    reserved_ = final_size;
  }
}

void output_file::stop_on_write_error(int error) const {
  stop_on_file_error("write", name_, error);
}

std::optional<output_file::space_need> output_file::space_needed(std::uint64_t final_size) const {
  assert(open_ && fd_ >= 0);
  struct stat st {};
  struct statvfs fs {};
  if (::fstat(fd_, &st) != 0 || ::fstatvfs(fd_, &fs) != 0) return std::nullopt;
  space_need need;
  need.device = st.st_dev;
  need.available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  if (!S_ISREG(st.st_mode)) return need;
  assert(final_size >= bytes_so_far());
  const auto held = static_cast<std::uint64_t>(st.st_size);
  // The file's bytes go from its start, except in standard output's file (written in order),
  // where the rest goes after what is there, the console's lines and the shell's included.
  std::uint64_t end = final_size;
  if (mode_ == write_mode::in_order) {
    const bool appends = (::fcntl(fd_, F_GETFL) & O_APPEND) != 0;
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    const std::uint64_t next =
        appends || position < 0 ? held : static_cast<std::uint64_t>(position);
    end = next + (final_size - size_);
  }
  need.bytes = end > held ? end - held : 0;
  return need;
}

void output_file::end_data_writes(std::uint64_t size) {
  assert(open_ && size >= size_);
  // Later records are appended with write(), which goes where the file offset points.
  if (takes_positioned_writes() && ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
    stop_on_file_error("write", name_, errno);
  }
  size_ = size;
  written_ = true;
}

void output_file::flush_buffer() {
  if (used_ == 0) return;
  if (const int error = write_all(fd_, std::string_view(buffer_.get(), used_)); error != 0) {
    stop_on_file_error("write", name_, error);
  }
  size_ += used_;
  used_ = 0;
}

void output_file::put_temporary_in_place(replacements* later) {
  // Cutting a file at its own size gives back the reserved blocks past its end. Its content is
  // whole either way, so a file system that refuses only keeps the room taken.
  if (reserved_ > size_) static_cast<void>(::ftruncate(fd_, static_cast<off_t>(size_)));
  // The new file takes the permissions of the one it replaces.
  if (::fchmod(fd_, permissions_) != 0) stop_on_file_error("write", name_, errno);
  if (later != nullptr) {
    later->add(std::exchange(fd_, -1), std::exchange(temp_name_, {}), replaced_name_, name_);
    return;
  }
  replacements alone;
  alone.add(std::exchange(fd_, -1), std::exchange(temp_name_, {}), replaced_name_, name_);
  alone.put_in_place();
  alone.free_old_contents();
}

void output_file::close(replacements* later) {
  if (!open_) return;
  if (!written_) {
    abandon();
    return;
  }
  flush_buffer();
  if (mode_ == write_mode::replaced) {
    put_temporary_in_place(later);
  } else {
    // Written in place: a regular file is cut after the last record.
    if (mode_ == write_mode::in_place && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
      stop_on_file_error("write", name_, errno);
    }
    if (::close(std::exchange(fd_, -1)) != 0) stop_on_file_error("write", name_, errno);
  }
  open_ = false;
  written_ = false;
}

void output_file::abandon() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_name_.empty()) {
    ::unlink(temp_name_.c_str());
    forget_temporary(temp_name_);
  }
  temp_name_.clear();
  open_ = false;
  written_ = false;
  used_ = 0;
  size_ = 0;
}

void output_file::remove_if_created() noexcept {
  abandon();
  if (!std::exchange(created_, false)) return;
  // Only the empty file this run made: one that took its place since is left alone.
  struct stat st {};
  if (::lstat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
      file_identity{st.st_dev, st.st_ino} == identity_) {
    ::unlink(name_.c_str());
  }
}

}  // namespace tamrix
