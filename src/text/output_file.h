#pragma once
// An output text file with the close rule of the run: opening creates a missing file, empty,
// and leaves an existing one untouched; records (each followed by CR LF) are written from the
// start; closing leaves the file exactly as it was when nothing was written, and otherwise
// replaces its whole content by the records written.
//
// The records go to a temporary file beside the named one, which takes the named file's place
// on close, so the named file holds either its old content or the complete new one, never a
// half-written pattern. A file that cannot be created, written or put in place ends the run
// (exit_file_error).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tamrix {

struct file_identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const file_identity&) const = default;
};

class output_file {
 public:
  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  output_file(output_file&&) noexcept;
  output_file& operator=(output_file&&) noexcept;
  ~output_file();  // discards unwritten records and the temporary file

  // Opens `name` (used as given). Stops the run when it cannot be created or opened for writing.
  void open(std::string_view name);

  // The record followed by CR LF.
  void write_record(std::string_view record);

  // Positioned writes, for several threads writing parts of the file at known places:
  // begin_positioned_writes() writes out what is buffered and returns the file's size, where
  // the next byte goes; the threads then write through descriptor() with pwrite, and
  // end_positioned_writes(size) tells the file its new size, after which records are
  // appended as before. The temporary file is created here, on the calling thread.
  std::uint64_t begin_positioned_writes();
  int descriptor() const { return temp_fd_; }
  void end_positioned_writes(std::uint64_t size);

  // Stops the run for a failed write of this file, with the system's reason for `error`.
  [[noreturn]] void stop_on_write_error(int error) const;

  // The close rule above; a file that is not open is left alone.
  void close();

  // Removes the temporary file, if any, and forgets the records: the named file stays as it was.
  void abandon() noexcept;

  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }
  file_identity identity() const { return identity_; }
  const std::string& temporary_name() const { return temp_name_; }

 private:
  // Space for `n` more bytes at the end of the buffer (n at most its capacity); the caller
  // fills them and then calls commit(n).
  char* reserve(std::size_t n) {
    if (capacity_ - used_ < n) flush_buffer();
    return buffer_.get() + used_;
  }
  void commit(std::size_t n) {
    used_ += n;
    written_ = true;
  }
  void flush_buffer();
  void create_temporary();

  std::string name_;
  std::string replaced_name_;  // the file the records replace: name_, or its link's target
  std::string temp_name_;
  int temp_fd_ = -1;
  bool open_ = false;
  bool written_ = false;
  mode_t mode_ = 0644;
  file_identity identity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::uint64_t size_ = 0;  // bytes in the temporary file
};

// The size of an output file's buffer.
inline constexpr std::size_t output_buffer_size = 1 << 16;

// The system's text for an error number, e.g. "No such file or directory".
std::string system_reason(int error_number);

}  // namespace tamrix
