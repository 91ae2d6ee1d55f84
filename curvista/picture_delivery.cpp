/*
 * Copies a finished picture from a scratch file to the destination the user asked for, and answers
 * the path questions around that step. A caller can rule out a hopeless destination before
 * drawing, or derive a default one from the input's name, and then have the bytes copied through
 * tamrix::output_file. That class reports failure by throwing, which is turned here into a
 * one-line message. Whether two names mean one file is judged by device and inode, so links and
 * /dev names compare correctly.
 */
#include "curvista/picture_delivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/run_stop.h"
#include "base/system_io.h"
#include "curvista/command_line.h"
#include "curvista/gnuplot_script.h"
#include "files/output_file.h"

namespace curvista {
namespace {

// Closes a descriptor when dropped.
class read_only_file {
 public:
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; fd() is then
  // -1, which deliver_picture() reports as no picture.
  explicit read_only_file(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) {}
  // A copy would close the same descriptor a second time.
  read_only_file(const read_only_file&) = delete;
  read_only_file& operator=(const read_only_file&) = delete;
  ~read_only_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string cannot_write(std::string_view kind, const std::string& path, std::string_view why) {
  return "cannot write the " + std::string(kind) + " " + printable_text(path) + ": " +
         std::string(why);
}

// The system's reason in a diagnostic of the shared library: `cannot WHAT "NAME": REASON`.
std::string reason_of(const std::string& diagnostic) {
  // The search runs from the right, so a file name that itself contains the separator does not cut
  // the reason short. The 3 skips the quote, the colon and the blank.
  const std::size_t at = diagnostic.rfind("\": ");
  return at == std::string::npos ? diagnostic : diagnostic.substr(at + 3);
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies the whole of `from` to the open output; false with errno set on a failed read.
bool copy_into(int from, tamrix::output_file& out, std::uint64_t& copied) {
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    // A signal arrived before any byte was read, so nothing is lost by trying again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (const int error = tamrix::write_all(out.descriptor(), bytes); error != 0) {
      out.stop_on_write_error(error);
    }
    // The count goes on from what begin_data_writes() returned, and deliver_picture() hands the
    // total to end_data_writes().
    copied += bytes.size();
  }
}

bool lies_in_system_folder(const std::string& input) {
  std::error_code error;
  // Only the folder is resolved, not the input itself: /dev/stdin is a link that leads elsewhere,
  // yet must count as lying in /dev.
  const std::filesystem::path folder =
      std::filesystem::canonical(std::filesystem::path(parent_of(input)), error);
  if (error) return false;
  const std::string& text = folder.native();
  for (const std::string_view system : {"/dev", "/proc"}) {
    // The added slash keeps a folder such as /devices from matching /dev.
    if (text == system || text.starts_with(std::string(system) + "/")) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> picture_path_problem(const std::string& path, std::string_view kind) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    struct stat folder {};
    // The second stat() replaces errno, so the message gives the folder's reason. A missing file
    // in an existing folder is no problem, and neither is any other error at this stage.
    if (errno == ENOENT && ::stat(parent_of(path).c_str(), &folder) != 0) {
      return cannot_write(kind, path, std::strerror(errno));
    }
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) return cannot_write(kind, path, std::strerror(EISDIR));
  struct stat input {};
  if ((S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) && ::fstat(0, &input) == 0 &&
      same_file(status, input)) {
    return "the " + std::string(kind) + " " + printable_text(path) +
           " is curvista's standard input, a pipe nobody else reads; name another with -o";
  }
  return std::nullopt;
}

std::string deliver_picture(const std::string& drawn, const std::string& path,
                            std::string_view kind) {
  const read_only_file picture(drawn);
  struct stat status {};
  // The checks use the open descriptor, so they hold for the very file that is read below.
  if (picture.fd() < 0 || ::fstat(picture.fd(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size == 0) {
    return "gnuplot drew no " + std::string(kind);
  }
  try {
    tamrix::output_file out;
    out.open(path);
    std::uint64_t copied = out.begin_data_writes();
    if (!copy_into(picture.fd(), out, copied)) {
      return "cannot read the " + std::string(kind) + " gnuplot drew: " + std::strerror(errno);
    }
    out.end_data_writes(copied);
    out.close();
  } catch (const tamrix::run_stop& stop) {
    return cannot_write(kind, path, reason_of(stop.diagnostic));
  }
  return {};
}

bool is_standard_output(const std::string& path) {
  struct stat named {};
  struct stat output {};
  // stat() follows links, so /dev/stdout matches; with descriptor 1 closed, fstat() fails and the
  // answer is false.
  return ::stat(path.c_str(), &named) == 0 && ::fstat(1, &output) == 0 && same_file(named, output);
}

std::string default_picture_path(const std::string& input, bool is_plot_list) {
  struct stat status {};
  const bool beside =
      ::stat(input.c_str(), &status) == 0 && S_ISREG(status.st_mode) && !lies_in_system_folder(input);
  if (beside) return default_png_path(input, is_plot_list);
  // "/dev/stdin" gives "stdin"; a path that ends in a slash has an empty file name and falls back
  // to "picture".
  const std::string base = std::filesystem::path(input).filename().native();
  return default_png_path(base.empty() ? "picture" : base, is_plot_list);
}

}  // namespace curvista
