// How long tamrix-list takes for a structure with about 10^4 reflections in range: a made-up
// triclinic structure of 12 atoms, Mo Ka1, 5 to 80 degrees 2theta, every reflection written.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal.h"
#include "reflection_lines.h"
#include "run.h"

namespace {

std::string triclinic_cif() {
  std::string text =
      "data_bench\n"
      "_cell_length_a 9.1\n_cell_length_b 10.3\n_cell_length_c 11.2\n"
      "_cell_angle_alpha 81\n_cell_angle_beta 86\n_cell_angle_gamma 94\n"
      "_space_group_name_H-M_alt 'P -1'\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
  const char* elements[] = {"Fe", "O", "Si", "Na", "Cl", "C"};
  for (int i = 0; i < 12; ++i) {
    char row[160];
    std::snprintf(row, sizeof row, "%s%d %s %.4f %.4f %.4f 0.01\n", elements[i % 6], i,
                  elements[i % 6], 0.05 + 0.071 * i, 0.13 + 0.057 * i, 0.21 + 0.043 * i);
    text += row;
  }
  return text;
}

const std::vector<std::string> bench_args = {"--lambda", "MoKa1", "--range", "5:80", "--all"};

// The whole run in-process: reading the CIF file, the structure factors, the list's text.
void BM_tamrix_list_whole_run(benchmark::State& state) {
  const std::filesystem::path cif =
      std::filesystem::temp_directory_path() / "tamrix_list_bench.cif";
  std::ofstream(cif) << triclinic_cif();
  std::vector<std::string> args = {cif.string()};
  args.insert(args.end(), bench_args.begin(), bench_args.end());
  std::size_t lines = 0;
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    if (tamrix_list::run_tamrix_list(args, out, err) != 0) state.SkipWithError(err.str().c_str());
    const std::string list = out.str();
    lines = static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n'));
    benchmark::DoNotOptimize(out);
  }
  // An extended list: two keyword lines, six comment lines, MIN, MAX, STEP and NPROF.
  state.counters["reflection_lines"] = static_cast<double>((lines - 12) / 2);
  std::filesystem::remove(cif);
}
BENCHMARK(BM_tamrix_list_whole_run)->Unit(benchmark::kMillisecond);

// The reflections and their structure factors alone.
void BM_reflections_and_structure_factors(benchmark::State& state) {
  const tamrix_list::crystal structure =
      tamrix_list::crystal::from_cif_text(triclinic_cif(), "bench.cif");
  std::size_t count = 0;
  for (auto _ : state) {
    const auto reflections = structure.reflections(0.7093 / (2 * 0.6427876), 100.0);
    count = reflections.size();
    benchmark::DoNotOptimize(reflections.data());
  }
  state.counters["reflections"] = static_cast<double>(count);
}
BENCHMARK(BM_reflections_and_structure_factors)->Unit(benchmark::kMillisecond);

// A CIF of 8000 atom sites, read and checked: each site's line is looked up in an index made
// once (a pass over the whole text for each site took 12 s).
std::string many_sites_cif(int sites) {
  std::string text =
      "data_many\n_cell_length_a 40\n_cell_length_b 40\n_cell_length_c 40\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
      "_space_group_name_H-M_alt 'P 1'\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n";
  for (int i = 0; i < sites; ++i) {
    char row[120];
    std::snprintf(row, sizeof row, "C%d C %.4f %.4f %.4f\n", i, (i % 20) * 0.05,
                  (i / 20 % 20) * 0.05, (i / 400) * 0.05);
    text += row;
  }
  return text;
}

void BM_reading_8000_sites(benchmark::State& state) {
  const std::string text = many_sites_cif(8000);
  for (auto _ : state) {
    const tamrix_list::crystal structure =
        tamrix_list::crystal::from_cif_text(text, "many.cif");
    benchmark::DoNotOptimize(&structure);
  }
}
BENCHMARK(BM_reading_8000_sites)->Unit(benchmark::kMillisecond);

}  // namespace
