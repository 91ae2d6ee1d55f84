#pragma once
// A crystal structure read from a CIF file, and its reflections with their structure factors.
// Everything crystallographic here (the CIF reader, space groups, the cell, form factors and
// the structure-factor sum) is gemmi's; its headers stay inside crystal.cpp.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamrix_list {

struct hkl_reflection {
  std::array<int, 3> hkl{};  // one of its equivalents: the most indices >= 0, then largest h, k, l
  int multiplicity = 0;      // equivalents, Friedel mates included
  double d = 0.0;            // angstroms
  double f_squared = 0.0;    // |F|^2: electrons^2 for X-rays, fm^2 for neutrons
};

struct crystal_summary {
  std::string file;              // as named on the command line
  std::string block;             // the CIF data block
  std::string space_group;       // Hermann-Mauguin symbol, with its setting
  std::array<double, 6> cell{};  // a, b, c (angstroms), alpha, beta, gamma (degrees)
  std::size_t sites = 0;
  // What the reader decided where the file left room, "file:line: text" each, for standard
  // error (an origin choice taken, a split site, a block left unread).
  std::vector<std::string> warnings;
};

// What scatters: X-rays by the electrons (form factors, with f' and f'' of anomalous dispersion
// at `wavelength` when `anomalous`), or neutrons by the nuclei (bound coherent lengths).
struct scattering_choice {
  bool neutron = false;
  bool anomalous = false;
  double wavelength = 0.0;  // angstroms; needed for anomalous dispersion
};

// How to read a CIF: which data block (empty: the first that holds atoms).
struct cif_reading {
  std::string block;
};

class crystal {
 public:
  // Stops with file_failure, bad_cif or bad_structure, naming the file and, where one line is
  // to blame, the line.
  static crystal from_cif_file(const std::string& path, const cif_reading& reading = {});
  // The same for CIF text held in memory; `name` stands for the file in messages.
  static crystal from_cif_text(const std::string& text, const std::string& name,
                               const cif_reading& reading = {});

  crystal(crystal&&) noexcept;
  crystal& operator=(crystal&&) noexcept;
  ~crystal();

  const crystal_summary& summary() const;

  // Every reflection with d_min <= d <= d_max that the space group does not extinguish, one
  // per set of equivalents, in decreasing d (then by h, k, l). |F|^2 is the mean of |F(h)|^2
  // and |F(-h)|^2, which differ when anomalous dispersion meets a structure without a centre of
  // symmetry. Stops with bad_structure when an element has no scattering factor for `probe`.
  // `progress`, when given, is told now and then the fraction of the search done, 0 to 1.
  using progress_report = std::function<void(double fraction_done)>;
  std::vector<hkl_reflection> reflections(double d_min, double d_max,
                                          const scattering_choice& probe = {},
                                          const progress_report& progress = {}) const;

 private:
  struct model;
  explicit crystal(std::unique_ptr<model> m);
  std::unique_ptr<model> model_;
};

}  // namespace tamrix_list
