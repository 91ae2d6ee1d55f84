#include "files/old_contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "base/quiet_thread.h"
#include "base/system_io.h"
#include "files/temporary_files.h"

namespace tamrix {

namespace {

// Unlinks the entries' temporary names, taken in turn by the threads; the error of each is
// kept in its entry.
template <typename Entries>
void unlink_in_turn(Entries& entries, std::atomic<std::size_t>& next) {
  for (std::size_t i = next.fetch_add(1); i < entries.size(); i = next.fetch_add(1)) {
    entries[i].error = ::unlink(entries[i].temporary.c_str()) == 0 ? 0 : errno;
  }
}

}  // namespace

old_contents::~old_contents() {
  for (entry& e : entries_) {
    if (e.done) continue;
    ::unlink(e.temporary.c_str());
    forget_temporary(e.temporary);
  }
}

void old_contents::add(std::string temporary, std::string target, std::string name) {
  entries_.push_back({std::move(temporary), std::move(target), std::move(name)});
}

void old_contents::remove_all() {
  std::atomic<std::size_t> next{0};
  {
    std::jthread helper;
    if (entries_.size() > 1) {
      try {
        helper = start_without_signals([this, &next] { unlink_in_turn(entries_, next); });
      } catch (const std::system_error&) {
        // This thread removes them all.
      } catch (const std::bad_alloc&) {
      }
    }
    unlink_in_turn(entries_, next);
  }
  entry* failed = nullptr;
  for (entry& e : entries_) {
    if (e.error == 0) {
      forget_temporary(e.temporary);
      e.done = true;
    } else if (failed == nullptr) {
      failed = &e;
    }
  }
  if (failed == nullptr) return;
  // Something other than a file took the target's place during the run: it gets its place
  // back, and the new content is not kept.
  const int error = failed->error;
  ::renameat2(AT_FDCWD, failed->temporary.c_str(), AT_FDCWD, failed->target.c_str(),
              RENAME_EXCHANGE);
  stop_on_file_error("write", failed->name, error);
}

}  // namespace tamrix
