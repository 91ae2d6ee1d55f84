#include "output/plot_list.h"

#include <sys/resource.h>

#include <string>

#include "base/run_stop.h"
#include "records/fixed_text.h"

namespace tamrix {

std::string per_reflection_name(std::string_view output_name, std::int32_t j) {
  const std::size_t slash = output_name.rfind('/');
  const std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = output_name.find('.', component);
  std::string name(output_name.substr(0, dot));
  name += j < 10 ? "_0" : "_";
  name += std::to_string(j);
  name += ".xy";
  return name;
}

namespace {

// Descriptors the run holds besides the per-reflection files: the standard streams, the list,
// the pattern, the background curve, the plot list, the background points, and a few for the
// system's own use (the temporary file search, the viewer start).
constexpr rlim_t other_open_files = 32;

// Every per-reflection file stays open from its opening to the end of the run. A list of
// thousands of reflections may need more descriptors than the process may hold by default:
// the limit is raised as far as the system allows, and a run that would still run out stops
// before any file is opened rather than half-way.
void make_room_for_open_files(std::size_t n_files) {
  const rlim_t needed = static_cast<rlim_t>(n_files) + other_open_files;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return;
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= needed) {
    limit.rlim_cur = needed;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) return;
  }
  stop_run(exit_file_error,
           "tamrix: " + std::to_string(n_files) + " per-reflection files need " +
               std::to_string(needed) + " files open at once, and the system allows " +
               std::to_string(limit.rlim_max == RLIM_INFINITY ? limit.rlim_cur : limit.rlim_max) +
               " (ulimit -n)");
}

}  // namespace

bool writes_per_reflection_files(const run_settings& settings, const reflection_table& table) {
  return table.n_refl > 1 && (table.n_refl <= max_reflections || settings.all_components);
}

void ecriture_liste_trace(const run_settings& settings, const reflection_table& table,
                          run_files& files, output_guard& guard) {
  const std::string_view output_name = trimmed(settings.output_name);
  output_file& list = files.plot_list;
  list.open(plot_list_name);
  guard.add_output(list);
  if (writes_per_reflection_files(settings, table)) {
    make_room_for_open_files(static_cast<std::size_t>(table.n_refl));
    files.per_reflection.resize(static_cast<std::size_t>(table.n_refl));
  }
  for (std::size_t k = 0; k < files.per_reflection.size(); ++k) {
    output_file& file = files.per_reflection[k];
    file.open(per_reflection_name(output_name, static_cast<std::int32_t>(k + 1)));
    guard.add_output(file);
  }
  list.write_record(output_name);
  list.write_record(background_curve_name);
  for (const output_file& file : files.per_reflection) list.write_record(file.name());
}

}  // namespace tamrix
