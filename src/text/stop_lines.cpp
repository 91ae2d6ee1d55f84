/*
 * Writes the closing console records first and stops the run last, since nothing after stop_run is
 * reached.
 */
#include "text/stop_lines.h"

#include "base/run_stop.h"
#include "text/record.h"

#include <utility>

namespace tamrix {

void stop_with_stop_lines(console& con, std::string diagnostic) {
  con.write_record(list_line({" "}));
  con.write_record(list_line({stop_line}));
  con.write_record(list_line({" "}));
  stop_run(exit_run_stopped, std::move(diagnostic));
}

}  // namespace tamrix
