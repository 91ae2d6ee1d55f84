// The cost of merely writing a run's bytes: the same files, the same number of data lines of
// the same length, interleaved in the same order through the same buffer size, with the
// cheapest fixed formatting and no profile evaluation. The whole-run benchmark divides each
// case's time by this floor.
//
//   write_floor NPTS NFILES [atomic]
//
// With "atomic", each file is written the way tamrix writes its outputs: to a temporary file
// beside it, renamed over the name at the end, which on most file systems costs more than
// truncating the file in place.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t buffer_size = 1 << 16;
constexpr std::size_t line_length = 36;

struct floor_file {
  int fd = -1;
  std::string name;
  std::string temp;
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(buffer_size);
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
      if (buffer_size - file.used < line_length) file.flush();
      std::memcpy(file.buffer.get() + file.used, line, line_length);
      file.used += line_length;
    }
  }
  for (floor_file& file : files) {
    file.flush();
    ::close(file.fd);
    if (atomic && ::rename(file.temp.c_str(), file.name.c_str()) != 0) return 1;
  }
  return 0;
}
