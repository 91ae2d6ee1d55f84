#pragma once
// The per-reflection files and the plot list file "tamrix.buf" that names every output file.

#include <cstdint>
#include <string>
#include <string_view>

#include "files/run_files.h"
#include "output/output_guard.h"
#include "records/run_settings.h"

namespace tamrix {

// The name of per-reflection file j (1-based): the pattern file's directory part as it stands,
// its last component up to its first dot, "_0j" (j below 10) or "_" and the digits of j
// ("_12", "_100", "_1000"), and ".xy". The stem is
// taken from the last component only, so a dot in a directory name cannot send the files
// somewhere else: "data.v2/res.xy" gives "data.v2/res_01.xy".
[[nodiscard]] std::string per_reflection_name(std::string_view output_name, std::int32_t j);

// Whether the run writes one file per reflection: with two reflections or more, up to fifty,
// and beyond fifty only when the list asks for them ("COMPONENTS = ALL"), so that a list of
// thousands of reflections does not leave thousands of files by surprise.
[[nodiscard]] bool writes_per_reflection_files(const run_settings& settings,
                                               const reflection_table& table);

// Writes "tamrix.buf" (closed by the driver with the other files) and, when
// writes_per_reflection_files, opens one per-reflection file per reflection; otherwise the
// plot list names the pattern file and the background curve file only. Every file is opened
// and checked by `guard` before anything is written. Stops the run (exit_file_error) before
// opening any per-reflection file when the system lets the process hold too few files open.
void ecriture_liste_trace(const run_settings& settings, const reflection_table& table,
                          run_files& files, output_guard& guard);

}  // namespace tamrix
