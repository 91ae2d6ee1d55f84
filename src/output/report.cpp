#include "output/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "records/fixed_text.h"
#include "text/record.h"

namespace tamrix {

namespace {

// The background line without its leading "!", or nothing for no background.
std::string background_line(const run_settings& settings) {
  format_line line;
  if (settings.back_type == back_type_points) {
    line.text("  Background file = ").text(trimmed(settings.back_file));
  } else if (settings.back_type == back_type_polynomial && settings.n_back_coeff == 0) {
    line.text("  Background = ").fixed(0.0f, 15, 5);
  } else if (settings.back_type == back_type_polynomial) {
    line.text("  Background = ");
    for (float c : settings.back_coeff) line.blanks(1).fixed(c, 15, 5);
  }
  return line.str();
}

std::string range_line(std::string_view label, float value) {
  return format_line().text(label).fixed(value, 15, 5).text(" deg.").str();
}

// The reflection's four values after its number: four times two blanks and F(10.5).
std::string reflection_values(const reflection& row) {
  format_line line;
  for (float v : {row.tth, row.intensity, row.fwhm, row.eta}) line.blanks(2).fixed(v, 10, 5);
  return line.str();
}

// A console line of the report as the header block holds it: behind a "!".
std::string commented(std::string_view line) {
  std::string out = "!";
  out.append(line);
  return out;
}

// "! wavelength = L1" or "! wavelength = L1 L2 RATIO", each number in the shortest form that
// reads back as the same double.
std::string wavelength_line(const run_settings& settings) {
  std::string line = "! wavelength =";
  for (std::int32_t k = 0; k < settings.n_wavelength_values; ++k) {
    std::array<char, 32> text{};
    const double value = settings.wavelength[static_cast<std::size_t>(k)];
    auto* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    line += ' ';
    line.append(text.data(), end);
  }
  return line;
}

std::vector<std::string> header_lines_before_reflections(const run_settings& settings) {
  std::vector<std::string> lines = {
      "! Simulated pattern: ",
      commented(range_line("  2theta_min = ", settings.tth_min)),
      commented(range_line("  step       = ", settings.step)),
      commented(range_line("  2theta_max = ", settings.tth_max)),
  };
  if (settings.back_type == back_type_points || settings.back_type == back_type_polynomial) {
    lines.push_back(commented(background_line(settings)));
  }
  lines.push_back(format_line().text("!  Npts       = ").integer(settings.npts, 6).str());
  if (settings.n_wavelength_values > 0) lines.push_back(wavelength_line(settings));
  lines.push_back("!");
  lines.push_back(settings.extended
                      ? "!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta, label"
                      : "!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta");
  lines.push_back("!");
  return lines;
}

const std::string& closing_rule() {
  static const std::string rule = commented(std::string(72, '-'));
  return rule;
}

// The width of the row numbers: four characters, as many as the largest number needs beyond
// 9999, the same for every row so that the columns stay aligned.
int row_number_width(std::int32_t n_refl) {
  return std::max(4, static_cast<int>(std::to_string(n_refl).size()));
}

// A reflection's row with its label, if it has one, two blanks after the values.
std::string labelled(std::string row, std::string_view label) {
  if (label.empty()) return row;
  row += "  ";
  row += label;
  return row;
}

// A per-reflection file's whole header block, with its one row, written out at once.
void write_whole_header(output_file& file, const std::vector<std::string>& head,
                        const std::string& row) {
  for (const std::string& line : head) file.write_record(line);
  file.write_record(row);
  file.write_record("!");
  file.write_record(closing_rule());
  file.write_out();
}

void write_console_report(const run_settings& settings, console& con) {
  con.write_record(list_line({" "}));
  con.write_record(range_line("  2theta_min = ", settings.tth_min));
  con.write_record(range_line("  step       = ", settings.step));
  con.write_record(range_line("  2theta_max = ", settings.tth_max));
  if (settings.back_type == back_type_points || settings.back_type == back_type_polynomial) {
    con.write_record(background_line(settings));
  }
  con.write_record(list_line({" "}));
  con.write_record(settings.extended
                       ? "  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta, label"
                       : "  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta");
  con.write_record(list_line({" "}));
}

}  // namespace

void ecriture_entetes(const run_settings& settings, const reflection_table& table, run_files& files,
                      console& con) {
  write_console_report(settings, con);

  const std::vector<std::string> head = header_lines_before_reflections(settings);
  for (const std::string& line : head) files.pattern.write_record(line);
  // Thousands of per-reflection files get their header each in one go and write it out, so
  // that no more than one of them holds a buffer; the fifty of a legacy list keep the order of
  // the steps below.
  const bool file_by_file = files.per_reflection.size() > max_reflections;
  if (!file_by_file) {
    for (output_file& file : files.per_reflection) {
      for (const std::string& line : head) file.write_record(line);
    }
  }

  const int number_width = row_number_width(table.n_refl);
  for (std::int32_t j = 1; j <= table.n_refl; ++j) {
    const std::string values = reflection_values(table.rows[static_cast<std::size_t>(j - 1)]);
    const std::string_view label = table.label(j - 1);
    const std::string file_line =
        labelled(format_line().text("! ").integer(j, number_width).text(values).str(), label);
    files.pattern.write_record(file_line);
    if (file_by_file) {
      write_whole_header(files.per_reflection[static_cast<std::size_t>(j - 1)], head, file_line);
    } else if (!files.per_reflection.empty()) {
      files.per_reflection[static_cast<std::size_t>(j - 1)].write_record(file_line);
    }
    if (j <= max_reflections) {
      con.write_record(labelled(format_line().blanks(5).integer(j, 4).text(values).str(), label));
    }
  }
  if (table.n_refl > max_reflections) {
    const std::int32_t rest = table.n_refl - max_reflections;
    con.write_record(format_line()
                         .text("     ... ")
                         .text(std::to_string(rest))
                         .text(rest == 1 ? " more reflexion, listed in " : " more reflexions, listed in ")
                         .text(trimmed(settings.output_name)));
  }

  files.pattern.write_record("!");
  files.pattern.write_record(closing_rule());
  if (!file_by_file) {
    for (output_file& file : files.per_reflection) {
      file.write_record("!");
      file.write_record(closing_rule());
    }
  }
}

void message_final(const run_settings& settings, console& con) {
  con.write_record(" ");
  con.write_record(format_line()
                       .text("   ")
                       .text(trimmed(settings.output_name))
                       .text(" file has been created."));
  con.write_record(" ");
}

}  // namespace tamrix
