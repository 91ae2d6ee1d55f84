#include "curvista/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "curvista/curve_reducer.h"
#include "curvista/gnuplot_script.h"
#include "curvista/line_reader.h"

namespace curvista {
namespace {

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

// The file `name` stands for, or why it cannot be read.
struct found_file {
  input_file file;
  std::string problem;
};

found_file find_file(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return {{name}, std::strerror(errno)};
  if (S_ISDIR(status.st_mode)) return {{name}, std::strerror(EISDIR)};
  return {{name, status.st_dev, status.st_ino}, {}};
}

std::string shown(const std::string& name) { return printable_text(name); }

std::string cannot_read(const std::string& name, const std::optional<input_file>& plot_list,
                        const std::string& reason) {
  if (!plot_list) return "cannot read " + shown(name) + ": " + reason;
  return "the plot list " + shown(plot_list->name) + " names " + shown(name) +
         ", which cannot be read: " + reason;
}

std::string too_long_line(const std::string& what, std::size_t line_number) {
  return what + ": line " + std::to_string(line_number) +
         " has no line end within its first 1 MiB; this is not ";
}

std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Reads the names of the plot list, checking each as it comes; false, with `inputs.error`
// set, at the first problem.
bool read_plot_list(int fd, input_files& inputs) {
  const std::string list = "the plot list " + shown(inputs.plot_list->name);
  line_reader reader(fd);
  std::string_view line;
  for (;;) {
    const line_status status = reader.next(line);
    if (status == line_status::end) return true;
    if (status == line_status::failed) {
      inputs.error = "cannot read " + list + ": " + reader.error();
      return false;
    }
    if (status == line_status::too_long) {
      inputs.error = too_long_line(list, reader.line_number()) + "a plot list";
      return false;
    }
    const std::string_view name = trim_trailing_blanks(line);
    if (name.empty()) continue;
    if (name.find('\0') != std::string_view::npos) {
      inputs.error = list + ": line " + std::to_string(reader.line_number()) +
                     " holds a NUL byte, which no file name can hold";
      return false;
    }
    if (inputs.files.size() == max_plot_list_files) {
      inputs.error = list + " names more than " + std::to_string(max_plot_list_files) + " files";
      return false;
    }
    found_file found = find_file(std::string(name));
    if (!found.problem.empty()) {
      inputs.error = cannot_read(found.file.name, inputs.plot_list, found.problem);
      return false;
    }
    inputs.files.push_back(std::move(found.file));
  }
}

std::string plural(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::vector<std::string> skip_warnings(const std::string& name, std::size_t unplottable,
                                       std::size_t malformed) {
  std::vector<std::string> warnings;
  if (unplottable > 0) {
    warnings.push_back(shown(name) + ": skipped " + plural(unplottable, "line") +
                       " holding NaN, Inf or asterisks");
  }
  if (malformed > 0) {
    warnings.push_back(shown(name) + ": skipped " + plural(malformed, "line") +
                       (malformed == 1 ? " that is not a data line" : " that are not data lines"));
  }
  return warnings;
}

}  // namespace

input_files find_input_files(const plot_options& options) {
  assert(!options.inputs.empty());
  input_files inputs;
  if (!options.is_plot_list) {
    for (const std::string& name : options.inputs) {
      found_file found = find_file(name);
      if (!found.problem.empty()) {
        inputs.error = cannot_read(name, {}, found.problem);
        return inputs;
      }
      inputs.files.push_back(std::move(found.file));
    }
    return inputs;
  }
  const std::string& list_name = options.inputs.front();
  found_file first = find_file(list_name);
  inputs.plot_list = first.file;
  if (!first.problem.empty()) {
    inputs.error = "cannot read the plot list " + shown(list_name) + ": " + first.problem;
    return inputs;
  }
  const open_file list(list_name);
  if (list.fd() < 0) {
    inputs.error = "cannot read the plot list " + shown(list_name) + ": " + std::strerror(errno);
    return inputs;
  }
  if (read_plot_list(list.fd(), inputs) && inputs.files.empty()) {
    inputs.error = "the plot list " + shown(list_name) + " names no file";
  }
  return inputs;
}

std::optional<std::string> output_overwrites_input(const std::string& path, std::string_view kind,
                                                   const input_files& inputs) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  const auto is_output = [&status](const input_file& file) {
    return file.device == status.st_dev && file.inode == status.st_ino;
  };
  const std::string refusal =
      "the " + std::string(kind) + " " + shown(path) + " is the same file as ";
  const std::string advice = "; name another with -o";
  if (inputs.plot_list && is_output(*inputs.plot_list)) {
    return refusal + "the plot list " + shown(inputs.plot_list->name) + advice;
  }
  for (const input_file& file : inputs.files) {
    if (is_output(file)) return refusal + shown(file.name) + ", which it draws" + advice;
  }
  return std::nullopt;
}

read_curve read_pattern_curve(const input_file& file, const std::optional<input_file>& plot_list,
                              const axis_view& view) {
  read_curve result;
  const open_file opened(file.name);
  if (opened.fd() < 0) {
    result.error = cannot_read(file.name, plot_list, std::strerror(errno));
    return result;
  }
  curve_reducer reducer;
  axis_window window(view);
  std::size_t points = 0;
  std::size_t unplottable = 0;
  std::size_t malformed = 0;
  std::size_t unmarked = 0;
  line_reader reader(opened.fd());
  std::string_view line;
  for (line_status status = reader.next(line); status != line_status::end;
       status = reader.next(line)) {
    if (status == line_status::failed) {
      result.error = cannot_read(file.name, plot_list, reader.error());
      return result;
    }
    if (status == line_status::too_long) {
      result.error = too_long_line(shown(file.name), reader.line_number()) + "a pattern file";
      return result;
    }
    if (const auto row = parse_reflection_row(line)) {
      if (result.reflections.size() < max_reflection_marks)
        result.reflections.push_back(*row);
      else
        ++unmarked;
      continue;
    }
    const parsed_line parsed = parse_line(line);
    if (parsed.kind == line_kind::point) {
      ++points;
      window.add(parsed.point, reducer);
    }
    if (parsed.kind == line_kind::unplottable) ++unplottable;
    if (parsed.kind == line_kind::malformed) ++malformed;
  }
  result.warnings = skip_warnings(file.name, unplottable, malformed);
  if (unmarked > 0) {
    result.warnings.push_back(
        shown(file.name) + ": only the first " + std::to_string(max_reflection_marks) + " of " +
        std::to_string(max_reflection_marks + unmarked) + " reflections are marked");
  }
  if (window.dropped() > 0) {
    result.warnings.push_back(shown(file.name) + ": skipped " + plural(window.dropped(), "point") +
                              " outside 2theta 0 to 180 degrees, with no place on this x axis");
  }
  if (points == 0) {
    result.error = shown(file.name) + " holds no data line";
    return result;
  }
  result.points = reducer.points();
  return result;
}

}  // namespace curvista
