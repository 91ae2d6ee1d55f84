#pragma once
// The grid loop and its block writer: for every grid point, one data line to each
// per-reflection file, the background curve file and the pattern file, the lines of each file
// in increasing grid index. The lines themselves come from compute/grid_lines.h; this writer
// owns the threads and the writes.
//
// How the work is shared. Every data line has the same length, so the place of each grid
// point's line in each file is known before anything is written. The grid is cut into blocks
// of consecutive points; writer_threads threads take blocks in turn (an atomic counter),
// compute and format all of a block's lines into their own memory, and write each file's share
// of the block with one positioned write at its place. Each thread holds one block of lines
// per file, so nothing of the pattern is kept beyond that.
//
// Why the files hold the bytes one thread would give. A line depends on its own grid point
// only (its 2theta is computed from its index, the background cursor gives the same value
// whatever point it resumed from), and every block is written at the place its lines have in
// the file, so which thread wrote which block, and in which order, cannot change a byte. A
// file that takes no positioned writes (a FIFO, a terminal, a device, standard output) gets
// its lines in grid order: the blocks then pass a turn (write_turn), block after block.
//
// How failures are ordered. The failure reported is the one that writing the grid with one
// thread would meet first: the lowest failed block, then the first file of that block in
// write order (per-reflection files, background curve, pattern). Blocks after a failed one
// are not written, since the run stops at the failure; blocks before it still are, so that the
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

// Two: one thread computes and formats a block while the other's writes are in the kernel,
// which keeps both cores of a small machine busy. Buffered writes to one file are serialised
// by the file's lock, so a third thread would mostly wait for the other two, and each thread
// holds a block of lines per file in memory. A helper thread that cannot be had (no memory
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
