#pragma once
// An output text file with the close rule of the run: opening creates a missing file, empty,
// and leaves an existing one untouched; records (each followed by CR LF) are written from the
// start; closing leaves the file exactly as it was when nothing was written, and otherwise
// replaces its whole content by the records written.
//
// The records go to a temporary file beside the named one, renamed over it on close, so the
// named file holds either its old content or the complete new one, never a half-written
// pattern. A file that cannot be created, written or renamed ends the run (exit_file_error).

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tamrix {

class write_queue;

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

  // Space for `n` more bytes at the end of the buffer (n at most 4096); the caller fills them
  // and then calls commit(n). Keeps the hot data-line path free of copies.
  char* reserve(std::size_t n) {
    if (capacity_ - used_ < n) flush_buffer();
    return buffer_.get() + used_;
  }
  void commit(std::size_t n) {
    used_ += n;
    written_ = true;
  }

  // From now on full buffers are handed to `queue` (whose buffers have the same size) instead
  // of being written here; the queue must outlive the file's use of it.
  void use_queue(write_queue* queue) { queue_ = queue; }

  // Creates the temporary file now rather than at the first full buffer, so that a thread
  // that writes the file later never creates one.
  void create_temporary_now() {
    if (temp_fd_ < 0) create_temporary();
  }

  // The close rule above; a file that is not open is left alone.
  void close();

  // Removes the temporary file, if any, and forgets the records: the named file stays as it was.
  void abandon() noexcept;

  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }
  file_identity identity() const { return identity_; }
  const std::string& temporary_name() const { return temp_name_; }

 private:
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
  write_queue* queue_ = nullptr;
};

// The size of every output buffer, the write queue's included.
inline constexpr std::size_t output_buffer_size = 1 << 16;

// The system's text for an error number, e.g. "No such file or directory".
std::string system_reason(int error_number);

}  // namespace tamrix
