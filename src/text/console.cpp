#include "text/console.h"

#include "base/system_io.h"
#include "text/printable.h"

namespace tamrix {

void console::write_record(std::string_view record) {
  const char control = record.empty() ? ' ' : record.front();
  if (!record.empty()) record.remove_prefix(1);
  switch (control) {
    case '+':  // overwrite the current line from its start
      pending_ += line_open_ ? "\r" : "";
      break;
    case '0':  // one empty line first
      pending_ += line_open_ ? "\n\n" : "\n";
      break;
    case '1':  // a new page
      pending_ += line_open_ ? "\n\f" : "\f";
      break;
    default:
      if (line_open_) pending_ += '\n';
      break;
  }
  if (terminals_.output) {
    pending_ += control_bytes_hidden(record);
  } else {
    pending_ += record;
  }
  line_open_ = true;
  if (pending_.size() > 16384) flush();
}

void console::end_line() {
  if (!line_open_) return;
  pending_ += '\n';
  line_open_ = false;
}

void console::flush() {
  // A console that cannot be written to (a closed pipe) loses its text; the run and its
  // files go on, as with any terminal that went away.
  static_cast<void>(write_all(out_fd_, pending_));
  pending_.clear();
}

read_result console::read_line(std::string& line) {
  flush();
  const read_result result = input_.read_line(line);
  if (result == read_result::line && terminals_.same) line_open_ = false;
  return result;
}

}  // namespace tamrix
