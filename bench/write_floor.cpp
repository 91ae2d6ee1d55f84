// The cost of merely writing a run's bytes: the same files, the same number of data lines of
// the same length, in writes of the same size as tamrix makes for that many files, from one
// thread, with the cheapest fixed formatting and no profile evaluation. The whole-run
// benchmark divides each case's time by this floor.
//
//   write_floor NPTS NFILES [atomic]
//
// Without "atomic", each file is truncated and written in place. With "atomic", each file is
// written the way tamrix replaces its outputs: to a temporary file beside it, whose name is
// then exchanged with the file's, and the old content removed.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const long npts = std::strtol(argv[1], nullptr, 10);
  const long nfiles = std::strtol(argv[2], nullptr, 10);
  const bool atomic = argc == 4 && std::string(argv[3]) == "atomic";
  std::vector<floor_file> files(static_cast<std::size_t>(nfiles));
  for (long f = 0; f < nfiles; ++f) {
    floor_file& file = files[static_cast<std::size_t>(f)];
    file.size =
        tamrix::data_buffer_size(static_cast<std::size_t>(nfiles)) / line_length * line_length;
    file.buffer = std::make_unique<char[]>(file.size);
    file.name = "floor_" + std::to_string(f) + ".xy";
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
