#include "output/output_guard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "text/record.h"
#include "text/run_stop.h"

namespace tamrix {

namespace {

file_identity identity_from(const struct stat& st) { return {st.st_dev, st.st_ino}; }

[[noreturn]] void stop_unreadable(std::string_view name, int error) {
  stop_run(exit_file_error,
           "tamrix: cannot read \"" + std::string(name) + "\": " + system_reason(error));
}

}  // namespace

file_identity identity_of_fd(int fd, std::string_view name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) stop_unreadable(name, errno);
  return identity_from(st);
}

file_identity identity_of_path(std::string_view path) {
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0) stop_unreadable(path, errno);
  return identity_from(st);
}

void output_guard::add_input(file_identity input) {
  inputs_.push_back(input);
  for (const output_entry& output : outputs_) {
    if (output.identity == input) refuse(output.name, "is the input file");
  }
}

void output_guard::add_output(const output_file& file) {
  const file_identity id = file.identity();
  if (std::find(inputs_.begin(), inputs_.end(), id) != inputs_.end()) {
    refuse(file.name(), "is the input file");
  }
  // Several outputs may go to one device (all to /dev/null, say); a FIFO or a file written
  // twice would mix the two.
  const bool device = file.is_character_device();
  for (const output_entry& output : outputs_) {
    if (output.identity == id && !device) refuse(file.name(), "is written twice");
  }
  outputs_.push_back({file.name(), id});
}

void output_guard::refuse(std::string_view name, std::string_view why) {
  con_.write_record(list_line({"  !! output file ", name, " ", why, " !!"}));
  con_.write_record(list_line({" "}));
  con_.write_record(list_line({" Program will be stopped ..."}));
  con_.write_record(list_line({" "}));
  stop_run(exit_run_stopped);
}

}  // namespace tamrix
