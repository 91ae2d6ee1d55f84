#pragma once
// The files to draw, and reading each of them into the curve its picture needs.
//
// Nothing is read whole: a plot list and each pattern file are read a line at a time, and of a
// pattern file only its reduced curve (curve_reducer.h) is kept, so memory stays bounded
// whatever the files hold. Messages name files through printable_text(), so each stays on one
// line.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curvista/axis_window.h"
#include "curvista/command_line.h"
#include "curvista/pattern_file.h"

namespace curvista {

// A plot list names at most this many files: tamrix writes at most 52, and more curves than
// this would neither be told apart on one picture nor fit in the memory gnuplot then needs.
inline constexpr std::size_t max_plot_list_files = 100;

struct input_file {
  std::string name;
  dev_t device = 0;  // the file it names, after following links
  ino_t inode = 0;
};

struct input_files {
  std::optional<input_file> plot_list;
  std::vector<input_file> files;  // the files to draw, in order
  std::string error;              // empty when every file exists and is not a directory
};

// The pattern files, or the plot list and every file it names, each found with stat().
input_files find_input_files(const plot_options& options);

// Why writing the picture `path` (`kind` names it: "PNG", "SVG" or "PDF") would overwrite one
// of `inputs`, or nothing.
std::optional<std::string> output_overwrites_input(const std::string& path, std::string_view kind,
                                                   const input_files& inputs);

// Of a header's reflection table, at most this many rows are marked: tamrix writes at most 50.
inline constexpr std::size_t max_reflection_marks = 1000;

struct read_curve {
  std::vector<data_point> points;            // the reduced curve
  std::vector<reflection_mark> reflections;  // the header's reflection table, in file order
  std::vector<std::string> warnings;         // lines skipped, one message per kind
  std::string error;                         // empty when the file was read and holds data
  std::size_t point_count = 0;               // data points read
  std::vector<data_point> all_points;  // every point read, 2theta as in the file, when kept
  std::optional<std::size_t> backward_line;  // the first line whose 2theta goes back
  std::optional<axis_limits> extent;         // of every point's x on the axis
  std::optional<double> wavelength;          // of the header's "! wavelength = " line
  bool has_errors = false;                   // a third column (the intensity's error) was read
};

// Reads `file`, in any format of data_formats.h, once, into the points its picture needs, with
// x on the axis of `view`; with `keep_all`, also every point as read (the memory then grows with
// the file). `plot_list` names the list it comes from, if any, for the messages. A file without
// a point in the view gives an empty curve, not an error.
read_curve read_pattern_curve(const input_file& file, const std::optional<input_file>& plot_list,
                              const axis_view& view = {}, bool keep_all = false);

}  // namespace curvista
