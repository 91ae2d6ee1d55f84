#pragma once
// Settling the names of the reflection list file and the pattern file.

#include <string_view>

#include "records/run_settings.h"
#include "run/command_line.h"
#include "text/console.h"

namespace tamrix {

// Sets input_name and output_name. With no input word the user is asked at the console until
// an existing file is named; an input word naming no existing file stops the run after its
// message (exit_run_stopped). A word that is empty or all blanks where a name is taken from it
// stops the run (exit_bad_value): in a script it is an unset variable, and asking would hang.
// Names are used whole, whatever their length; an input name the system refuses as too long
// stops the run with its reason (exit_file_error), from the command line or the prompt alike.
void choix_des_fichiers(const command_line& cmd, run_settings& settings, console& con);

}  // namespace tamrix
