#pragma once
// The output files of a run, opened by the driver and the plot list step, written by the
// report and the grid loop, closed by the driver.

#include <vector>

#include "files/output_file.h"

namespace tamrix {

inline constexpr std::string_view background_curve_name = "tamrix.bac";
inline constexpr std::string_view plot_list_name = "tamrix.buf";

struct run_files {
  output_file pattern;                      // output_name
  output_file background_curve;             // "tamrix.bac"
  std::vector<output_file> per_reflection;  // one per reflection when there are two or more
  // "tamrix.buf", written before the grid loop but put in place with the other files, so that
  // a run that fails or is interrupted leaves no plot list naming files it never completed.
  output_file plot_list;
};

}  // namespace tamrix
