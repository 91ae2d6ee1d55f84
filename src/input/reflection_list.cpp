#include "input/reflection_list.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/run_stop.h"
#include "base/system_io.h"
#include "compute/profile.h"
#include "files/file_lookup.h"
#include "input/extended_lines.h"
#include "records/fixed_text.h"
#include "text/columns.h"
#include "text/letter_case.h"
#include "text/printable.h"
#include "text/record.h"
#include "text/value_reader.h"

namespace tamrix {

namespace {

// One line of the file in the forms the rules look at.
struct prepared_line {
  std::string raw;    // as read, 256 characters
  std::string typed;  // leading blanks removed, letters as typed
  std::string upper;  // the same, upper case: keywords and values are read from it
  int leading = 0;    // blanks removed from the front
  std::size_t equals = std::string::npos;  // position of the first "=" in `upper`
  std::string_view source;
  std::int64_t number = 0;
};

prepared_line prepare(std::string raw, std::string_view source, std::int64_t line_number) {
  prepared_line line;
  line.raw = std::move(raw);
  const std::size_t first = line.raw.find_first_not_of(' ');
  line.leading = static_cast<int>(first == std::string::npos ? 0 : first);
  line.typed = without_leading_blanks(line.raw);
  line.upper = u_case(line.typed);
  line.equals = line.upper.find('=');
  line.source = source;
  line.number = line_number;
  return line;
}

// The characters after the first "=", and where they stand for diagnostics.
std::string_view value_text(const prepared_line& line) {
  return std::string_view(line.upper).substr(line.equals + 1);
}

// Where the line's text starts in the file, for diagnostics; the place refers to `line`.
read_place line_place(const prepared_line& line) {
  return {line.source, line.number, trimmed(line.raw), line.leading};
}

read_place value_place(const prepared_line& line) {
  read_place place = line_place(line);
  place.column_offset = line.leading + static_cast<int>(line.equals) + 1;
  return place;
}

[[noreturn]] void stop_at_line(const prepared_line& line, std::string_view message,
                               int status = exit_bad_value) {
  stop_run(status, located_diagnostic(line_place(line), line.leading, message));
}

// "BACK_FILE= bg.dat" names " BG.DAT", which hardly ever exists; when "bg.dat" does, the
// warning says why it was not taken.
void warn_if_found_without_leading_blanks(const prepared_line& line, std::string_view typed_name,
                                          std::string_view name, warnings& notices) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == 0 || first == std::string_view::npos) return;
  const auto path = find_file_ignoring_case(typed_name.substr(first), name.substr(first));
  if (!path) return;
  notices.add(line.source, line.number,
              "background file \"" + printable(name, false) + "\" does not exist, but \"" +
                  printable(*path, false) + "\" does: the blanks after \"=\" belong to the name");
}

void read_back_file_line(const prepared_line& line, run_settings& settings, console& con,
                         warnings& notices) {
  if (line.equals == std::string::npos) return;
  // Blanks after the "=" and anything after the name belong to the name.
  const std::string_view name = trimmed(value_text(line));
  const std::string_view typed_name = trimmed(std::string_view(line.typed).substr(line.equals + 1));
  if (const auto path = find_file_ignoring_case(typed_name, name)) {
    settings.back_file = padded_name(name);
    settings.back_file_path = *path;
    settings.back_type = back_type_points;
    return;
  }
  con.write_record("");
  con.write_record(
      format_line().text("  !! file ").text(name).text(" background file does not exist !!"));
  con.write_record("");
  warn_if_found_without_leading_blanks(line, typed_name, name, notices);
  settings.back_file = padded("");
  settings.back_file_path.clear();
  settings.back_type = back_type_none;
}

void read_back_line(const prepared_line& line, run_settings& settings) {
  // Without "=", the line only selects the polynomial: the coefficients and their count keep
  // the values of the last BACK line that gave some.
  if (line.equals != std::string::npos) {
    const std::string_view values = value_text(line);
    const std::int32_t n = nombre_de_colonnes(values);
    // A seventh coefficient cannot be held, and dropping it silently would draw a wrong
    // background.
    if (n > max_back_coeff) stop_at_line(line, "at most 6 background coefficients");
    settings.n_back_coeff = n;
    std::array<value_item, max_back_coeff> items;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
      items[k] = &settings.back_coeff[k];
    }
    if (n > 0)
      read_values(values, value_place(line), std::span(items).first(static_cast<std::size_t>(n)));
  }
  settings.back_type = back_type_polynomial;
}

void read_one_real(const prepared_line& line, float& value) {
  if (line.equals == std::string::npos) return;
  const value_item item = &value;
  read_values(value_text(line), value_place(line), std::span(&item, 1));
}

void read_nprof_line(const prepared_line& line, run_settings& settings) {
  if (line.equals != std::string::npos) {
    const value_item item = &settings.nprof;
    read_values(value_text(line), value_place(line), std::span(&item, 1));
  }
  if (settings.nprof != nprof_pseudo_voigt && settings.nprof != nprof_voigt) {
    settings.nprof = nprof_pseudo_voigt;
  }
}

// Returns where the reading of the four numbers ended in the line's text.
std::size_t read_reflection_line(const prepared_line& line, const run_settings& settings,
                                 reflection& row) {
  const bool voigt = settings.nprof == nprof_voigt;
  const std::array<value_item, 4> items = {
      &row.tth, &row.intensity, voigt ? &row.fwhm_g : &row.fwhm, voigt ? &row.fwhm_l : &row.eta};
  const std::size_t end = read_values(line.upper, line_place(line), items);
  if (voigt) tch_calcul_h_eta(row.fwhm_g, row.fwhm_l, row.fwhm, row.eta);
  if (row.eta < 0.0f) row.eta = 0.0f;
  if (row.eta > 1.0f) row.eta = 1.0f;
  // A zero or undefined width makes every point of the pattern NaN, whatever the other peaks.
  if (row.fwhm == 0.0f || std::isnan(row.fwhm)) {
    stop_at_line(line, voigt ? "the widths give no peak width (FWHM is zero or not a number)"
                             : "the peak width (FWHM) must not be zero");
  }
  return end;
}

enum class line_kind { comment, back_file, back, min, step, max, nprof, reflection };

// The keywords in the order they are looked for; the first found anywhere in a line decides.
constexpr std::array<std::pair<std::string_view, line_kind>, 6> keywords = {{
    {"BACK_FILE", line_kind::back_file},
    {"BACK", line_kind::back},
    {"MIN", line_kind::min},
    {"STEP", line_kind::step},
    {"MAX", line_kind::max},
    {"NPROF", line_kind::nprof},
}};

// In an extended list the keywords are looked for before the line's first "!" only, so that a
// label ("! max") never makes a reflection line a keyword line.
line_kind kind_of(std::string_view upper, bool extended = false) {
  if (upper.front() == '!' || upper.front() == '#') return line_kind::comment;
  const std::string_view searched = extended ? before_comment(upper) : upper;
  for (const auto& [keyword, kind] : keywords) {
    if (searched.find(keyword) != std::string_view::npos) return kind;
  }
  return line_kind::reflection;
}

std::string_view keyword_of(line_kind kind) {
  for (const auto& [keyword, keyword_kind] : keywords) {
    if (keyword_kind == kind) return keyword;
  }
  return {};
}

// A keyword line without "=" gives no value, whatever it holds: "MIN 10" is a slip, and
// "25.0 100 0.1 0.5 ! max peak" is a MAX line that loses its reflection.
void warn_if_without_equals(const prepared_line& line, line_kind kind, warnings& notices) {
  if (kind == line_kind::comment || kind == line_kind::reflection) return;
  if (line.equals != std::string::npos) return;
  const std::string held =
      "the line holds \"" + std::string(keyword_of(kind)) + "\" but no \"=\": ";
  notices.add(line.source, line.number,
              held + (kind == line_kind::back
                          ? "it selects the polynomial background without reading any value"
                          : "it is ignored"));
}

// Only blanks may go unread at the cut; the text of a comment line is never read anyway.
void warn_if_cut(const prepared_line& line, line_kind kind, const line_reader& file,
                 warnings& notices) {
  if (kind == line_kind::comment || !file.cut_dropped_text()) return;
  notices.add(line.source, line.number, cut_line_warning);
}

std::string count_of(std::int64_t n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// What the reading leaves unread when it ends at the first reflection line beyond the
// fiftieth: the reflection and keyword lines from there to the end of the file. Blank lines
// and comments carry nothing and are not counted.
struct unread_lines {
  std::int64_t first = 0;  // the first line counted
  std::int64_t reflections = 0;
  std::int64_t keyword_lines = 0;

  void count(std::string_view upper, std::int64_t number) {
    if (is_blank(upper)) return;
    const line_kind kind = kind_of(upper);
    if (kind == line_kind::comment) return;
    if (first == 0) first = number;
    ++(kind == line_kind::reflection ? reflections : keyword_lines);
  }
};

// Counts the rest of the file, so that the warning can say what is lost; a line that cannot be
// read ends the count.
void warn_of_unread_lines(line_reader& file, const prepared_line& first, warnings& notices) {
  unread_lines unread;
  unread.count(first.upper, first.number);
  std::string raw;
  for (;;) {
    const read_result result = file.read_line(raw);
    if (result != read_result::line && result != read_result::too_long) break;
    unread.count(u_case(without_leading_blanks(raw)), file.line_number());
    if (result == read_result::too_long) break;
  }
  if (unread.first == 0) return;
  std::string text =
      "the reading ends after " + std::to_string(max_reflections) + " reflection lines: ";
  if (unread.reflections > 0) text += count_of(unread.reflections, "reflection line");
  if (unread.reflections > 0 && unread.keyword_lines > 0) text += " and ";
  if (unread.keyword_lines > 0) text += count_of(unread.keyword_lines, "keyword line");
  text += unread.reflections + unread.keyword_lines == 1 ? " from this one on is not read"
                                                         : " from this one on are not read";
  notices.add(first.source, unread.first, text);
}

// The lines of an extended list's own keywords, in an extended list. Any form but the exact
// one stops the run, with the status the legacy rules give every such line.
void read_extended_line(const prepared_line& line, const extended_line& found,
                        run_settings& settings, const reflection_table& table) {
  const std::string_view value = std::string_view(line.upper).substr(found.value_start);
  switch (found.keyword) {
    case extended_keyword::reflections:
      if (!is_all_value(value)) {
        stop_at_line(line, "\"REFLECTIONS =\" takes ALL only", exit_bad_character);
      }
      if (table.n_refl > 0) {
        stop_at_line(line, "\"REFLECTIONS = ALL\" must stand before the first reflection line",
                     exit_bad_character);
      }
      return;
    case extended_keyword::wavelength:
      if (const std::optional<wavelength_values> given = wavelength_values_of(value)) {
        settings.n_wavelength_values = static_cast<std::int32_t>(given->count);
        settings.wavelength = given->values;
        return;
      }
      stop_at_line(line,
                   "\"WAVELENGTH =\" takes one wavelength in angstrom above 0, or two and the "
                   "intensity ratio of the second line to the first (WAVELENGTH = 1.540598 "
                   "1.544426 0.5)",
                   exit_bad_character);
    case extended_keyword::components:
      if (!is_all_value(value)) {
        stop_at_line(line, "\"COMPONENTS =\" takes ALL only", exit_bad_character);
      }
      settings.all_components = true;
      return;
  }
}

// Whether the line makes the list extended: "REFLECTIONS = ALL" before the first reflection
// line. The legacy rules stop the run at every such line but one, which they read as a
// BACK_FILE line ("REFLECTIONS = ALL ! back_file"), and that one keeps its meaning.
bool starts_extended_list(const prepared_line& line, const extended_line& found, line_kind kind,
                          reflection_table& table) {
  if (found.keyword != extended_keyword::reflections || kind == line_kind::back_file) return false;
  if (!is_all_value(std::string_view(line.upper).substr(found.value_start))) return false;
  if (table.n_refl == 0) return true;
  // After the fiftieth reflection line it ends the reading, as any reflection line does.
  if (kind == line_kind::reflection && table.n_refl == max_reflections) return false;
  if (kind != line_kind::reflection) return false;
  // The table as the legacy reading leaves it, which counts the line as a row before it stops.
  ++table.n_refl;
  stop_at_line(line, "\"REFLECTIONS = ALL\" must stand before the first reflection line",
               exit_bad_character);
}

// A WAVELENGTH or COMPONENTS line in a list that is not extended, where the legacy rules read
// it as a reflection line and stop at its first word: the same stop, with its reason. (A
// REFLECTIONS line that is not of its exact form keeps the legacy stop and its message.)
void refuse_extended_line_in_legacy_list(const prepared_line& line, const extended_line& found,
                                         reflection_table& table) {
  if (found.keyword == extended_keyword::reflections) return;
  // The table as the legacy reading leaves it, which counts the line as a row before it stops.
  ++table.n_refl;
  const std::string_view word =
      found.keyword == extended_keyword::wavelength ? "WAVELENGTH" : "COMPONENTS";
  stop_at_line(line,
               "a " + std::string(word) +
                   " line is read only in an extended list, after a line \"REFLECTIONS = ALL\"",
               exit_bad_character);
}

// A reflection line of an extended list: its four numbers and its label, in a table that grows
// as far as max_extended_reflections.
void read_labelled_reflection_line(const prepared_line& line, const run_settings& settings,
                                   reflection_table& table, warnings& notices) {
  if (table.n_refl == max_extended_reflections) {
    stop_at_line(line, "more than " + std::to_string(max_extended_reflections) +
                           " reflection lines: a list holds at most " +
                           std::to_string(max_extended_reflections));
  }
  const auto k = static_cast<std::size_t>(table.n_refl);
  if (k == table.rows.size()) {
    table.rows.resize(std::min(2 * k, static_cast<std::size_t>(max_extended_reflections)));
  }
  ++table.n_refl;
  const std::size_t end = read_reflection_line(line, settings, table.rows[k]);
  reflection_label label = label_of(std::string_view(line.typed).substr(end));
  if (label.cut) {
    notices.add(line.source, line.number,
                "the label is longer than " + std::to_string(max_label_length) +
                    " characters: the rest is not kept");
  }
  table.labels.push_back(std::move(label.text));
}

// A comment, keyword or reflection line, read into the records.
void read_line_of_kind(const prepared_line& line, line_kind kind, run_settings& settings,
                       reflection_table& table, console& con, warnings& notices) {
  switch (kind) {
    case line_kind::comment:
      break;
    case line_kind::back_file:
      read_back_file_line(line, settings, con, notices);
      break;
    case line_kind::back:
      read_back_line(line, settings);
      break;
    case line_kind::min:
      read_one_real(line, settings.tth_min);
      if (line.equals != std::string::npos) settings.tth_min_line = line.number;
      break;
    case line_kind::step:
      read_one_real(line, settings.step);
      if (line.equals != std::string::npos) settings.step_line = line.number;
      break;
    case line_kind::max:
      read_one_real(line, settings.tth_max);
      if (line.equals != std::string::npos) settings.tth_max_line = line.number;
      break;
    case line_kind::nprof:
      read_nprof_line(line, settings);
      break;
    case line_kind::reflection:
      if (settings.extended) {
        read_labelled_reflection_line(line, settings, table, notices);
      } else {
        read_reflection_line(line, settings,
                             table.rows[static_cast<std::size_t>(table.n_refl++)]);
      }
      break;
  }
}

}  // namespace

void lecture_fichier_reflexions(line_reader& file, std::string_view source, run_settings& settings,
                                reflection_table& table, console& con, warnings& notices) {
  file.skip_byte_order_mark();
  std::string raw;
  for (;;) {
    const read_result result = file.read_line(raw);
    if (result == read_result::error) {
      stop_on_file_error("read", source, file.error_number());
    }
    if (result == read_result::end_of_input) return;
    if (result == read_result::too_long) {
      refuse_long_line({source, file.line_number(), trimmed(raw), 0});
    }
    const prepared_line line = prepare(raw, source, file.line_number());
    const std::optional<extended_line> extended_keyword_line = extended_line_of(line.upper);
    if (extended_keyword_line && settings.extended) {
      warn_if_cut(line, line_kind::reflection, file, notices);
      read_extended_line(line, *extended_keyword_line, settings, table);
      continue;
    }
    const line_kind kind = kind_of(line.upper, settings.extended);
    if (extended_keyword_line && starts_extended_list(line, *extended_keyword_line, kind, table)) {
      warn_if_cut(line, line_kind::reflection, file, notices);
      settings.extended = true;
      table.labels.reserve(static_cast<std::size_t>(max_reflections));
      continue;
    }
    // The first reflection line beyond the table's capacity ends the reading.
    if (kind == line_kind::reflection && table.n_refl == max_reflections && !settings.extended) {
      warn_of_unread_lines(file, line, notices);
      return;
    }
    if (kind == line_kind::reflection && extended_keyword_line) {
      refuse_extended_line_in_legacy_list(line, *extended_keyword_line, table);
    }
    warn_if_cut(line, kind, file, notices);
    warn_if_without_equals(line, kind, notices);
    read_line_of_kind(line, kind, settings, table, con, notices);
  }
}

}  // namespace tamrix
