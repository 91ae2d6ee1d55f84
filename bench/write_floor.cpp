// The cost of merely writing a run's bytes: the same files, the same number of data lines of
// the same length, in writes of the same size as tamrix makes for that many files, from one
// thread, with the cheapest fixed formatting and no profile evaluation. The whole-run
// benchmark divides each case's time by this floor.
//
//   write_floor NPTS NFILES [atomic | bytes]
//
// Without a mode, each file is truncated and written in place. With "atomic", each file is
// written the way tamrix replaces its outputs: to a temporary file beside it, whose name is
// then exchanged with the file's, and the old content removed.
//
// With "bytes", the cost of the bytes alone, the hardest floor: the old files are unlinked
// first, then two threads take whole files in turn and write each as one pre-filled line
// repeated, in writes of 256 KiB: no computing, no formatting, no two threads in one file.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/quiet_thread.h"
#include "files/write_sizes.h"

namespace {

constexpr std::size_t line_length = 36;

struct floor_file {
  int fd = -1;
  std::string name;
  std::string temp;
  std::unique_ptr<char[]> buffer;
  std::size_t size = 0;
  std::size_t used = 0;

  void flush() {
    const char* p = buffer.get();
    std::size_t left = used;
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n <= 0) std::exit(1);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    used = 0;
  }
};

std::string floor_name(long f) { return "floor_" + std::to_string(f) + ".xy"; }

// The pre-filled piece every write of the bytes floor sends: the same line over and over.
constexpr std::size_t bytes_write_size = std::size_t{256} << 10;

bool write_repeated(int fd, const char* piece, std::uint64_t bytes) {
  while (bytes > 0) {
    const std::size_t want =
        bytes < bytes_write_size ? static_cast<std::size_t>(bytes) : bytes_write_size;
    const ssize_t n = ::write(fd, piece, want);
    if (n <= 0) return false;
    bytes -= static_cast<std::uint64_t>(n);
  }
  return true;
}

int bytes_floor(long npts, long nfiles) {
  for (long f = 0; f < nfiles; ++f) ::unlink(floor_name(f).c_str());
  const auto piece = std::make_unique<char[]>(bytes_write_size);
  const char line[line_length + 1] = "         10.00000       1234.56789\r\n";
  for (std::size_t at = 0; at < bytes_write_size; ++at) piece[at] = line[at % line_length];
  const std::uint64_t bytes = static_cast<std::uint64_t>(npts) * line_length;
  std::atomic<long> next{0};
  std::atomic<bool> failed{false};
  auto write_files = [&] {
    for (long f = next.fetch_add(1); f < nfiles; f = next.fetch_add(1)) {
      const int fd = ::open(floor_name(f).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || !write_repeated(fd, piece.get(), bytes)) failed = true;
      if (fd >= 0) ::close(fd);
    }
  };
  // The helper starts as tamrix's do, on another processor than this thread's, so that both
  // pay the same for their second thread.
  std::jthread helper = tamrix::start_without_signals(write_files);
  write_files();
  helper.join();
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const long npts = std::strtol(argv[1], nullptr, 10);
  const long nfiles = std::strtol(argv[2], nullptr, 10);
  const std::string mode = argc == 4 ? argv[3] : "";
  if (mode == "bytes") return bytes_floor(npts, nfiles);
  const bool atomic = mode == "atomic";
  std::vector<floor_file> files(static_cast<std::size_t>(nfiles));
  for (long f = 0; f < nfiles; ++f) {
    floor_file& file = files[static_cast<std::size_t>(f)];
    file.size = tamrix::data_write_size / line_length * line_length;
    file.buffer = std::make_unique<char[]>(file.size);
    file.name = floor_name(f);
    file.temp = atomic ? ".floor_" + std::to_string(f) + ".tmp" : file.name;
    file.fd = ::open(file.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file.fd < 0) return 1;
  }
  char line[line_length + 1] = "         10.00000       1234.56789\r\n";
  for (long i = 0; i < npts; ++i) {
    // The cheapest change per line: one digit, so no two lines are the same bytes.
    line[16] = static_cast<char>('0' + i % 10);
    for (floor_file& file : files) {
      if (file.size - file.used < line_length) file.flush();
      std::memcpy(file.buffer.get() + file.used, line, line_length);
      file.used += line_length;
    }
  }
  for (floor_file& file : files) {
    file.flush();
    ::close(file.fd);
    if (!atomic) continue;
    if (::renameat2(AT_FDCWD, file.temp.c_str(), AT_FDCWD, file.name.c_str(), RENAME_EXCHANGE) ==
        0) {
      ::unlink(file.temp.c_str());
    } else if (::rename(file.temp.c_str(), file.name.c_str()) != 0) {
      return 1;
    }
  }
  return 0;
}
