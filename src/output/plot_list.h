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
// its last component up to its first dot, "_0j" (j below 10) or "_jj", and ".xy". The stem is
// taken from the last component only, so a dot in a directory name cannot send the files
// somewhere else: "data.v2/res.xy" gives "data.v2/res_01.xy".
[[nodiscard]] std::string per_reflection_name(std::string_view output_name, std::int32_t j);

// Writes "tamrix.buf" (closed by the driver with the other files) and opens one per-reflection
// file per reflection. Every file is opened and checked by `guard` before anything is written.
void ecriture_liste_trace(const run_settings& settings, const reflection_table& table,
                          run_files& files, output_guard& guard);

}  // namespace tamrix
