#include "run/file_naming.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/file_status.h"
#include "base/run_stop.h"
#include "base/system_io.h"
#include "records/fixed_text.h"
#include "text/printable.h"
#include "text/record.h"
#include "text/stop_lines.h"

namespace tamrix {

namespace {

constexpr std::string_view prompt = " > Enter name file containing the reflexion list: ";

std::string name_from_word(const command_line& cmd, std::int32_t pos) {
  const std::string& word = cmd.cmd_tokens[static_cast<std::size_t>(pos - 1)];
  if (is_blank(word)) {
    stop_run(exit_bad_value,
             "tamrix: empty file name (word " + std::to_string(pos) + " of the command line)");
  }
  return padded_name(word);
}

// A name the system refuses outright (a component or the whole path longer than it allows)
// stops the run with the system's reason: no file can be opened under it, so neither "does
// not exist" nor asking again would help.
void stop_if_refused(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return;
  struct stat st {};
  if (::stat(std::string(name).c_str(), &st) == 0 || errno != ENAMETOOLONG) return;
  stop_on_file_error("open", name, ENAMETOOLONG);
}

void write_missing_file(console& con, std::string_view name) {
  con.write_record("");
  con.write_record(format_line().text("  !! file ").text(name).text(" does not exist !!"));
}

// Asks until an existing file is named; a blank answer asks again without a message.
std::string ask_for_input_name(console& con) {
  for (;;) {
    con.write_record(list_line({prompt}));
    std::string answer;
    const read_result result = con.read_line(answer);
    if (result == read_result::too_long) {
      stop_run(exit_bad_value,
               "tamrix: the answer typed for the name of the reflection list file is longer "
               "than 1 MiB");
    }
    if (result != read_result::line) {
      stop_run(exit_end_of_input,
               "tamrix: the input ended while waiting for the name of the reflection list file");
    }
    if (is_blank(answer)) continue;
    stop_if_refused(trimmed(answer));
    if (file_exists(trimmed(answer))) return answer;
    write_missing_file(con, trimmed(answer));
    con.write_record("");
  }
}

// A name without a dot anywhere gets the extension ".xy".
std::string with_pattern_extension(const std::string& name) {
  if (name.find('.') != std::string::npos) return name;
  return padded_name(std::string(trimmed(name)) + ".xy");
}

}  // namespace

void choix_des_fichiers(const command_line& cmd, run_settings& settings, console& con) {
  if (cmd.input_pos == 0) {
    settings.input_name = ask_for_input_name(con);
    return;
  }
  settings.input_name = name_from_word(cmd, cmd.input_pos);
  if (cmd.output_pos != 0) settings.output_name = name_from_word(cmd, cmd.output_pos);
  stop_if_refused(trimmed(settings.input_name));
  if (!file_exists(trimmed(settings.input_name))) {
    write_missing_file(con, trimmed(settings.input_name));
    // The missing input's own form: the stop line right after the message, then an empty line.
    con.write_record(list_line({stop_line}));
    con.write_record("");
    stop_run(exit_run_stopped, "tamrix: the reflection list file " +
                                   printable(trimmed(settings.input_name), false) +
                                   " does not exist");
  }
  settings.output_name = with_pattern_extension(settings.output_name);
}

}  // namespace tamrix
