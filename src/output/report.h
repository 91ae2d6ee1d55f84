#pragma once
// The header block of the pattern file and the per-reflection files, the console report of
// the settings and the reflections, and the closing message.

#include "files/run_files.h"
#include "records/run_settings.h"
#include "text/console.h"

namespace tamrix {

// Console report, then every header block: the pattern file lists all reflections, each
// per-reflection file only its own.
void ecriture_entetes(const run_settings& settings, const reflection_table& table, run_files& files,
                      console& con);

// "   NAME file has been created." between two empty lines.
void message_final(const run_settings& settings, console& con);

}  // namespace tamrix
