#include "files/replacements.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "base/quiet_thread.h"
#include "base/system_io.h"
#include "files/temporary_files.h"

namespace tamrix {

namespace {

using placement = replacements::placement;

// What the helper is given and tells back, in the memory it shares with the run.
struct placing_job {
  std::span<placement> entries;
  bool finished = false;  // every entry was taken in turn (placed, or failed and cleared up)
};

// Gives the unnamed new content its temporary name: straight from the descriptor where the
// kernel lets this process (Linux 6.10 on, for a file it opened itself; before that, only with
// CAP_DAC_READ_SEARCH), otherwise through the descriptor's entry in /proc.
bool link_new_content(const placement& p) {
  if (::linkat(p.fd, "", AT_FDCWD, p.temporary.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  return ::linkat(AT_FDCWD, p.through_proc.c_str(), AT_FDCWD, p.temporary.c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
}

bool failed(placement& p, int error) {
  p.error = error;
  return false;
}

// Puts one file in place; only system calls, no memory allocated. The two names are exchanged,
// and the old content, now under the temporary name, is held open and its name removed: on
// ext4 a plain rename over an existing file first pushes the new file's data towards the disk
// and waits while it does, which would cost as much as writing the file. Where names cannot be
// exchanged, or the target has gone, the new file is renamed over the target, whose old
// content is held open first.
bool place_one(placement& p) {
  if (p.unnamed && !link_new_content(p)) return failed(p, errno);
  if (::close(std::exchange(p.fd, -1)) != 0) {
    const int error = errno;
    ::unlink(p.temporary.c_str());
    return failed(p, error);
  }
  if (::renameat2(AT_FDCWD, p.temporary.c_str(), AT_FDCWD, p.target.c_str(), RENAME_EXCHANGE) ==
      0) {
    p.old_fd = ::open(p.temporary.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (::unlink(p.temporary.c_str()) == 0) {
      p.placed = true;
      return true;
    }
    // Something other than a file took the target's place during the run (a directory, say):
    // it gets its place back, and the new content is not kept.
    const int error = errno;
    if (p.old_fd >= 0) ::close(std::exchange(p.old_fd, -1));
    ::renameat2(AT_FDCWD, p.temporary.c_str(), AT_FDCWD, p.target.c_str(), RENAME_EXCHANGE);
    ::unlink(p.temporary.c_str());
    return failed(p, error);
  }
  p.old_fd = ::open(p.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (::rename(p.temporary.c_str(), p.target.c_str()) == 0) {
    p.placed = true;
    return true;
  }
  const int error = errno;
  if (p.old_fd >= 0) ::close(std::exchange(p.old_fd, -1));
  ::unlink(p.temporary.c_str());
  return failed(p, error);
}

// The helper's work, also done by the run itself where no helper can be made.
int place_all(void* argument) {
  auto& job = *static_cast<placing_job*>(argument);
  for (placement& p : job.entries) {
    if (!place_one(p)) break;
  }
  job.finished = true;
  return 0;
}

// The helper's start: a session of its own, so that a kill of the run's process group does not
// reach it either.
int helper_main(void* argument) {
  ::setsid();
  return place_all(argument);
}

// Holds back every signal for its lifetime; the helper starts with this mask and keeps it.
class all_signals_held {
 public:
  all_signals_held() noexcept {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~all_signals_held() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  all_signals_held(const all_signals_held&) = delete;
  all_signals_held& operator=(const all_signals_held&) = delete;

 private:
  sigset_t saved_;
};

constexpr std::size_t helper_stack_size = std::size_t{1} << 16;

// Runs the job in a helper process that shares this one's memory and descriptors, this thread
// waiting until it ends; in this process where no helper can be made.
void place_with_helper(placing_job& job) {
  const all_signals_held held;
  void* stack = ::mmap(nullptr, helper_stack_size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    place_all(&job);
    return;
  }
  const pid_t helper = ::clone(helper_main, static_cast<char*>(stack) + helper_stack_size,
                               CLONE_VM | CLONE_VFORK | CLONE_FILES | SIGCHLD, &job);
  if (helper < 0) {
    place_all(&job);
  } else {
    int status = 0;
    while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::munmap(stack, helper_stack_size);
}

// Closes the old contents' descriptors of `entries`, taken in turn by the threads.
void free_in_turn(std::span<placement> entries, std::atomic<std::size_t>& next) {
  for (std::size_t i = next.fetch_add(1); i < entries.size(); i = next.fetch_add(1)) {
    if (entries[i].old_fd >= 0) ::close(std::exchange(entries[i].old_fd, -1));
  }
}

}  // namespace

replacements::~replacements() {
  for (placement& p : entries_) {
    if (p.fd >= 0) ::close(std::exchange(p.fd, -1));
    if (!p.placed && !p.unnamed && !p.temporary.empty()) {
      ::unlink(p.temporary.c_str());
      forget_temporary(p.temporary);
    }
    if (p.old_fd >= 0) ::close(std::exchange(p.old_fd, -1));
  }
}

void replacements::add(int fd, std::string temporary, std::string target, std::string name) {
  placement p;
  p.fd = fd;
  p.unnamed = temporary.empty();
  p.temporary = std::move(temporary);
  p.target = std::move(target);
  p.name = std::move(name);
  entries_.push_back(std::move(p));
}

void replacements::put_in_place() {
  for (placement& p : entries_) {
    if (!p.unnamed || p.placed) continue;
    const std::size_t slash = p.target.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : p.target.substr(0, slash + 1);
    p.temporary = unused_temporary_name(directory, p.fd);
    p.through_proc = "/proc/self/fd/" + std::to_string(p.fd);
  }
  placing_job job{entries_};
  place_with_helper(job);

  placement* first_failed = nullptr;
  for (placement& p : entries_) {
    // A named temporary file has gone from the disk, by its placing or by its removal.
    if ((p.placed || p.error != 0) && !p.unnamed) forget_temporary(p.temporary);
    if (!p.placed && first_failed == nullptr) first_failed = &p;
  }
  if (first_failed == nullptr) return;
  // A helper killed on its own leaves the file it was placing under its temporary name, which
  // holds either the new content or the old one it replaced: either way it goes.
  if (!job.finished && first_failed->error == 0) {
    ::unlink(first_failed->temporary.c_str());
    first_failed->error = EINTR;
  }
  stop_on_file_error("write", first_failed->name, first_failed->error);
}

void replacements::free_old_contents() {
  std::atomic<std::size_t> next{0};
  std::jthread helper;
  if (entries_.size() > 1) {
    try {
      helper = start_without_signals([this, &next] { free_in_turn(entries_, next); });
    } catch (const std::system_error&) {
      // This thread frees them all.
    } catch (const std::bad_alloc&) {
    }
  }
  free_in_turn(entries_, next);
}

}  // namespace tamrix
