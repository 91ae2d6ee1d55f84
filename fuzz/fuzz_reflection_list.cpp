// Fuzzes lecture_fichier_reflexions: the whole input is the reflection list file, read from a
// memory file through a line_reader; the console writes to /dev/null.
//
// Run it in an empty directory: a BACK_FILE line looks its name up relative to the current
// directory (fuzz/run.sh does this).
//
// A run_stop is a normal end (statuses 4, 8, 16) whose diagnostic must point at the line that
// was read last. After the reading, normal or stopped, the records must hold what the rest of
// the program relies on: at most 50 reflections, in the rows the file filled and nowhere else,
// each with a usable width and a Lorentzian fraction in [0, 1] (or NaN, from two zero Voigt
// widths); NPROF 5 or 7; a background type 0 to 2 with at most 6 coefficients; a background
// point file only when one was found; and no setting changed that no line of the file names.
// When the reading ends normally, the number of reflections and the number of lines read must
// agree with a plain count of the file's lines. From the 51st reflection line on, the lines are
// only counted: the warning stands at the first of them that is neither blank nor a comment,
// and there is none when no such line comes.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_stop.h"
#include "input/extended_lines.h"
#include "input/reflection_list.h"
#include "located_diagnostic_check.h"
#include "records/fixed_text.h"
#include "records/run_settings.h"
#include "text/console.h"
#include "text/line_reader.h"

namespace {

constexpr std::string_view source = "fuzz.txt";

[[noreturn]] void finding(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz_reflection_list: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// The file's lines as the line reader is documented to cut them: at CR, LF or CR LF; a last
// line without a line end still counts. Each line is kept whole (the reader keeps 256 bytes).
// A UTF-8 byte order mark at the very start belongs to no line.
std::vector<std::string> split_lines(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string> lines;
  std::string current;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
      open = true;
    }
  }
  if (open) lines.push_back(current);
  return lines;
}

enum class kind { comment, keyword, reflection, extended_keyword };

struct line_model {
  kind k = kind::reflection;
  bool min = false, max = false, step = false, nprof = false, back = false, back_file = false;
};

// What a line is, by the keywords it holds anywhere (in any letter case) and its first
// non-blank character.
// In an extended list a line whose first word is one of its keywords before "=" is neither,
// and the keywords are looked for before the first "!" only.
line_model classify(const std::string& line, bool extended = false) {
  std::string upper = tamrix::padded(line);
  const std::size_t first = upper.find_first_not_of(' ');
  if (first != std::string::npos && (upper[first] == '!' || upper[first] == '#')) {
    return {kind::comment};
  }
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (extended && first != std::string::npos &&
      tamrix::extended_line_of(std::string_view(upper).substr(first))) {
    return {kind::extended_keyword};
  }
  if (extended) upper = std::string(tamrix::before_comment(upper));
  const auto has = [&](std::string_view word) { return upper.find(word) != std::string::npos; };
  line_model m;
  // The first keyword found in this order decides the line.
  if (has("BACK_FILE")) {
    m.back_file = true;
  } else if (has("BACK")) {
    m.back = true;
  } else if (has("MIN")) {
    m.min = true;
  } else if (has("STEP")) {
    m.step = true;
  } else if (has("MAX")) {
    m.max = true;
  } else if (has("NPROF")) {
    m.nprof = true;
  } else {
    return {kind::reflection};
  }
  m.k = kind::keyword;
  return m;
}

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool untouched(const tamrix::reflection& r) {
  const tamrix::reflection zero{};
  return same_bits(r.tth, zero.tth) && same_bits(r.intensity, zero.intensity) &&
         same_bits(r.fwhm, zero.fwhm) && same_bits(r.eta, zero.eta) &&
         same_bits(r.fwhm_g, zero.fwhm_g) && same_bits(r.fwhm_l, zero.fwhm_l);
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The located diagnostic at the line read last.
void check_diagnostic(const std::string& d, std::int64_t line_number, const std::string& line) {
  const std::string head =
      "tamrix: " + std::string(source) + ":" + std::to_string(line_number) + ":";
  const std::string raw = tamrix::padded(line);
  const tamrix::fuzzing::diagnostic_check check =
      tamrix::fuzzing::check_located_diagnostic(d, head, raw);
  if (check.fault != nullptr) finding(check.fault, d);
  if (check.column - 1 > static_cast<long>(tamrix::text_length)) {
    finding("the column is beyond the line", d);
  }
}

int dev_null() {
  static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  return fd;
}

// What one reading of the file left.
struct reading {
  tamrix::run_settings settings;
  tamrix::reflection_table table;
  std::optional<tamrix::run_stop> stop;
  std::int64_t lines_read = 0;  // the line reader's count once the reading is over
  std::string warned;
};

reading read_from_memory_file(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("reflection_list", MFD_CLOEXEC);
  if (fd < 0) finding("memfd_create failed");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) finding("cannot write the memory file");
    done += static_cast<std::size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) finding("cannot rewind the memory file");
  reading r;
  {
    tamrix::line_reader file(fd);
    tamrix::console con(dev_null(), dev_null(), false);
    tamrix::warnings notices(std::size_t{1} << 20);
    try {
      tamrix::lecture_fichier_reflexions(file, source, r.settings, r.table, con, notices);
    } catch (const tamrix::run_stop& s) {
      r.stop = s;
    }
    con.flush();
    r.lines_read = file.line_number();
    r.warned = notices.held();
  }
  ::close(fd);
  return r;
}

// A stop is one of the input's statuses, with its diagnostic at the line read last.
void check_stop(const reading& r, const std::vector<std::string>& lines) {
  if (r.stop) {
    const int status = r.stop->status;
    const std::string& diagnostic = r.stop->diagnostic;
    if (status != tamrix::exit_bad_character && status != tamrix::exit_bad_value &&
        status != tamrix::exit_file_error) {
      finding("a run_stop with an unexpected status", diagnostic);
    }
    if (status == tamrix::exit_file_error) finding("a read error on a memory file", diagnostic);
    if (r.lines_read < 1) finding("a stop before any line was read", diagnostic);
    check_diagnostic(diagnostic, r.lines_read, lines[static_cast<std::size_t>(r.lines_read - 1)]);
  }
}

// What the lines the reading used may have changed.
struct lines_seen {
  line_model keywords;  // every keyword seen
  int reflection_lines = 0;
  bool last_is_reflection = false;
};

lines_seen classify_used_lines(const reading& r, const std::vector<std::string>& lines) {
  const std::int64_t lines_used = r.lines_read;
  lines_seen seen;
  for (std::int64_t i = 0; i < lines_used; ++i) {
    const line_model m = classify(lines[static_cast<std::size_t>(i)]);
    seen.keywords.min |= m.min;
    seen.keywords.max |= m.max;
    seen.keywords.step |= m.step;
    seen.keywords.nprof |= m.nprof;
    seen.keywords.back |= m.back;
    seen.keywords.back_file |= m.back_file;
    if (m.k == kind::reflection) ++seen.reflection_lines;
    seen.last_is_reflection = m.k == kind::reflection;
  }
  return seen;
}

// The reading ends at the end of the file, or at the first reflection line beyond the
// fiftieth, which it leaves unread (counted among the lines read, not in the table); a stop
// keeps every reflection line read before it.
void check_reflection_count(const reading& r, const std::vector<std::string>& lines,
                            const lines_seen& seen) {
  const std::int32_t n_refl = r.table.n_refl;
  if (n_refl < 0 || n_refl > tamrix::max_reflections) finding("n_refl out of range");
  if (r.stop) {
    if (n_refl != seen.reflection_lines) {
      finding("n_refl is not the number of reflection lines read before the stop");
    }
    return;
  }
  if (seen.reflection_lines > tamrix::max_reflections) {
    if (!seen.last_is_reflection || seen.reflection_lines != tamrix::max_reflections + 1) {
      finding("the reading did not end at the 51st reflection line");
    }
  } else if (static_cast<std::size_t>(r.lines_read) != lines.size()) {
    finding("the reading ended before the end of the file",
            std::to_string(r.lines_read) + " of " + std::to_string(lines.size()) + " lines");
  }
  if (n_refl != std::min(seen.reflection_lines, tamrix::max_reflections)) {
    finding("n_refl is not the number of reflection lines",
            std::to_string(n_refl) + " vs " + std::to_string(seen.reflection_lines));
  }
}

// Rows beyond n_refl untouched; every complete row with a usable width and eta in [0, 1] (or
// NaN, from two zero Voigt widths). A row read by the line that stopped the run may be partly
// filled.
void check_rows(const reading& r, const lines_seen& seen) {
  const int complete = r.table.n_refl - (r.stop && seen.last_is_reflection ? 1 : 0);
  for (int i = 0; i < tamrix::max_reflections; ++i) {
    const tamrix::reflection& row = r.table.rows[static_cast<std::size_t>(i)];
    if (i >= r.table.n_refl) {
      if (!untouched(row)) finding("a row beyond n_refl was written");
      continue;
    }
    if (i >= complete) continue;
    if (!(std::isnan(row.eta) || (row.eta >= 0.0f && row.eta <= 1.0f))) {
      finding("eta outside [0, 1]", std::to_string(row.eta));
    }
    if (row.fwhm == 0.0f || std::isnan(row.fwhm)) finding("a reflection without a usable width");
  }
}

// The codes in range, a background file only when one was found, and no setting changed that
// no line of the file names.
void check_settings(const tamrix::run_settings& settings, const line_model& seen) {
  const tamrix::run_settings before;
  if (settings.nprof != tamrix::nprof_pseudo_voigt && settings.nprof != tamrix::nprof_voigt) {
    finding("nprof is not 5 or 7");
  }
  if (settings.back_type != tamrix::back_type_none &&
      settings.back_type != tamrix::back_type_points &&
      settings.back_type != tamrix::back_type_polynomial) {
    finding("back_type out of range");
  }
  if (settings.n_back_coeff < 0 || settings.n_back_coeff > tamrix::max_back_coeff) {
    finding("n_back_coeff out of range");
  }
  if (settings.back_file.size() != tamrix::text_length) finding("back_file is not 256 characters");
  if (settings.back_type == tamrix::back_type_points) {
    if (tamrix::is_blank(settings.back_file)) finding("back_type 1 without a background file");
    if (!is_regular_file(settings.back_file_path)) {
      finding("back_type 1 with a path that names no file", settings.back_file_path);
    }
    if (!seen.back_file) finding("back_type 1 without a BACK_FILE line");
  }
  if (settings.back_type == tamrix::back_type_polynomial && !seen.back) {
    finding("back_type 2 without a BACK line");
  }
  if (!seen.back_file &&
      (!settings.back_file_path.empty() || settings.back_file != before.back_file)) {
    finding("a background file set without a BACK_FILE line");
  }
  if (!seen.back && settings.n_back_coeff != 0) finding("coefficients without a BACK line");
  if (!seen.min && !same_bits(settings.tth_min, before.tth_min)) finding("MIN changed");
  if (!seen.max && !same_bits(settings.tth_max, before.tth_max)) finding("MAX changed");
  if (!seen.step && !same_bits(settings.step, before.step)) finding("STEP changed");
  if (!seen.nprof && settings.nprof != before.nprof) finding("NPROF changed");
  if (settings.input_name != before.input_name || settings.output_name != before.output_name ||
      settings.plot_flag != before.plot_flag || settings.plot_all_flag != before.plot_all_flag ||
      settings.npts != before.npts) {
    finding("a setting that no line names changed");
  }
}

// The line (1-based) of the first reflection line beyond the fiftieth, or 0.
std::int64_t line_of_51st_reflection(const std::vector<std::string>& lines) {
  int n = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (classify(lines[i]).k == kind::reflection && ++n == tamrix::max_reflections + 1) {
      return static_cast<std::int64_t>(i + 1);
    }
  }
  return 0;
}

// After a reading that ended at the 51st reflection line, the rest of the file was counted to
// its end, and the warning stands at the first line of the rest that carries something.
void check_unread_lines(reading& r, const std::vector<std::string>& lines) {
  const std::string_view ends = ": warning: the reading ends after 50 reflection lines: ";
  const std::int64_t cap = r.stop ? 0 : line_of_51st_reflection(lines);
  std::int64_t first = 0;
  for (std::size_t i = cap > 0 ? static_cast<std::size_t>(cap - 1) : lines.size();
       i < lines.size() && first == 0; ++i) {
    const std::string& line = lines[i];
    const bool blank =
        line.substr(0, tamrix::text_length).find_first_not_of(' ') == std::string::npos;
    if (!blank && classify(line).k != kind::comment) first = static_cast<std::int64_t>(i + 1);
  }
  const std::string expected =
      "tamrix: " + std::string(source) + ":" + std::to_string(first) + std::string(ends);
  if (first > 0 && r.warned.find(expected) == std::string::npos) {
    finding("no warning at the first unread line", r.warned);
  }
  if (first == 0 && r.warned.find(ends) != std::string::npos) {
    finding("a warning of unread lines that carry nothing", r.warned);
  }
  if (cap > 0) {
    if (static_cast<std::size_t>(r.lines_read) != lines.size()) {
      finding("the unread lines were not counted to the end of the file");
    }
    r.lines_read = cap;  // where the reading itself ended
  }
}

// The line (0-based) that makes the list extended: "REFLECTIONS = ALL" before the first
// reflection line, unless the legacy rules read it as a BACK_FILE line; -1 for none.
std::int64_t extending_line(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string upper = tamrix::padded(lines[i]);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const std::size_t first = upper.find_first_not_of(' ');
    const line_model legacy = classify(lines[i]);
    if (first != std::string::npos && !legacy.back_file) {
      const std::string_view text = std::string_view(upper).substr(first);
      const auto found = tamrix::extended_line_of(text);
      if (found && found->keyword == tamrix::extended_keyword::reflections &&
          tamrix::is_all_value(text.substr(found->value_start))) {
        return static_cast<std::int64_t>(i);
      }
    }
    if (legacy.k == kind::reflection) return -1;
  }
  return -1;
}

// An extended list: every reflection line is read, each with a label that is short and shows
// no control character; no line is left unread.
void check_extended_reading(const reading& r, const std::vector<std::string>& lines) {
  const std::int64_t from = extending_line(lines);
  if (from < 0 || from >= r.lines_read) finding("extended without a REFLECTIONS = ALL line first");
  lines_seen seen;
  for (std::int64_t i = 0; i < r.lines_read; ++i) {
    const line_model m = classify(lines[static_cast<std::size_t>(i)], i >= from);
    seen.keywords.min |= m.min;
    seen.keywords.max |= m.max;
    seen.keywords.step |= m.step;
    seen.keywords.nprof |= m.nprof;
    seen.keywords.back |= m.back;
    seen.keywords.back_file |= m.back_file;
    if (m.k == kind::reflection) ++seen.reflection_lines;
    seen.last_is_reflection = m.k == kind::reflection;
  }
  const std::int32_t n_refl = r.table.n_refl;
  if (n_refl < 0 || n_refl > tamrix::max_extended_reflections) finding("n_refl out of range");
  if (n_refl != seen.reflection_lines) {
    finding("n_refl is not the number of reflection lines",
            std::to_string(n_refl) + " vs " + std::to_string(seen.reflection_lines));
  }
  if (!r.stop && static_cast<std::size_t>(r.lines_read) != lines.size()) {
    finding("an extended reading ended before the end of the file");
  }
  const std::size_t labelled = r.table.labels.size();
  if (labelled != static_cast<std::size_t>(n_refl) &&
      !(r.stop && seen.last_is_reflection && labelled + 1 == static_cast<std::size_t>(n_refl))) {
    finding("not one label per reflection");
  }
  for (const std::string& label : r.table.labels) {
    if (label.size() > tamrix::max_label_length) finding("a label too long", label);
    for (const char c : label) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) finding("a control byte in a label");
    }
  }
  const std::size_t complete =
      static_cast<std::size_t>(n_refl) - (r.stop && seen.last_is_reflection ? 1 : 0);
  for (std::size_t i = 0; i < r.table.rows.size(); ++i) {
    const tamrix::reflection& row = r.table.rows[i];
    if (i >= static_cast<std::size_t>(n_refl)) {
      if (!untouched(row)) finding("a row beyond n_refl was written");
      continue;
    }
    if (i >= complete) continue;
    if (!(std::isnan(row.eta) || (row.eta >= 0.0f && row.eta <= 1.0f))) finding("eta outside [0, 1]");
    if (row.fwhm == 0.0f || std::isnan(row.fwhm)) finding("a reflection without a usable width");
  }
  if (r.warned.find(": warning: the reading ends after") != std::string::npos) {
    finding("an extended list with lines left unread", r.warned);
  }
  check_settings(r.settings, seen.keywords);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reading r = read_from_memory_file(data, size);
  const std::vector<std::string> lines =
      split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r.lines_read < 0 || static_cast<std::size_t>(r.lines_read) > lines.size()) {
    finding("more lines read than the file has");
  }
  check_stop(r, lines);
  if (r.settings.extended) {
    check_extended_reading(r, lines);
    return 0;
  }
  if (extending_line(lines) >= 0 && !r.stop) finding("a REFLECTIONS = ALL line not taken");
  check_unread_lines(r, lines);
  const lines_seen seen = classify_used_lines(r, lines);
  check_reflection_count(r, lines, seen);
  check_rows(r, seen);
  check_settings(r.settings, seen.keywords);
  return 0;
}
