#pragma once
// The grid loop and its block writer: for every grid point, one data line to each
// per-reflection file, the background curve file and the pattern file, the lines of each file
// in increasing grid index. The lines themselves come from compute/grid_lines.h; this writer
// owns the threads and the writes.
//
// How the work is shared. Every data line has the same length, so the place of each grid
// point's line in each file is known before anything is written. The grid is cut into an even
// number of chunks of consecutive points, of equal size, at most one write's worth of lines per
// file; a work item is one file's lines of one chunk. writer_threads threads take whole chunks
// in turn (an atomic counter): each computes its chunk's shared values (2theta, background),
// writes its lines' 2theta fields, then formats each file's values into its memory, summing the
// reflections' contributions for the pattern on the way, and writes them with one positioned
// write at their place. A thread with no chunk left takes the items left of the other's, so
// that none waits while work remains. The files of neighbouring chunks go in different orders
// (slot_at), which keeps the two threads on different files at the same time: two writes to
// one file are serialised by the system. Each thread holds one file's lines of one chunk,
// whatever the number of files or the size of the grid.
//
// Why the files hold the bytes one thread would give. A line depends on its own grid point
// only (its 2theta is computed from its index, the background cursor gives the same value
// whatever point it resumed from), and every item is written at the place its lines have in
// the file, so which thread wrote which item, and in which order, cannot change a byte. A
// file that takes no positioned writes (a FIFO, a terminal, a device, standard output) gets
// its lines in grid order: the items are then taken one by one, chunk after chunk, and pass a
// turn (write_turn), item after item.
//
// How failures are ordered. The failure reported is the one that writing the grid with one
// thread would meet first: the lowest failed chunk, then the first file of that chunk in
// write order (per-reflection files, background curve, pattern). Items after a failed one are
// not written, since the run stops at the failure; items before it still are, so that the
// lowest failure is the one found.
//
// Why the interrupt handler knows every temporary file. A temporary file is named, and so
// remembered for the handler, only while the terminating signals are held back by the thread
// that names it (files/temporary_files.h). The helper threads are started with every signal
// blocked, so a signal is always delivered to the driver's thread, which either holds it back
// while it names a file or runs the handler with the table complete; the helpers create and
// name no file, they only write to descriptors opened before they start.

#include "files/run_files.h"
#include "output/progress_line.h"
#include "records/run_settings.h"

namespace tamrix {

// Two: one thread computes and formats an item while the other's write is in the kernel,
// which keeps both cores of a small machine busy. A helper thread that cannot be had (no memory
// for its lines, no thread left under a process limit) leaves its share to the others, with
// the same result.
inline constexpr int writer_threads = 2;

// Writes the data lines of every grid point to files.per_reflection (one per reflection when
// there are two or more, otherwise none), files.background_curve and files.pattern, after
// what each holds so far. Stops the run (exit_file_error) on the first failed write, in the
// order above. When `progress_fd` is a terminal's (not no_progress_line), the progress of a
// loop that lasts over a second is shown there, and erased when the loop ends.
void calcul_diagramme(const run_settings& settings, const reflection_table& table,
                      const background_point_table& points, run_files& files,
                      int progress_fd = no_progress_line);

}  // namespace tamrix
