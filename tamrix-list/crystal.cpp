#include "crystal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string_view>
#include <tuple>

#include <gemmi/cif.hpp>
#include <gemmi/it92.hpp>
#include <gemmi/sfcalc.hpp>
#include <gemmi/smcif.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include "cell_shape.h"
#include "cif_file.h"
#include "cif_lines.h"
#include "list_stop.h"
#include "site_checks.h"

namespace tamrix_list {

struct crystal::model {
  crystal_summary summary;
  gemmi::SmallStructure structure;
  const gemmi::SpaceGroup* space_group = nullptr;
};

namespace {

namespace cif = gemmi::cif;

// Where a problem lies, for messages: "file", "file:line".
struct cif_source {
  const std::string& text;
  const std::string& name;
  mutable std::unique_ptr<cif_line_index> index{};  // made at the first look-up

  std::string at(int line) const { return line > 0 ? name + ":" + std::to_string(line) : name; }
  [[noreturn]] void stop(exit_status status, int line, const std::string& problem) const {
    stop_listing(status, at(line) + ": " + problem);
  }

  // The line, from `from` on, whose first word is `word` (quotes removed): the row of a loop.
  int line_starting_with(int from, const std::string& word) const {
    if (!index) index = std::make_unique<cif_line_index>(text);
    return index->line_starting_with(from, word);
  }
};

constexpr const char* cell_tags[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                     "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
constexpr const char* operator_tags[] = {"_space_group_symop_operation_xyz",
                                         "_symmetry_equiv_pos_as_xyz"};
constexpr const char* name_tags[] = {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"};
constexpr const char* number_tags[] = {"_space_group_IT_number", "_symmetry_Int_Tables_number"};

int line_of_tag(const cif::Block& block, const std::string& tag) {
  if (const cif::Item* pair = block.find_pair_item(tag)) return pair->line_number;
  if (const cif::Item* loop = block.find_loop_item(gemmi::to_lower(tag))) return loop->line_number;
  return 0;
}

cif::Document parse_cif(const cif_source& source) {
  try {
    return cif::read_memory(source.text.data(), source.text.size(), source.name.c_str());
  } catch (const std::bad_alloc&) {
    throw;  // not the file's fault: the run reports it as such
  } catch (const std::exception& e) {
    // gemmi's message already names the file and the line.
    stop_listing(exit_status::bad_cif, e.what());
  }
}

// The first block that describes a structure; a file may begin with a block of its own.
cif::Block& structure_block(cif::Document& document, const cif_source& source) {
  if (document.blocks.empty()) source.stop(exit_status::bad_cif, 0, "no data block");
  for (cif::Block& block : document.blocks)
    if (block.find_value("_cell_length_a") || block.find_loop_item("_atom_site_fract_x"))
      return block;
  return document.blocks.front();
}

// Lengths whose indices would not fit the search, and angles that enclose no volume (a flat
// cell such as 120, 120, 120, or 10, 10, 100 that no three edges make) stop the listing.
void check_cell_shape(const cif::Block& block, const cif_source& source) {
  cell_numbers cell{};
  for (std::size_t i = 0; i < 6; ++i) cell[i] = cif::as_number(*block.find_value(cell_tags[i]));
  for (std::size_t i = 0; i < 3; ++i)
    if (cell[i] > max_cell_length)
      source.stop(exit_status::bad_structure, line_of_tag(block, cell_tags[i]),
                  std::string(cell_tags[i]) + " = " + *block.find_value(cell_tags[i]) +
                      " is longer than any cell (at most 100000 angstroms)");
  if (!(volume_factor_squared(cell) > min_volume_factor_squared))
    source.stop(exit_status::bad_structure, line_of_tag(block, cell_tags[3]),
                "the cell angles alpha, beta, gamma = " + gemmi::to_str(cell[3]) + " " +
                    gemmi::to_str(cell[4]) + " " + gemmi::to_str(cell[5]) +
                    " enclose no volume: no cell has them");
}

void check_cell(const cif::Block& block, const cif_source& source) {
  std::string missing;
  for (const char* tag : cell_tags) {
    const std::string* value = block.find_value(tag);
    if (!value || cif::is_null(*value)) missing += std::string(missing.empty() ? "" : ", ") + tag;
  }
  if (!missing.empty())
    source.stop(exit_status::bad_structure, 0,
                "no unit cell in data block " + block.name + " (missing " + missing + ")");
  for (int i = 0; i < 6; ++i) {
    const double value = cif::as_number(*block.find_value(cell_tags[i]));
    const bool length = i < 3;
    if (!std::isfinite(value) || value <= 0.0 || (!length && value >= 180.0))
      source.stop(exit_status::bad_structure, line_of_tag(block, cell_tags[i]),
                  std::string(cell_tags[i]) + " = " + *block.find_value(cell_tags[i]) +
                      (length ? " is not a length in angstroms" : " is not an angle"));
  }
  check_cell_shape(block, source);
}

const gemmi::SpaceGroup* group_from_operators(cif::Block& block, const cif_source& source) {
  for (const char* tag : operator_tags) {
    const cif::Column column = block.find_values(tag);
    if (!column || column.length() == 0) continue;
    std::vector<gemmi::Op> operators;
    for (const std::string& triplet : column) {
      try {
        operators.push_back(gemmi::parse_triplet(cif::as_string(triplet)));
      } catch (const std::exception& e) {
        source.stop(exit_status::bad_structure, line_of_tag(block, tag),
                    "symmetry operator \"" + cif::as_string(triplet) + "\": " + e.what());
      }
    }
    const gemmi::SpaceGroup* group = nullptr;
    try {
      group = gemmi::find_spacegroup_by_ops(gemmi::split_centering_vectors(operators));
    } catch (const std::exception&) {
    }
    if (!group)
      source.stop(exit_status::bad_structure, line_of_tag(block, tag),
                  "unknown space group: the symmetry operators of " + std::string(tag) +
                      " are not those of a space group in a known setting");
    return group;
  }
  return nullptr;
}

const gemmi::SpaceGroup* group_from_name_or_number(const cif::Block& block,
                                                   const cif_source& source, double alpha,
                                                   double gamma) {
  for (const char* tag : name_tags)
    if (const std::string* value = block.find_value(tag); value && !cif::is_null(*value)) {
      const std::string name = cif::as_string(*value);
      const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(name, alpha, gamma);
      if (!group)
        source.stop(exit_status::bad_structure, line_of_tag(block, tag),
                    "unknown space group \"" + name + "\"");
      return group;
    }
  for (const char* tag : number_tags)
    if (const std::string* value = block.find_value(tag); value && !cif::is_null(*value)) {
      const gemmi::SpaceGroup* group = nullptr;
      const double number = cif::as_number(*value);
      if (number >= 1 && number <= 230 && number == std::floor(number))
        group = &gemmi::get_spacegroup_reference_setting(static_cast<int>(number));
      if (!group)
        source.stop(exit_status::bad_structure, line_of_tag(block, tag),
                    "unknown space group number " + *value);
      return group;
    }
  return nullptr;
}

// Symmetry operators settle the setting and the origin; a name or a number takes gemmi's
// default setting of that group (origin choice 1, hexagonal axes for R groups with gamma 120).
const gemmi::SpaceGroup* space_group_of(cif::Block& block, const cif_source& source,
                                        const gemmi::UnitCell& cell) {
  const gemmi::SpaceGroup* group = group_from_operators(block, source);
  if (!group) group = group_from_name_or_number(block, source, cell.alpha, cell.gamma);
  if (!group)
    source.stop(exit_status::bad_structure, 0,
                "no symmetry in data block " + block.name +
                    " (no symmetry operators, space group name or number)");
  return group;
}

void check_cell_fits_group(gemmi::UnitCell cell, const gemmi::SpaceGroup* group,
                           const cif_source& source) {
  const double longest = std::max({cell.a, cell.b, cell.c});
  if (!cell.is_compatible_with_spacegroup(group, 1e-5 * longest * longest))
    source.stop(exit_status::bad_structure, 0,
                "the cell " + gemmi::to_str(cell.a) + " " + gemmi::to_str(cell.b) + " " +
                    gemmi::to_str(cell.c) + " " + gemmi::to_str(cell.alpha) + " " +
                    gemmi::to_str(cell.beta) + " " + gemmi::to_str(cell.gamma) +
                    " does not have the symmetry of " + group->xhm());
}

void check_sites(const gemmi::SmallStructure& structure, const cif::Block& block,
                 const cif_source& source) {
  const cif::Item* loop = block.find_loop_item("_atom_site_label");
  if (structure.sites.empty() || !block.find_loop_item("_atom_site_fract_x"))
    source.stop(exit_status::bad_structure, 0,
                "no atoms in data block " + block.name +
                    " (no _atom_site_ loop with label and fract_x, fract_y, fract_z)");
  for (const gemmi::SmallStructure::Site& site : structure.sites) {
    const int line = source.line_starting_with(loop ? loop->line_number : 0, site.label);
    if (site.element == gemmi::El::X || !gemmi::IT92<double>::has(site.element.elem))
      source.stop(exit_status::bad_structure, line,
                  "atom site " + site.label + ": unknown element \"" +
                      (site.type_symbol.empty() ? site.label : site.type_symbol) + "\"");
    if (!std::isfinite(site.fract.x) || !std::isfinite(site.fract.y) ||
        !std::isfinite(site.fract.z))
      source.stop(exit_status::bad_structure, line,
                  "atom site " + site.label + ": its position is not given");
  }
}

// The occupancies and displacements of the sites as the CIF gives them, with their lines, and
// the rows of the aniso loop, for check_site_values().
std::vector<std::string> check_site_physics(const gemmi::SmallStructure& structure,
                                            cif::Block& block, const cif_source& source) {
  const cif::Item* site_loop = block.find_loop_item("_atom_site_label");
  const cif::Item* aniso_loop = block.find_loop_item("_atom_site_aniso_label");
  const int site_from = site_loop ? site_loop->line_number : 0;
  const int aniso_from = aniso_loop ? aniso_loop->line_number : 0;
  std::vector<site_values> sites;
  sites.reserve(structure.sites.size());
  for (const gemmi::SmallStructure::Site& site : structure.sites) {
    site_values values;
    values.label = site.label;
    values.line = source.line_starting_with(site_from, site.label);
    values.occupancy = site.occ;
    values.u_iso = site.u_iso;
    values.aniso = site.aniso.nonzero();
    if (values.aniso) {
      values.aniso_line = source.line_starting_with(aniso_from, site.label);
      values.u = {site.aniso.u11, site.aniso.u22, site.aniso.u33,
                  site.aniso.u12, site.aniso.u13, site.aniso.u23};
    }
    sites.push_back(std::move(values));
  }
  std::vector<aniso_row> rows;
  if (aniso_loop)
    for (const std::string& label : block.find_values("_atom_site_aniso_label")) {
      const std::string name = cif::as_string(label);
      rows.push_back({name, source.line_starting_with(aniso_from, name)});
    }
  return check_site_values(sites, rows, source.name);
}

std::vector<gemmi::Miller> laue_equivalents(const gemmi::GroupOps& operations,
                                            const gemmi::Miller& hkl) {
  std::vector<gemmi::Miller> equivalents;
  for (const gemmi::Op& op : operations.sym_ops) {
    const gemmi::Miller image = op.apply_to_hkl(hkl);
    for (const gemmi::Miller& e : {image, gemmi::Miller{{-image[0], -image[1], -image[2]}}})
      if (std::find(equivalents.begin(), equivalents.end(), e) == equivalents.end())
        equivalents.push_back(e);
  }
  return equivalents;
}

// The indices a reader expects: the equivalent with the most indices >= 0, then the largest
// h, then k, then l (2 2 0 rather than 0 2 2, 0 1 2 rather than 1 0 -2).
gemmi::Miller readable_indices(const std::vector<gemmi::Miller>& equivalents) {
  const auto key = [](const gemmi::Miller& m) {
    return std::tuple((m[0] >= 0) + (m[1] >= 0) + (m[2] >= 0), m[0], m[1], m[2]);
  };
  return *std::max_element(
      equivalents.begin(), equivalents.end(),
      [&](const gemmi::Miller& a, const gemmi::Miller& b) { return key(a) < key(b); });
}

}  // namespace

crystal::crystal(std::unique_ptr<model> m) : model_(std::move(m)) {}
crystal::crystal(crystal&&) noexcept = default;
crystal& crystal::operator=(crystal&&) noexcept = default;
crystal::~crystal() = default;

const crystal_summary& crystal::summary() const { return model_->summary; }

crystal crystal::from_cif_file(const std::string& path) {
  return from_cif_text(read_cif_file(path).text, path);
}

crystal crystal::from_cif_text(const std::string& text, const std::string& name) {
  const cif_source source{text, name};
  cif::Document document = parse_cif(source);
  cif::Block& block = structure_block(document, source);
  check_cell(block, source);

  auto m = std::make_unique<model>();
  m->structure = gemmi::make_small_structure_from_block(block);
  m->space_group = space_group_of(block, source, m->structure.cell);
  check_cell_fits_group(m->structure.cell, m->space_group, source);
  check_sites(m->structure, block, source);
  std::vector<std::string> warnings = check_site_physics(m->structure, block, source);

  // gemmi's structure-factor sum runs over every symmetry image of a site, so a site on a
  // special position needs its occupancy divided by the images that fall on it.
  m->structure.cell.set_cell_images_from_spacegroup(m->space_group);
  m->structure.change_occupancies_to_crystallographic();

  const gemmi::UnitCell& cell = m->structure.cell;
  m->summary = {name,
                block.name,
                m->space_group->xhm(),
                {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma},
                m->structure.sites.size(),
                std::move(warnings)};
  return crystal(std::move(m));
}

std::vector<hkl_reflection> crystal::reflections(double d_min, double d_max,
                                                 const progress_report& progress) const {
  const gemmi::UnitCell& cell = model_->structure.cell;
  const gemmi::GroupOps operations = model_->space_group->operations();
  const gemmi::ReciprocalAsu asu(model_->space_group);
  gemmi::StructureFactorCalculator<gemmi::IT92<double>> calculator(cell);

  // A reflection at d exactly d_min must not be lost to the rounding of 1/d^2.
  const double max_inv_d2 = 1.0 / (d_min * d_min) * (1.0 + 1e-12);
  const double min_inv_d2 = std::isfinite(d_max) ? 1.0 / (d_max * d_max) * (1.0 - 1e-12) : 0.0;
  // |h| = |s . a| <= a / d for every reflection of spacing d (s the reciprocal vector).
  const int h_max = static_cast<int>(cell.a / d_min);
  const int k_max = static_cast<int>(cell.b / d_min);
  const int l_max = static_cast<int>(cell.c / d_min);

  std::vector<hkl_reflection> found;
  for (int h = -h_max; h <= h_max; ++h) {
    if (progress) progress(static_cast<double>(h + h_max) / (2.0 * h_max + 1.0));
    for (int k = -k_max; k <= k_max; ++k)
      for (int l = -l_max; l <= l_max; ++l) {
        const gemmi::Miller hkl{{h, k, l}};
        const double inv_d2 = cell.calculate_1_d2(hkl);
        if (inv_d2 <= 0.0 || inv_d2 > max_inv_d2 || inv_d2 < min_inv_d2) continue;
        if (!asu.is_in(hkl) || operations.is_systematically_absent(hkl)) continue;
        const std::complex<double> f =
            calculator.calculate_sf_from_small_structure(model_->structure, hkl);
        const std::vector<gemmi::Miller> equivalents = laue_equivalents(operations, hkl);
        found.push_back({readable_indices(equivalents), static_cast<int>(equivalents.size()),
                         1.0 / std::sqrt(inv_d2), std::norm(f)});
      }
  }
  std::sort(found.begin(), found.end(), [](const hkl_reflection& a, const hkl_reflection& b) {
    return a.d != b.d ? a.d > b.d : a.hkl > b.hkl;
  });
  return found;
}

}  // namespace tamrix_list
