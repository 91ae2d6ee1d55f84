#pragma once
// Loading the curves to draw: one pattern file, or every file named in a plot list.

#include <string>
#include <string_view>
#include <vector>

#include "gnuplot_script.h"

namespace curvista {

struct loaded_curves {
  std::vector<curve> curves;
  std::vector<std::string> warnings;  // lines skipped, one message per file and kind
  std::string error;                  // empty when every file was read and holds data
};

// Messages name files through printable_text(), so each stays on one line.
loaded_curves load_pattern_file(const std::string& path);
loaded_curves load_plot_list(const std::string& list_path);

}  // namespace curvista
