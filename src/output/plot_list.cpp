#include "output/plot_list.h"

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

void ecriture_liste_trace(const run_settings& settings, const reflection_table& table,
                          run_files& files, output_guard& guard) {
  const std::string_view output_name = trimmed(settings.output_name);
  output_file& list = files.plot_list;
  list.open(plot_list_name);
  guard.add_output(list);
  files.per_reflection.resize(static_cast<std::size_t>(table.n_refl));
  for (std::int32_t j = 1; j <= table.n_refl; ++j) {
    output_file& file = files.per_reflection[static_cast<std::size_t>(j - 1)];
    file.open(per_reflection_name(output_name, j));
    guard.add_output(file);
  }
  list.write_record(output_name);
  list.write_record(background_curve_name);
  for (const output_file& file : files.per_reflection) list.write_record(file.name());
}

}  // namespace tamrix
