/*
 * Turns the names given on the command line, or listed in a plot list, into files with a known
 * device and inode, and reads each one into a curve. find_input_files() resolves the names and
 * stops at the first that cannot be read; output_overwrites_input() then compares the stored
 * identities with an output path. read_pattern_curve() feeds a file line by line to a
 * curve_reader, which settles the format, parses, and passes points through an axis_window into a
 * curve_reducer. Failures travel as text in an `error` or `problem` string, where empty means
 * success. The curve_reader's finish() must follow the last line, since the reduced points and the
 * warnings are stored there.
 */
#include "curvista/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "curvista/curve_reducer.h"
#include "curvista/data_formats.h"
#include "curvista/gnuplot_script.h"
#include "curvista/line_reader.h"

namespace curvista {
namespace {

// Closes a descriptor when dropped.
class open_file {
 public:
  explicit open_file(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  // A copy would hold the same descriptor, and the second destructor would close a number that may
  // by then belong to another file.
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
  // Holds the name even when `problem` is set, so that an error message can show it; device and
  // inode are filled in on success alone.
  input_file file;
  std::string problem;
};

// stat() follows symbolic links, so the identity kept is that of the target. A directory is
// refused here because open() with O_RDONLY would accept it and the failure would come later, at
// the first read.
found_file find_file(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return {{name}, std::strerror(errno)};
  if (S_ISDIR(status.st_mode)) return {{name}, std::strerror(EISDIR)};
  return {{name, status.st_dev, status.st_ino}, {}};
}

std::string shown(const std::string& name) { return printable_text(name); }

// The slash stays on the result, so a name can be appended directly: "lists/a.buf" gives "lists/",
// and "a.buf" gives an empty string, meaning no folder to try.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name of a plot list: as given (relative to the current directory), or, when nothing has
// that name, relative to the list's own folder, as a list run from another folder names them.
found_file find_in_list_folder(const std::string& listed, const std::string& list_name) {
  // `listed` must not be empty, because front() is called on it. When both lookups fail, the first
  // result is returned, so the message shows the name as the list spells it rather than the path
  // tried second.
  found_file found = find_file(listed);
  const std::string folder = folder_of(list_name);
  if (found.problem.empty() || listed.front() == '/' || folder.empty()) return found;
  found_file beside = find_file(folder + listed);
  return beside.problem.empty() ? beside : found;
}

// Whether a file with no data line is a plot list given without its "1": a name ending in
// .buf, or lines that each name a file.
bool looks_like_plot_list(const std::string& path, const std::vector<std::string>& lines) {
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".buf") == 0) return true;
  // Without this test a file that left no lines would pass the loop below and be taken for a plot
  // list.
  if (lines.empty()) return false;
  for (const std::string& listed : lines) {
    if (!find_in_list_folder(listed, path).problem.empty()) return false;
  }
  return true;
}

std::string cannot_read(const std::string& name, const std::optional<input_file>& plot_list,
                        const std::string& reason) {
  if (!plot_list) return "cannot read " + shown(name) + ": " + reason;
  return "the plot list " + shown(plot_list->name) + " names " + shown(name) +
         ", which cannot be read: " + reason;
}

// The sentence is left open at "this is not "; the caller appends what the file was expected to
// be.
std::string too_long_line(const std::string& what, std::size_t line_number) {
  return what + ": line " + std::to_string(line_number) +
         " has no line end within its first 1 MiB; this is not ";
}

// Removing '\r' lets lists with CRLF line ends name their files correctly. The result is a view
// into the caller's text, not a copy.
std::string_view trim_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Reads the names of the plot list, checking each as it comes; false, with `inputs.error`
// set, at the first problem.
bool read_plot_list(int fd, input_files& inputs) {
  // `inputs.plot_list` must be set before the call: it supplies the name for messages and the
  // folder for the lookup. Names accepted before a problem stay in `inputs.files`, so callers must
  // look at `inputs.error` first.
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
    // stat() stops at the first NUL, so "a\0b" would be looked up as "a", a file the list does not
    // name.
    if (name.find('\0') != std::string_view::npos) {
      inputs.error = list + ": line " + std::to_string(reader.line_number()) +
                     " holds a NUL byte, which no file name can hold";
      return false;
    }
    // Tested before the name is added, so a list may hold exactly max_plot_list_files names. Blank
    // lines do not count, while a repeated name counts each time.
    if (inputs.files.size() == max_plot_list_files) {
      inputs.error = list + " names more than " + std::to_string(max_plot_list_files) + " files";
      return false;
    }
    found_file found = find_in_list_folder(std::string(name), inputs.plot_list->name);
    if (!found.problem.empty()) {
      inputs.error = cannot_read(found.file.name, inputs.plot_list, found.problem);
      return false;
    }
    // The stored name is the path that was found, with the list's folder in front if that was
    // needed, so read_pattern_curve() can open it as it stands.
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

// An XRDML document is parsed whole; it may hold no more than this.
constexpr std::size_t max_document_bytes = 64 * 1024 * 1024;

// Reads one file's lines, whatever its format (data_formats.h), into `result`.
class curve_reader {
 public:
  curve_reader(const std::string& name, const axis_view& view, bool keep_all, read_curve& result)
      : name_(name), window_(view), keep_all_(keep_all), result_(result) {
    // Asks for the format from the name alone. An answer of `columns` is treated as undecided,
    // which leaves `format_` empty until choose_format() sees the first line that is not blank.
    const data_format by_name = format_of(name, {});
    if (by_name != data_format::columns) format_ = by_name;
  }

  bool is_document() const { return format_ == data_format::xrdml; }

  // Takes the next line; false when the file cannot be read further (result_.error says why).
  bool take(std::string_view line, std::size_t line_number) {
    choose_format(line);
    if (format_ == data_format::xrdml) return take_document_line(line);
    return take_text_line(line, line_number);
  }

  // The format, and a CSV file's separator, from the first line that is not blank.
  void choose_format(std::string_view line) {
    if (is_blank_line(line)) return;
    if (!format_) format_ = format_of(name_, line);
    // Kept apart from the choice of format, because a file known as CSV by its name has its format
    // before any line is read but still needs its separator. Once chosen, the separator holds for
    // the rest of the file.
    if (format_ == data_format::csv && !separator_chosen_) {
      separator_ = separator_of(line);
      separator_chosen_ = true;
    }
  }

  // Reflection rows are tried first and never become points, so a file holding nothing else still
  // ends with the "no data line" error. Rows past max_reflection_marks are counted for the warning
  // in finish().
  bool take_text_line(std::string_view line, std::size_t line_number) {
    if (const auto row = parse_reflection_row(line)) {
      if (result_.reflections.size() < max_reflection_marks)
        result_.reflections.push_back(*row);
      else
        ++unmarked_;
      return true;
    }
    // The first wavelength found is kept and later ones are ignored. It reaches the axis only when
    // the view has none (0.0), so a value given by the user wins over the header's.
    if (const auto wavelength = header_wavelength(line); wavelength && !result_.wavelength) {
      result_.wavelength = wavelength;
      if (window_.view().wavelength == 0.0) window_.set_wavelength(*wavelength);
    }
    const column_separator separator =
        format_ == data_format::csv ? separator_ : column_separator::blanks;
    const column_line parsed = parse_column_line(line, separator);
    if (parsed.kind == line_kind::point) {
      // Must come before add(), since the window cannot place a point on a d or Q axis without a
      // wavelength. A header line that follows the first point is therefore too late.
      if (!has_wavelength_needed()) return false;
      result_.has_errors = result_.has_errors || parsed.has_error;
      add(parsed.point, line_number);
    }
    if (parsed.kind == line_kind::unplottable) ++unplottable_;
    // Text before the first data line is a header; after it, a line that is not data is
    // counted.
    if (parsed.kind == line_kind::malformed && result_.point_count > 0) ++malformed_;
    // Three lines are enough for the plot list hint in finish(), and the limit keeps a long file
    // that is not data from being stored.
    if (parsed.kind == line_kind::malformed && first_lines_.size() < 3) {
      first_lines_.emplace_back(trim_trailing_blanks(line));
    }
    return true;
  }

  // An XRDML document is parsed first because its points are added only then, and the checks below
  // depend on them. An error leaves `extent` and `points` unset.
  void finish() {
    if (format_ == data_format::xrdml) finish_document();
    if (!result_.error.empty()) return;
    for (std::string& warning : skip_warnings(name_, unplottable_, malformed_)) {
      result_.warnings.push_back(std::move(warning));
    }
    // The total is the marked rows plus the rest: with a limit of 100 and 20 rows more, the text
    // would read "only the first 100 of 120".
    if (unmarked_ > 0) {
      result_.warnings.push_back(shown(name_) + ": only the first " +
                                 std::to_string(max_reflection_marks) + " of " +
                                 std::to_string(max_reflection_marks + unmarked_) +
                                 " reflections are marked");
    }
    if (window_.dropped() > 0) {
      result_.warnings.push_back(shown(name_) + ": skipped " +
                                 plural(window_.dropped(), "point") +
                                 " outside 2theta 0 to 180 degrees, with no place on this x axis");
    }
    // `point_count` includes points that the window dropped, so a file whose points all lie
    // outside the range gets the warning above, not this error.
    if (result_.point_count == 0) {
      result_.error = shown(name_) + " holds no data line: " + std::string(expected_formats);
      if (format_ != data_format::xrdml && looks_like_plot_list(name_, first_lines_)) {
        result_.error = shown(name_) +
                        " holds no data line but names files: a plot list is drawn with 1 after "
                        "its name (curvista " +
                        shown(name_) + " 1)";
      }
      return;
    }
    result_.extent = window_.extent();
    result_.points = reducer_.points();
  }

 private:
  // A d or Q axis needs a wavelength: from --lambda, or from the header before the data.
  bool has_wavelength_needed() {
    const axis_view& view = window_.view();
    if (view.x == x_quantity::two_theta || view.wavelength > 0.0) return true;
    result_.error = "--x d and --x q need --lambda: " + shown(name_) +
                    " gives no wavelength in a \"! wavelength = \" line before its data";
    return false;
  }

  static bool is_blank_line(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
  }

  void add(const data_point& point, std::size_t line_number) {
    if (result_.point_count > 0 && point.two_theta < last_two_theta_ && !result_.backward_line) {
      result_.backward_line = line_number;
    }
    last_two_theta_ = point.two_theta;
    ++result_.point_count;
    // The full list is kept on request only; otherwise the points live on just in the form the
    // reducer gives them.
    if (keep_all_) result_.all_points.push_back(point);
    window_.add(point, reducer_);
  }

  bool take_document_line(std::string_view line) {
    // The 1 is for the line end put back below. Testing before appending keeps `document_` within
    // the limit, and a text of exactly that size is accepted.
    if (document_.size() + line.size() + 1 > max_document_bytes) {
      result_.error = shown(name_) + " is larger than the " +
                      std::to_string(max_document_bytes / (1024 * 1024)) +
                      " MiB of XRDML that curvista reads";
      return false;
    }
    document_ += line;
    // The line end is restored so that words on neighbouring lines, such as two numbers of a list,
    // do not run together.
    document_ += '\n';
    return true;
  }

  void finish_document() {
    xrdml_data data = parse_xrdml(document_);
    // The text is dropped before the points are added, so `data` must own its contents and not
    // refer to `document_`.
    document_.clear();
    if (!data.error.empty()) {
      result_.error = shown(name_) + ": " + data.error + "; " + std::string(expected_formats);
      return;
    }
    if (data.scans.size() > 1) {
      result_.warnings.push_back(shown(name_) + ": holds " + std::to_string(data.scans.size()) +
                                 " scans; the first is drawn");
    }
    if (!has_wavelength_needed()) return;
    std::size_t index = 0;
    for (const data_point& point : data.scans.front()) add(point, ++index);
  }

  std::string name_;
  axis_window window_;
  curve_reducer reducer_;
  bool keep_all_;
  // Belongs to the caller and must outlive the reader.
  read_curve& result_;
  std::optional<data_format> format_;
  column_separator separator_ = column_separator::comma;
  bool separator_chosen_ = false;
  std::string document_;
  std::vector<std::string> first_lines_;  // the first lines that are not data, for a hint
  // Has a meaning only once `point_count` is above 0; add() checks that before comparing, so a
  // negative first angle is not reported as a step back.
  double last_two_theta_ = 0.0;
  std::size_t unplottable_ = 0;
  std::size_t malformed_ = 0;
  std::size_t unmarked_ = 0;
};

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
  // Set before the problem is checked, and needed by read_plot_list() and
  // output_overwrites_input().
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
  // An empty list is reported only after a complete read, so this message cannot replace a more
  // exact one from read_plot_list().
  if (read_plot_list(list.fd(), inputs) && inputs.files.empty()) {
    inputs.error = "the plot list " + shown(list_name) + " names no file";
  }
  return inputs;
}

// Comparing device and inode catches the same file under another spelling ("a.xy" and "./a.xy"), a
// symbolic link or a hard link. When stat() fails, as for an output that does not exist yet, there
// is nothing to compare and no refusal.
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
                              const axis_view& view, bool keep_all) {
  read_curve result;
  const open_file opened(file.name);
  if (opened.fd() < 0) {
    result.error = cannot_read(file.name, plot_list, std::strerror(errno));
    return result;
  }
  // The reader writes straight into `result`, so an early return below hands back whatever was
  // gathered so far together with the error.
  curve_reader reader(file.name, view, keep_all, result);
  line_reader lines(opened.fd());
  std::string_view line;
  for (line_status status = lines.next(line); status != line_status::end;
       status = lines.next(line)) {
    if (status == line_status::failed) {
      result.error = cannot_read(file.name, plot_list, lines.error());
      return result;
    }
    if (status == line_status::too_long) {
      result.error = too_long_line(shown(file.name), lines.line_number()) +
                     (reader.is_document() ? "an XRDML document we can read" : "a pattern file");
      return result;
    }
    // take() has already put the reason in `result.error`; finish() is skipped so that no later
    // message replaces it.
    if (!reader.take(line, lines.line_number())) return result;
  }
  reader.finish();
  return result;
}

}  // namespace curvista
