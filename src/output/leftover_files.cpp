#include "output/leftover_files.h"

#include <string>

#include "base/file_status.h"
#include "output/plot_list.h"
#include "records/run_settings.h"
#include "text/printable.h"

namespace tamrix {

void warn_of_leftover_per_reflection_files(std::string_view output_name, std::int32_t written,
                                           warnings& notices) {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t count = 0;
  // Up to the fiftieth every name is looked at; beyond it, where only extended lists write,
  // the names are looked at as long as they follow one another.
  for (std::int32_t j = written + 1; j <= max_extended_reflections; ++j) {
    if (!file_exists(per_reflection_name(output_name, j))) {
      if (j > max_reflections) break;
      continue;
    }
    if (first == 0) first = j;
    last = j;
    ++count;
  }
  if (count == 0) return;
  const std::string first_name = per_reflection_name(output_name, first);
  if (count == 1) {
    notices.add(first_name, 0, "a per-reflection file of an earlier run is left as it was");
    return;
  }
  notices.add(first_name, 0,
              std::to_string(count) +
                  " per-reflection files of an earlier run are left as they were, from this one "
                  "to " +
                  printable(per_reflection_name(output_name, last), false));
}

}  // namespace tamrix
