/*
 * Feeds a console from one pipe and collects what it writes through another. The answers are
 * written and their write end closed before the console reads, so it meets the end of input after
 * the last one. Reading everything back closes the output's write end first, because read()
 * reports the end only when no writer is left.
 */
#include "support/console_pipes.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "base/system_io.h"

namespace tamrix::testing {

namespace {

std::string read_until_end(int fd) {
  std::string out;
  char buffer[4096];
  // Stops at 0, the end of the pipe, and also at -1, which is how read_available() returns from an
  // empty pipe without waiting.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

pipe_pair::pipe_pair() {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  read_end_ = fds[0];
  write_end_ = fds[1];
}

pipe_pair::~pipe_pair() {
  close_write();
  if (read_end_ >= 0) ::close(read_end_);
}

void pipe_pair::write(std::string_view bytes) const {
  if (write_all(write_end_, bytes) != 0) throw std::runtime_error("write to a pipe failed");
}

void pipe_pair::close_write() {
  if (write_end_ >= 0) ::close(write_end_);
  write_end_ = -1;
}

std::string pipe_pair::read_all() {
  close_write();
  return read_until_end(read_end_);
}

std::string pipe_pair::read_available() const {
  const int flags = ::fcntl(read_end_, F_GETFL);
  ::fcntl(read_end_, F_SETFL, flags | O_NONBLOCK);
  std::string out = read_until_end(read_end_);
  ::fcntl(read_end_, F_SETFL, flags);
  return out;
}

console_on_pipes::console_on_pipes(std::string_view answers, bool input_is_terminal)
    : con_(out_.write_end(), in_.read_end(), input_is_terminal) {
  in_.write(answers);
  in_.close_write();
}

std::string console_on_pipes::shown() {
  // Both calls must come before read_all(), which closes the descriptor the console writes to.
  con_.end_line();
  con_.flush();
  return out_.read_all();
}

std::string shown_records(std::initializer_list<std::string_view> records) {
  console_on_pipes pipes;
  for (std::string_view record : records) pipes.con().write_record(record);
  return pipes.shown();
}

}  // namespace tamrix::testing
