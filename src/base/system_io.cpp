/*
 * Writes loop over partial results until no bytes are left, and failures come back as error
 * numbers that a caller can hand to stop_on_file_error to end the run.
 */
#include "base/system_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/run_stop.h"

namespace tamrix {

namespace {

int error_of_failed_write() { return errno == 0 ? EIO : errno; }

}  // namespace

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Cleared first because a write that returns 0 need not set errno, and a stale value would be
    // reported instead of EIO.
    errno = 0;
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return error_of_failed_write();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int write_all_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return error_of_failed_write();
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // If 3 of 10 bytes went out at offset 100, the next pass writes 7 at 103.
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

std::string system_reason(int error_number) { return std::strerror(error_number); }

void stop_on_file_error(std::string_view what, std::string_view name, int error) {
  stop_run(exit_file_error, "tamrix: cannot " + std::string(what) + " \"" + std::string(name) +
                                "\": " + system_reason(error));
}

}  // namespace tamrix
