#include "input/reflection_list.h"

#include <cmath>
#include <string>

#include "base/run_stop.h"
#include "base/system_io.h"
#include "compute/profile.h"
#include "files/file_lookup.h"
#include "records/fixed_text.h"
#include "text/columns.h"
#include "text/letter_case.h"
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

[[noreturn]] void stop_at_line(const prepared_line& line, std::string_view message) {
  stop_run(exit_bad_value, located_diagnostic(line_place(line), line.leading, message));
}

void read_back_file_line(const prepared_line& line, run_settings& settings, console& con) {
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

void read_reflection_line(const prepared_line& line, const run_settings& settings,
                          reflection& row) {
  const bool voigt = settings.nprof == nprof_voigt;
  const std::array<value_item, 4> items = {
      &row.tth, &row.intensity, voigt ? &row.fwhm_g : &row.fwhm, voigt ? &row.fwhm_l : &row.eta};
  read_values(line.upper, line_place(line), items);
  if (voigt) tch_calcul_h_eta(row.fwhm_g, row.fwhm_l, row.fwhm, row.eta);
  if (row.eta < 0.0f) row.eta = 0.0f;
  if (row.eta > 1.0f) row.eta = 1.0f;
  // A zero or undefined width makes every point of the pattern NaN, whatever the other peaks.
  if (row.fwhm == 0.0f || std::isnan(row.fwhm)) {
    stop_at_line(line, voigt ? "the widths give no peak width (FWHM is zero or not a number)"
                             : "the peak width (FWHM) must not be zero");
  }
}

enum class line_kind { comment, back_file, back, min, step, max, nprof, reflection };

line_kind kind_of(const prepared_line& line) {
  if (line.upper.front() == '!' || line.upper.front() == '#') return line_kind::comment;
  const std::string_view text = line.upper;
  if (text.find("BACK_FILE") != std::string_view::npos) return line_kind::back_file;
  if (text.find("BACK") != std::string_view::npos) return line_kind::back;
  if (text.find("MIN") != std::string_view::npos) return line_kind::min;
  if (text.find("STEP") != std::string_view::npos) return line_kind::step;
  if (text.find("MAX") != std::string_view::npos) return line_kind::max;
  if (text.find("NPROF") != std::string_view::npos) return line_kind::nprof;
  return line_kind::reflection;
}

}  // namespace

void lecture_fichier_reflexions(line_reader& file, std::string_view source, run_settings& settings,
                                reflection_table& table, console& con) {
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
    switch (kind_of(line)) {
      case line_kind::comment:
        break;
      case line_kind::back_file:
        read_back_file_line(line, settings, con);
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
        break;
      case line_kind::max:
        read_one_real(line, settings.tth_max);
        if (line.equals != std::string::npos) settings.tth_max_line = line.number;
        break;
      case line_kind::nprof:
        read_nprof_line(line, settings);
        break;
      case line_kind::reflection:
        // The first reflection line beyond the table's capacity ends the reading.
        if (table.n_refl == max_reflections) return;
        read_reflection_line(line, settings, table.rows[static_cast<std::size_t>(table.n_refl++)]);
        break;
    }
  }
}

}  // namespace tamrix
