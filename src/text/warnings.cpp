/*
 * Gathers warning lines in one string, which flush writes in a single call.
 */
#include "text/warnings.h"

#include "base/system_io.h"
#include "text/printable.h"

namespace tamrix {

void warnings::add(std::string_view file, std::int64_t line, std::string_view text) {
  // shown_ is not reset by a flush, so the cap covers the whole run: with a cap of 20, warning 21
  // is only counted.
  if (shown_ == cap_) {
    ++not_shown_;
    return;
  }
  ++shown_;
  pending_ += "tamrix: " + printable(file, false);
  if (line > 0) pending_ += ":" + std::to_string(line);
  pending_ += ": warning: ";
  pending_ += text;
  pending_ += '\n';
}

void warnings::flush(int fd) {
  if (empty()) return;
  if (not_shown_ > 0) {
    pending_ +=
        "tamrix: " + std::to_string(not_shown_) +
        (not_shown_ == 1 ? " more warning is not shown\n" : " more warnings are not shown\n");
    not_shown_ = 0;
  }
  static_cast<void>(write_all(fd, pending_));
  pending_.clear();
}

}  // namespace tamrix
