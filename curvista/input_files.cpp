#include "input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "pattern_file.h"

namespace curvista {
namespace {

struct file_text {
  std::string text;
  std::string error;  // why it could not be read; empty on success
};

// Closes a descriptor when dropped.
class open_file {
 public:
  explicit open_file(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  open_file(const open_file&) = delete;
  open_file& operator=(const open_file&) = delete;
  ~open_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string read_error(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  return {};
}

file_text read_file(const std::string& path) {
  const open_file file(path);
  if (file.fd() < 0) return {{}, std::strerror(errno)};
  if (std::string problem = read_error(file.fd()); !problem.empty()) return {{}, problem};
  file_text result;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(file.fd(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {{}, std::strerror(errno)};
    if (got == 0) return result;
    result.text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

std::string plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

void add_skip_warnings(const std::string& name, const pattern& parsed,
                       std::vector<std::string>& warnings) {
  if (parsed.unplottable_lines > 0) {
    warnings.push_back(printable_text(name) + ": skipped " +
                       plural(parsed.unplottable_lines, "line") + " holding NaN, Inf or asterisks");
  }
  if (parsed.malformed_lines > 0) {
    const bool one = parsed.malformed_lines == 1;
    warnings.push_back(printable_text(name) + ": skipped " +
                       plural(parsed.malformed_lines, "line") +
                       (one ? " that is not a data line" : " that are not data lines"));
  }
}

// Parses `text`, read from `name`, into a curve; false, with `error` set, if it holds no data.
bool add_curve(const std::string& name, std::string_view text, loaded_curves& loaded) {
  const pattern parsed = parse_pattern(text);
  add_skip_warnings(name, parsed, loaded.warnings);
  if (parsed.points.empty()) {
    loaded.error = printable_text(name) + " holds no data line";
    return false;
  }
  loaded.curves.push_back({name, parsed.points});
  return true;
}

}  // namespace

loaded_curves load_pattern_file(const std::string& path) {
  loaded_curves loaded;
  const file_text file = read_file(path);
  if (!file.error.empty()) {
    loaded.error = "cannot read " + printable_text(path) + ": " + file.error;
    return loaded;
  }
  add_curve(path, file.text, loaded);
  return loaded;
}

loaded_curves load_plot_list(const std::string& list_path) {
  loaded_curves loaded;
  const file_text list = read_file(list_path);
  if (!list.error.empty()) {
    loaded.error = "cannot read the plot list " + printable_text(list_path) + ": " + list.error;
    return loaded;
  }
  const std::vector<std::string> names = parse_plot_list(list.text);
  if (names.empty()) {
    loaded.error = "the plot list " + printable_text(list_path) + " names no file";
    return loaded;
  }
  for (const std::string& name : names) {
    const file_text file = read_file(name);
    if (!file.error.empty()) {
      loaded.error = "the plot list " + printable_text(list_path) + " names " +
                     printable_text(name) + ", which cannot be read: " + file.error;
      return loaded;
    }
    if (!add_curve(name, file.text, loaded)) return loaded;
  }
  return loaded;
}

}  // namespace curvista
