# The file plumbing that tamrix, curvista and tamrix-list share: POSIX helpers and the stop of a
# run with its exit statuses, output files replaced in one step or written in order, temporary
# files removed on any signal, bounded line reading, the letter-case file search.
set(tamrix_files_sources
  src/base/cpu_level.cpp
  src/base/file_status.cpp
  src/base/populated_memory.cpp
  src/base/system_io.cpp
  src/base/terminal.cpp
  src/files/file_lookup.cpp
  src/files/output_file.cpp
  src/files/replacements.cpp
  src/files/temporary_files.cpp
  src/text/letter_case.cpp
  src/text/line_reader.cpp
)
# The sources of tamrix_core, the program without its main(), above the shared plumbing; the
# fuzzers compile both.
set(tamrix_core_sources
  src/compute/background.cpp
  src/compute/grid.cpp
  src/compute/grid_lines.cpp
  src/compute/profile.cpp
  src/input/background_points.cpp
  src/input/extended_lines.cpp
  src/input/reflection_list.cpp
  src/output/block_writer.cpp
  src/output/free_space.cpp
  src/output/leftover_files.cpp
  src/output/output_guard.cpp
  src/output/output_locks.cpp
  src/output/plot_list.cpp
  src/output/progress_line.cpp
  src/output/report.cpp
  src/output/viewer.cpp
  src/run/banner.cpp
  src/run/command_line.cpp
  src/run/file_naming.cpp
  src/run/narrow_peaks.cpp
  src/run/run_driver.cpp
  src/run/usage.cpp
  src/text/columns.cpp
  src/text/console.cpp
  src/text/f15_5_fields.cpp
  src/text/fixed_format.cpp
  src/text/printable.cpp
  src/text/record.cpp
  src/text/shortest_number.cpp
  src/text/stop_lines.cpp
  src/text/value_reader.cpp
  src/text/warnings.cpp
)
