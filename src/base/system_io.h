#pragma once
// Writing to descriptors and naming the system's errors. The writers return the error number
// (0 on success), so that a caller cannot lose it to a later call that sets errno.

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrix {

// Writes all of `bytes` to `fd`, retrying after interruptions. 0, or the error number of the
// write that failed (EIO for a write that wrote nothing).
[[nodiscard]] int write_all(int fd, std::string_view bytes);

// Writes all of `bytes` at `offset` of the file, whatever the file offset. 0, or the error
// number of the write that failed.
[[nodiscard]] int write_all_at(int fd, std::string_view bytes, std::uint64_t offset);

// The system's text for an error number, e.g. "No such file or directory".
[[nodiscard]] std::string system_reason(int error_number);

// Stops the run (exit_file_error) with "tamrix: cannot WHAT "NAME": REASON".
[[noreturn]] void stop_on_file_error(std::string_view what, std::string_view name, int error);

}  // namespace tamrix
