#pragma once
// Finding a file whose name reached us in upper case. Names in the reflection list file are
// upper-cased when the line is read, which cost nothing on a file system that ignores letter
// case; here a name is looked for as typed, then in upper case, then by matching each
// "/"-separated component without regard to case.

#include <optional>
#include <string>
#include <string_view>

namespace tamrix {

// The path to open for a name given as `typed` (the letters as written in the file) and
// `upper` (its upper-case copy), or nothing when none of the forms names an existing file
// (a directory does not count). Where several directory entries match a component, the first
// in byte order is taken.
[[nodiscard]] std::optional<std::string> find_file_ignoring_case(std::string_view typed,
                                                                 std::string_view upper);

}  // namespace tamrix
