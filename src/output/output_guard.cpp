#include "output/output_guard.h"

#include <algorithm>

#include "text/printable.h"
#include "text/record.h"
#include "text/stop_lines.h"

namespace tamrix {

void output_guard::add_input(file_identity input) {
  inputs_.push_back(input);
  for (const output_entry& output : outputs_) {
    if (output.identity == input) refuse(output.name, "is the input file");
  }
}

void output_guard::add_output(const output_file& file) {
  const file_identity id = file.identity();
  if (std::find(inputs_.begin(), inputs_.end(), id) != inputs_.end()) {
    refuse(file.name(), "is the input file");
  }
  // Several outputs may go to one device (all to /dev/null, say); a FIFO or a file written
  // twice would mix the two.
  const bool device = file.is_character_device();
  for (const output_entry& output : outputs_) {
    if (output.identity == id && !device) refuse(file.name(), "is written twice");
  }
  outputs_.push_back({file.name(), id});
}

void output_guard::refuse(std::string_view name, std::string_view why) {
  con_.write_record(list_line({"  !! output file ", name, " ", why, " !!"}));
  stop_with_stop_lines(
      con_, "tamrix: the output file " + printable(name, false) + " " + std::string(why));
}

}  // namespace tamrix
