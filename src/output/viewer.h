#pragma once
// Starting the pattern viewer "curvista" at the end of a run.

#include "records/run_settings.h"
#include "text/console.h"

namespace tamrix {

// With PLOT: "curvista" and the pattern file name as one word (written "./NAME" when it begins
// with "-", so that it cannot be taken for an option); with PLOT_ALL: "curvista",
// "tamrix.buf", "1"; otherwise nothing. The viewer is looked up on PATH, then in the folder of
// the running program, and started without a shell, in a session of its own, with none of the
// run's files; it is not waited for. When it cannot be started, the reason is written to
// `err_fd` (a line of its own first when the viewer was found nowhere) with the question
// " ... Continue? (y/n) ", answered from the console only when that is a terminal; the run ends
// normally either way.
void lancement_visualiseur(const run_settings& settings, console& con, int err_fd);

}  // namespace tamrix
