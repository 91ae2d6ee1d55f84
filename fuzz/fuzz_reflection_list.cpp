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
// agree with a plain count of the file's lines.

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
#include "input/reflection_list.h"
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
std::vector<std::string> split_lines(std::string_view bytes) {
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

enum class kind { comment, keyword, reflection };

struct line_model {
  kind k = kind::reflection;
  bool min = false, max = false, step = false, nprof = false, back = false, back_file = false;
};

// What a line is, by the keywords it holds anywhere (in any letter case) and its first
// non-blank character.
line_model classify(const std::string& line) {
  std::string upper = tamrix::padded(line);
  const std::size_t first = upper.find_first_not_of(' ');
  if (first != std::string::npos && (upper[first] == '!' || upper[first] == '#')) {
    return {kind::comment};
  }
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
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

// "tamrix: fuzz.txt:LINE:COLUMN: MESSAGE\n    LINE TEXT\n    CARET LEAD^", at the line read last.
void check_diagnostic(const std::string& d, std::int64_t line_number, const std::string& line) {
  const std::string head =
      "tamrix: " + std::string(source) + ":" + std::to_string(line_number) + ":";
  if (d.rfind(head, 0) != 0) finding("the diagnostic does not name the line read last", d);
  std::size_t i = head.size();
  long column = 0;
  while (i < d.size() && d[i] >= '0' && d[i] <= '9') {
    column = std::min(column * 10 + (d[i++] - '0'), 1L << 30);
  }
  if (i == head.size() || column < 1 || d.compare(i, 2, ": ") != 0) {
    finding("no column in the diagnostic", d);
  }
  const std::size_t first_end = d.find('\n');
  if (first_end == std::string::npos || first_end <= i + 2) finding("no message", d);
  const std::string raw = tamrix::padded(line);
  // The line is shown with every control character but the tab, and every byte from 128 up, as
  // "?": the same length, so the caret stays under its column.
  std::string shown(tamrix::trimmed(raw));
  for (char& c : shown) {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 32 && c != '\t') || code >= 127) c = '?';
  }
  const std::string expected_rest = "\n    " + shown + "\n    ";
  if (d.compare(first_end, expected_rest.size(), expected_rest) != 0) {
    finding("the diagnostic does not show the line", d);
  }
  // Nothing else reaches the terminal as a control sequence: no control byte but the two line
  // ends and tabs, no byte from 128 up (the source name here is plain ASCII).
  std::size_t line_ends = 0;
  for (const char c : d) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\n') ++line_ends;
    if ((code < 32 && c != '\n' && c != '\t') || code >= 127) {
      finding("a control or high byte in the diagnostic", d);
    }
  }
  if (line_ends != 2) finding("the diagnostic is not three lines", d);
  const std::string_view lead = std::string_view(d).substr(first_end + expected_rest.size());
  if (lead.empty() || lead.back() != '^') finding("no caret", d);
  const std::string_view blanks = lead.substr(0, lead.size() - 1);
  if (static_cast<long>(blanks.size()) != column - 1)
    finding("the caret is not under the column", d);
  if (blanks.size() > tamrix::text_length) finding("the column is beyond the line", d);
  for (std::size_t k = 0; k < blanks.size(); ++k) {
    if (blanks[k] != (raw[k] == '\t' ? '\t' : ' ')) finding("the caret lead is wrong", d);
  }
}

int dev_null() {
  static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("reflection_list", MFD_CLOEXEC);
  if (fd < 0) finding("memfd_create failed");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) finding("cannot write the memory file");
    done += static_cast<std::size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) finding("cannot rewind the memory file");

  const tamrix::run_settings before;
  tamrix::run_settings settings;
  tamrix::reflection_table table;
  std::optional<tamrix::run_stop> stop;
  std::int64_t lines_read = 0;
  {
    tamrix::line_reader file(fd);
    tamrix::console con(dev_null(), dev_null(), false);
    try {
      tamrix::lecture_fichier_reflexions(file, source, settings, table, con);
    } catch (const tamrix::run_stop& s) {
      stop = s;
    }
    con.flush();
    lines_read = file.line_number();
  }
  ::close(fd);

  const std::vector<std::string> lines =
      split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines_read < 0 || static_cast<std::size_t>(lines_read) > lines.size()) {
    finding("more lines read than the file has");
  }

  if (stop) {
    const int status = stop->status;
    if (status != tamrix::exit_bad_character && status != tamrix::exit_bad_value &&
        status != tamrix::exit_file_error) {
      finding("a run_stop with an unexpected status", stop->diagnostic);
    }
    if (stop->diagnostic.rfind("tamrix: ", 0) != 0) {
      finding("a diagnostic that does not start with \"tamrix: \"", stop->diagnostic);
    }
    if (status == tamrix::exit_file_error)
      finding("a read error on a memory file", stop->diagnostic);
    if (lines_read < 1) finding("a stop before any line was read", stop->diagnostic);
    check_diagnostic(stop->diagnostic, lines_read, lines[static_cast<std::size_t>(lines_read - 1)]);
  }
  // A file that begins with a UTF-8 byte order mark is refused at its first line.
  if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF") &&
      (!stop || stop->status != tamrix::exit_bad_character || lines_read != 1)) {
    finding("a byte order mark was not refused at the first line");
  }

  // What the lines read so far may have changed. A line refused for its byte order mark
  // changed nothing.
  const bool refused_first_line =
      stop && lines_read == 1 && lines.front().starts_with("\xEF\xBB\xBF");
  const std::int64_t lines_used = refused_first_line ? 0 : lines_read;
  line_model seen;
  int reflection_lines = 0;
  bool last_is_reflection = false;
  for (std::int64_t i = 0; i < lines_used; ++i) {
    const line_model m = classify(lines[static_cast<std::size_t>(i)]);
    seen.min |= m.min;
    seen.max |= m.max;
    seen.step |= m.step;
    seen.nprof |= m.nprof;
    seen.back |= m.back;
    seen.back_file |= m.back_file;
    if (m.k == kind::reflection) ++reflection_lines;
    last_is_reflection = m.k == kind::reflection;
  }

  if (table.n_refl < 0 || table.n_refl > tamrix::max_reflections) finding("n_refl out of range");
  if (!stop) {
    // The reading ends at the end of the file, or at the first reflection line beyond the
    // fiftieth, which it leaves unread (counted among the lines read, not in the table).
    const bool full = reflection_lines > tamrix::max_reflections;
    if (full) {
      if (!last_is_reflection || reflection_lines != tamrix::max_reflections + 1) {
        finding("the reading did not end at the 51st reflection line");
      }
    } else if (static_cast<std::size_t>(lines_read) != lines.size()) {
      finding("the reading ended before the end of the file",
              std::to_string(lines_read) + " of " + std::to_string(lines.size()) + " lines");
    }
    if (table.n_refl != std::min(reflection_lines, tamrix::max_reflections)) {
      finding("n_refl is not the number of reflection lines",
              std::to_string(table.n_refl) + " vs " + std::to_string(reflection_lines));
    }
  } else if (table.n_refl != reflection_lines) {
    finding("n_refl is not the number of reflection lines read before the stop");
  }

  // A row read by the line that stopped the run may be partly filled.
  const int complete = table.n_refl - (stop && last_is_reflection ? 1 : 0);
  for (int i = 0; i < tamrix::max_reflections; ++i) {
    const tamrix::reflection& r = table.rows[static_cast<std::size_t>(i)];
    if (i >= table.n_refl) {
      if (!untouched(r)) finding("a row beyond n_refl was written");
      continue;
    }
    if (i >= complete) continue;
    if (!(std::isnan(r.eta) || (r.eta >= 0.0f && r.eta <= 1.0f))) {
      finding("eta outside [0, 1]", std::to_string(r.eta));
    }
    if (r.fwhm == 0.0f || std::isnan(r.fwhm)) finding("a reflection without a usable width");
  }

  if (settings.nprof != 5 && settings.nprof != 7) finding("nprof is not 5 or 7");
  if (settings.back_type < 0 || settings.back_type > 2) finding("back_type out of range");
  if (settings.n_back_coeff < 0 || settings.n_back_coeff > tamrix::max_back_coeff) {
    finding("n_back_coeff out of range");
  }
  if (settings.back_file.size() != tamrix::text_length) finding("back_file is not 256 characters");
  if (settings.back_type == 1) {
    if (tamrix::is_blank(settings.back_file)) finding("back_type 1 without a background file");
    if (!is_regular_file(settings.back_file_path)) {
      finding("back_type 1 with a path that names no file", settings.back_file_path);
    }
  }
  if (settings.back_type == 1 && !seen.back_file) finding("back_type 1 without a BACK_FILE line");
  if (settings.back_type == 2 && !seen.back) finding("back_type 2 without a BACK line");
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
  return 0;
}
