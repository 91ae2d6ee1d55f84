/*
 * Reduces the output names to distinct open directories, sorts them, then takes an flock on each
 * in turn. A lock lives as long as its open descriptor, so the descriptors that got one move into
 * held_ and stay there after the call. A directory that fails at any step is passed over and the
 * others are still locked.
 */
#include "output/output_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <utility>

#include "base/file_status.h"
#include "base/system_io.h"
#include "text/printable.h"

namespace tamrix {

namespace {

// "a/b.xy" gives "a", "/b.xy" gives "/" and "b.xy" gives ".".
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

struct directory {
  std::string path;
  file_identity identity;
  unique_fd fd;
};

bool comes_before(const directory& a, const directory& b) {
  return std::tie(a.identity.device, a.identity.inode) <
         std::tie(b.identity.device, b.identity.inode);
}

// The directories of `names` that can be opened, each once, in the order locks are taken.
std::vector<directory> directories_of(std::span<const std::string> names) {
  std::vector<directory> found;
  for (const std::string& name : names) {
    directory d{directory_of(name), {}, {}};
    d.fd.reset(::open(d.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!d.fd.valid() || ::fstat(d.fd.get(), &st) != 0) continue;
    d.identity = identity_from(st);
    const bool seen = std::any_of(found.begin(), found.end(), [&](const directory& other) {
      return other.identity == d.identity;
    });
    // flock treats two openings of one directory as rivals even within a process, so a duplicate
    // kept here would make the run wait for itself forever.
    if (!seen) found.push_back(std::move(d));
  }
  std::sort(found.begin(), found.end(), comes_before);
  return found;
}

// Waits for the lock, through interrupts that the run survives.
bool wait_for_lock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

void output_locks::take(std::span<const std::string> names, console& con, int err_fd) {
  for (directory& d : directories_of(names)) {
    // Tried without blocking first, so that the note can be written before the run sleeps.
    if (::flock(d.fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) continue;  // no such locks here
      con.end_line();
      con.flush();
      static_cast<void>(write_all(err_fd, "tamrix: another run is writing into " +
                                              printable(d.path, false) +
                                              "; waiting for it to end\n"));
      if (!wait_for_lock(d.fd.get())) continue;
    }
    // Moved out of the loop's list, which ends with this call.
    held_.push_back(std::move(d.fd));
  }
}

}  // namespace tamrix
