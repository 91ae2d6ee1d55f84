#pragma once
// An output text file with the close rule of the run: opening creates a missing file, empty,
// and leaves an existing one untouched; records (each followed by CR LF) are written from the
// start; closing leaves the file exactly as it was when nothing was written, and otherwise
// replaces its whole content by the records written.
//
// How the records reach the file depends on what the name leads to, after following symbolic
// links, the rule careful editors use:
// - a file that did not exist, or a regular file with one link, owned by the running user, in
//   a directory where a temporary file can be made, is replaced: the records go to a temporary
//   file beside it (unnamed where the file system allows, so that nothing is left behind by a
//   run killed in any way), which takes the file's place on close. The named file holds either
//   its old content or the complete new one, never a half-written pattern.
// - any other regular file (a second hard link, another owner, a directory we cannot write) is
//   written in place: from its start, cut after the last record on close. Its other names,
//   owner and links stay; it is not protected against interruption.
// - anything else (a FIFO, a terminal, a device such as /dev/null, a pipe behind
//   /proc/self/fd/1) is written in place too, the bytes in order, with no positioned writes.
// A file that cannot be created, written or put in place ends the run (exit_file_error).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_status.h"
#include "files/replacements.h"

namespace tamrix {

class output_file {
 public:
  // How the file's bytes reach it; see above.
  enum class write_mode { replaced, in_place, in_order };

  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  output_file(output_file&&) noexcept;
  output_file& operator=(output_file&&) noexcept;
  ~output_file();  // discards unwritten records and the temporary file

  // Opens `name` (used as given). Stops the run when it cannot be created or opened for writing.
  void open(std::string_view name);

  // The record followed by CR LF. Contract: the record fits the buffer. The longest the run
  // writes is a plot list line, the name of a file it opened: the system takes no path of
  // 4096 bytes or more, far below the buffer.
  void write_record(std::string_view record);

  // Writes the records buffered so far to the file and gives the buffer's memory back, for a
  // run that keeps thousands of files open; a later record takes a new buffer.
  void write_out();

  // Data written straight to the descriptor, by several threads: begin_data_writes() writes
  // out what is buffered and returns the file's size, where the next byte goes; the threads
  // then write through descriptor(), with pwrite at known places when takes_positioned_writes()
  // and otherwise with write, in order; end_data_writes(size) tells the file its new size,
  // after which records are appended as before.
  [[nodiscard]] std::uint64_t begin_data_writes();
  [[nodiscard]] int descriptor() const { return fd_; }
  [[nodiscard]] bool takes_positioned_writes() const { return mode_ != write_mode::in_order; }
  void end_data_writes(std::uint64_t size);

  // The bytes the file has received from this run so far, buffered or not.
  [[nodiscard]] std::uint64_t bytes_so_far() const { return size_ + used_; }

  // Where the bytes go and what they cost there, before anything has been written: the
  // file system that receives them (a temporary file's, for a replaced file) and the bytes it
  // must still give for the file to end `final_size` bytes long. A replaced file needs its
  // whole size, since the old one is freed only once the new one has taken its place; a file
  // written in place reuses the bytes it has; a FIFO, a terminal or a device needs none.
  // Nothing when the system cannot say.
  struct space_need {
    dev_t device = 0;
    std::uint64_t bytes = 0;
    std::uint64_t available = 0;  // free on the file system for an ordinary user
  };
  [[nodiscard]] std::optional<space_need> space_needed(std::uint64_t final_size) const;

  // Gives a replaced file the disk blocks of its `final_size` bytes at once, without changing
  // its size: the file system then finds room for the whole file in one step instead of at
  // every write. Blocks the file does not fill by the time it takes its place are given back
  // then. Nothing for a file written in place, nor where the file system cannot (a write that
  // finds no room still fails as before).
  void reserve(std::uint64_t final_size);

  // Stops the run for a failed write of this file, with the system's reason for `error`.
  [[noreturn]] void stop_on_write_error(int error) const;

  // The close rule above; a file that is not open is left alone. With `later`, a replaced
  // file takes its place with the others added there (replacements::put_in_place); without
  // it, it takes its place here.
  void close(replacements* later = nullptr);

  // Forgets the records and removes the temporary file, if any: a replaced file stays as it
  // was. A file written in place keeps what reached it.
  void abandon() noexcept;

  // abandon(), then removes the file when this run created it by opening it, and it is still
  // that empty file: after a failure to write, the run leaves no file that was not there.
  void remove_if_created() noexcept;

  const std::string& name() const { return name_; }
  file_identity identity() const { return identity_; }
  write_mode mode() const {
    return mode_;
  }  // for the tests: the run asks takes_positioned_writes()
  bool is_character_device() const { return character_device_; }

 private:
  void flush_buffer();
  void choose_write_mode(int named_fd, const struct stat& st);
  void put_temporary_in_place(replacements* later);

  std::string name_;
  std::string replaced_name_;  // the file the records replace: name_, or its link's target
  std::string temp_name_;      // a named temporary file, where none could be unnamed
  int fd_ = -1;                // the temporary file, or the named file when not replaced
  write_mode mode_ = write_mode::replaced;
  bool open_ = false;
  bool written_ = false;
  bool created_ = false;  // open() created the named file
  bool character_device_ = false;
  mode_t permissions_ = 0644;
  file_identity identity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t size_ = 0;      // bytes that reached fd_
  std::uint64_t reserved_ = 0;  // the bytes whose blocks reserve() took
};

// The size of an output file's buffer.
inline constexpr std::size_t output_buffer_size = 1 << 16;

}  // namespace tamrix
