#include "crystal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

#include <gemmi/cif.hpp>
#include <gemmi/smcif.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include "cell_fit.h"
#include "cell_shape.h"
#include "cif_file.h"
#include "cif_lines.h"
#include "list_stop.h"
#include "origin_choice.h"
#include "scattering.h"
#include "site_checks.h"
#include "site_multiplicity.h"

namespace tamrix_list {

namespace {

// One term of a site's part of F: an atom of the site (or, with anisotropic displacements,
// one operation's image of it) at `position`, counting `weight` atoms.
struct sf_term {
  gemmi::Fractional position;
  double weight = 0.0;
  // exp(-h.beta.h) is the term's displacement factor when the site is anisotropic.
  gemmi::SMat33<double> beta{0, 0, 0, 0, 0, 0};
};

struct atom_site {
  std::string label;
  int line = 0;
  gemmi::El element = gemmi::El::X;
  double b_iso = 0.0;  // angstroms^2, for an isotropic site
  bool anisotropic = false;
  std::vector<sf_term> terms;
};

}  // namespace

struct crystal::model {
  crystal_summary summary;
  gemmi::UnitCell cell;
  gemmi::GroupOps group;
  std::vector<atom_site> sites;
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

// What the reader tells on standard error without stopping.
struct warnings {
  const cif_source& source;
  std::vector<std::string>& said;
  void add(int line, const std::string& text) const { said.push_back(source.at(line) + ": " + text); }
};

constexpr const char* cell_tags[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                     "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
constexpr const char* operator_tags[] = {"_space_group_symop_operation_xyz",
                                         "_symmetry_equiv_pos_as_xyz"};
constexpr const char* hall_tags[] = {"_space_group_name_Hall", "_symmetry_space_group_name_Hall"};
constexpr const char* name_tags[] = {"_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M"};
constexpr const char* number_tags[] = {"_space_group_IT_number", "_symmetry_Int_Tables_number"};

int line_of_tag(const cif::Block& block, const std::string& tag) {
  if (const cif::Item* pair = block.find_pair_item(tag)) return pair->line_number;
  if (const cif::Item* loop = block.find_loop_item(gemmi::to_lower(tag))) return loop->line_number;
  return 0;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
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

// ---------------------------------------------------------------------------------------------
// The data block

bool holds_atoms(const cif::Block& block) {
  return block.find_loop_item("_atom_site_fract_x") ||
         block.find_pair_item("_atom_site_fract_x");
}

// The block named on the command line; else the first that holds atoms (a file may begin with
// a block of its own), with a word about the others that do; else the first with a cell.
cif::Block& structure_block(cif::Document& document, const cif_source& source,
                            const cif_reading& reading, const warnings& warn) {
  if (document.blocks.empty()) source.stop(exit_status::bad_cif, 0, "no data block");
  if (!reading.block.empty()) {
    std::string names;
    for (cif::Block& block : document.blocks) {
      if (gemmi::to_lower(block.name) == gemmi::to_lower(reading.block)) return block;
      names += (names.empty() ? "" : ", ") + block.name;
    }
    source.stop(exit_status::bad_structure, 0,
                "no data block " + reading.block + " (the file holds " + names + ")");
  }
  cif::Block* chosen = nullptr;
  std::string others;
  for (cif::Block& block : document.blocks) {
    if (!holds_atoms(block)) continue;
    if (!chosen)
      chosen = &block;
    else
      others += (others.empty() ? "" : ", ") + block.name;
  }
  if (chosen && !others.empty())
    warn.add(0, "data block " + chosen->name + " read; the file holds more structures (" +
                    others + "): --block NAME reads another");
  if (chosen) return *chosen;
  for (cif::Block& block : document.blocks)
    if (block.find_value("_cell_length_a")) return block;
  return document.blocks.front();
}

// ---------------------------------------------------------------------------------------------
// The cell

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

// ---------------------------------------------------------------------------------------------
// The symmetry

struct symmetry_reading {
  std::vector<gemmi::Op> operations;  // every operation, centring included, identity first
  std::string name;                   // for the list's header and messages
  std::string tag;                    // the item it comes from
  int line = 0;
  // A group with two origin choices named without one: origin choice 2, while `operations`
  // hold origin choice 1.
  std::vector<gemmi::Op> origin_2;
  std::string origin_2_name;
};

std::vector<gemmi::Op> every_operation(const gemmi::GroupOps& group) {
  std::vector<gemmi::Op> operations;
  for (gemmi::Op op : group) operations.push_back(op.wrap());
  return operations;
}

// The operations as a GroupOps: one per rotation, and the lattice translations apart, the
// identity and the null translation first, as gemmi's absence test expects.
gemmi::GroupOps group_of(const std::vector<gemmi::Op>& operations) {
  gemmi::GroupOps group;
  group.sym_ops.push_back(gemmi::Op::identity());
  group.cen_ops.push_back({0, 0, 0});
  for (const gemmi::Op& op : operations) {
    if (op.rot == gemmi::Op::identity().rot) {
      if (std::find(group.cen_ops.begin(), group.cen_ops.end(), op.tran) == group.cen_ops.end())
        group.cen_ops.push_back(op.tran);
    } else if (!group.find_by_rotation(op.rot)) {
      group.sym_ops.push_back(op);
    }
  }
  return group;
}

std::string table_name(const std::vector<gemmi::Op>& operations) {
  const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_ops(group_of(operations));
  return group ? group->xhm() : std::string();
}

// A space group has at most 192 operations in a conventional cell; more cannot be one.
constexpr std::size_t most_operations = 192;

// The operations, each once, identity first; stops unless they form a group, naming a
// product that is missing.
std::vector<gemmi::Op> closed_group(std::vector<gemmi::Op> listed, const std::string& tag,
                                    int line, const cif_source& source) {
  std::set<gemmi::Op> distinct;
  for (gemmi::Op& op : listed) distinct.insert(op.wrap());
  const std::string problem = "the symmetry operators of " + tag + " are not a group: ";
  if (distinct.size() > most_operations)
    source.stop(exit_status::bad_structure, line,
                problem + std::to_string(distinct.size()) + " distinct operators, more than " +
                    std::to_string(most_operations));
  if (!distinct.contains(gemmi::Op::identity()))
    source.stop(exit_status::bad_structure, line, problem + "x,y,z is missing");
  for (const gemmi::Op& a : distinct)
    for (const gemmi::Op& b : distinct)
      if (const gemmi::Op product = a * b; !distinct.contains(product))
        source.stop(exit_status::bad_structure, line,
                    problem + "the product of " + a.triplet() + " and " + b.triplet() + ", " +
                        product.triplet() + ", is missing");
  std::vector<gemmi::Op> operations = {gemmi::Op::identity()};
  for (const gemmi::Op& op : distinct)
    if (op != gemmi::Op::identity()) operations.push_back(op);
  return operations;
}

std::optional<symmetry_reading> symmetry_from_operators(cif::Block& block,
                                                        const cif_source& source) {
  for (const char* tag : operator_tags) {
    const cif::Column column = block.find_values(tag);
    if (!column || column.length() == 0) continue;
    const int line = line_of_tag(block, tag);
    std::vector<gemmi::Op> listed;
    for (const std::string& triplet : column) {
      try {
        listed.push_back(gemmi::parse_triplet(cif::as_string(triplet)));
      } catch (const std::exception& e) {
        source.stop(exit_status::bad_structure, line,
                    "symmetry operator \"" + cif::as_string(triplet) + "\": " + e.what());
      }
    }
    symmetry_reading symmetry{closed_group(listed, tag, line, source), "", tag, line, {}, ""};
    symmetry.name = table_name(symmetry.operations);
    if (symmetry.name.empty())
      symmetry.name = std::to_string(symmetry.operations.size()) + " operators of the file";
    return symmetry;
  }
  return std::nullopt;
}

std::optional<symmetry_reading> symmetry_from_hall(const cif::Block& block,
                                                   const cif_source& source) {
  for (const char* tag : hall_tags) {
    const std::string* value = block.find_value(tag);
    if (!value || cif::is_null(*value)) continue;
    const std::string hall = cif::as_string(*value);
    const int line = line_of_tag(block, tag);
    gemmi::GroupOps group;
    try {
      group = gemmi::symops_from_hall(hall.c_str());
    } catch (const std::exception&) {
      source.stop(exit_status::bad_structure, line, "unknown Hall symbol \"" + hall + "\"");
    }
    symmetry_reading symmetry{closed_group(every_operation(group), tag, line, source), "", tag,
                              line, {}, ""};
    symmetry.name = table_name(symmetry.operations);
    if (symmetry.name.empty()) symmetry.name = "Hall " + hall;
    return symmetry;
  }
  return std::nullopt;
}

// A group of the tables; when it has two origin choices and `origin_named` is false, origin
// choice 1 with origin choice 2 beside it for the data to decide.
symmetry_reading symmetry_from_table(const gemmi::SpaceGroup& group, bool origin_named,
                                     const std::string& tag, int line) {
  symmetry_reading symmetry{every_operation(group.operations()), group.xhm(), tag, line, {}, ""};
  if (origin_named || (group.ext != '1' && group.ext != '2')) return symmetry;
  const std::string hm = group.hm;
  const gemmi::SpaceGroup* choice_1 = gemmi::find_spacegroup_by_name(hm + ":1");
  const gemmi::SpaceGroup* choice_2 = gemmi::find_spacegroup_by_name(hm + ":2");
  if (!choice_1 || !choice_2) return symmetry;
  symmetry.operations = every_operation(choice_1->operations());
  symmetry.name = choice_1->xhm();
  symmetry.origin_2 = every_operation(choice_2->operations());
  symmetry.origin_2_name = choice_2->xhm();
  return symmetry;
}

std::optional<symmetry_reading> symmetry_from_name_or_number(const cif::Block& block,
                                                             const cif_source& source,
                                                             const gemmi::UnitCell& cell) {
  for (const char* tag : name_tags)
    if (const std::string* value = block.find_value(tag); value && !cif::is_null(*value)) {
      const std::string name = cif::as_string(*value);
      const int line = line_of_tag(block, tag);
      const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(name, cell.alpha, cell.gamma);
      if (!group)
        source.stop(exit_status::bad_structure, line, "unknown space group \"" + name + "\"");
      return symmetry_from_table(*group, name.find(':') != std::string::npos, tag, line);
    }
  for (const char* tag : number_tags)
    if (const std::string* value = block.find_value(tag); value && !cif::is_null(*value)) {
      const double number = cif::as_number(*value);
      const int line = line_of_tag(block, tag);
      if (!(number >= 1 && number <= 230 && number == std::floor(number)))
        source.stop(exit_status::bad_structure, line, "unknown space group number " + *value);
      return symmetry_from_table(gemmi::get_spacegroup_reference_setting(static_cast<int>(number)),
                                 false, tag, line);
    }
  return std::nullopt;
}

// Symmetry operators settle the setting and the origin, and so does a Hall symbol; a name or a
// number takes gemmi's default setting of that group (hexagonal axes for R groups with gamma
// 120), its origin left to the data when the group has two.
symmetry_reading symmetry_of(cif::Block& block, const cif_source& source,
                             const gemmi::UnitCell& cell) {
  if (auto symmetry = symmetry_from_operators(block, source)) return *symmetry;
  if (auto symmetry = symmetry_from_hall(block, source)) return *symmetry;
  if (auto symmetry = symmetry_from_name_or_number(block, source, cell)) return *symmetry;
  source.stop(exit_status::bad_structure, 0,
              "no symmetry in data block " + block.name +
                  " (no symmetry operators, Hall symbol, space group name or number)");
}

std::string six_digits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The cell with the group's exact metric, when each number fits it within its precision;
// the written cell itself when it fits to rounding, so that its digits are kept.
gemmi::UnitCell fitted_cell(const cif::Block& block, const gemmi::UnitCell& cell,
                            const symmetry_reading& symmetry, const cif_source& source) {
  const cell_numbers written = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  cell_numbers precision{};
  for (std::size_t i = 0; i < 6; ++i)
    precision[i] = written_precision(cif::as_string(*block.find_value(cell_tags[i])))
                       .value_or(1e-6 * written[i]);
  std::vector<rotation> rotations;
  for (const gemmi::Op& op : group_of(symmetry.operations).sym_ops) {
    rotation r{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) r[i][j] = op.rot[i][j] / gemmi::Op::DEN;
    rotations.push_back(r);
  }
  const cell_fit fit = fit_cell_to_rotations(written, precision, rotations);
  std::size_t worst = 0;
  for (std::size_t i = 1; i < 6; ++i)
    if (fit.misfit[i] / precision[i] > fit.misfit[worst] / precision[worst]) worst = i;
  // A misfit within rounding of the precision itself still fits.
  if (fit.misfit[worst] > precision[worst] * (1.0 + 1e-9))
    source.stop(exit_status::bad_structure, line_of_tag(block, cell_tags[worst]),
                "the cell does not have the symmetry of " + symmetry.name + ": " +
                    cell_tags[worst] + " = " + cif::as_string(*block.find_value(cell_tags[worst])) +
                    " where the symmetry makes it " + six_digits(fit.fitted[worst]) +
                    " (off by " + six_digits(fit.misfit[worst]) + ", more than the " +
                    six_digits(precision[worst]) + " its digits allow)");
  for (std::size_t i = 0; i < 6; ++i)
    if (fit.misfit[i] > 1e-9 * written[i])
      return gemmi::UnitCell(fit.fitted[0], fit.fitted[1], fit.fitted[2], fit.fitted[3],
                             fit.fitted[4], fit.fitted[5]);
  return cell;
}

// ---------------------------------------------------------------------------------------------
// The atom sites

struct cif_site {
  written_site written;
  int line = 0;
  double u_iso = 0.0;  // angstroms^2
  std::optional<gemmi::SMat33<double>> u_aniso;  // U_ij as the CIF defines them
  bool marked_anisotropic = false;               // _atom_site_adp_type Uani, Bani
};

// The leading digits of a Wyckoff symbol ("8a") are the site's multiplicity; a letter alone
// says nothing without the group's tables.
int multiplicity_of(const cif::Table::Row& row, std::size_t multiplicity, std::size_t wyckoff) {
  if (row.has2(multiplicity)) {
    const double m = cif::as_number(row[multiplicity]);
    if (m >= 1 && m <= static_cast<double>(most_operations) && m == std::floor(m))
      return static_cast<int>(m);
  }
  if (row.has2(wyckoff)) {
    const std::string symbol = cif::as_string(row[wyckoff]);
    int m = 0;
    for (char c : symbol) {
      if (c < '0' || c > '9' || m > static_cast<int>(most_operations)) break;
      m = 10 * m + (c - '0');
    }
    if (m >= 1 && m <= static_cast<int>(most_operations)) return m;
  }
  return 0;
}

// What gemmi's small-structure reader leaves out: multiplicities and the kind of displacement.
void read_site_details(cif::Block& block, std::vector<cif_site>& sites) {
  enum { label, multiplicity, multiplicity_old, wyckoff, adp_type, adp_type_old };
  cif::Table table =
      block.find("_atom_site_", {"label", "?site_symmetry_multiplicity", "?symmetry_multiplicity",
                                 "?Wyckoff_symbol", "?adp_type", "?thermal_displace_type"});
  std::size_t i = 0;
  for (auto row : table) {
    if (i == sites.size()) break;
    cif_site& site = sites[i++];
    site.written.multiplicity = multiplicity_of(row, multiplicity, wyckoff);
    if (site.written.multiplicity == 0)
      site.written.multiplicity = multiplicity_of(row, multiplicity_old, wyckoff);
    for (std::size_t column : {std::size_t{adp_type}, std::size_t{adp_type_old}})
      if (row.has2(column)) {
        const std::string type = gemmi::to_lower(cif::as_string(row[column]));
        site.marked_anisotropic = type.size() >= 3 && type.ends_with("ani");
      }
  }
}

// The _atom_site_aniso_ rows as U_ij: written as U, as B = 8 pi^2 U, or as beta, the
// coefficients of exp(-sum beta_ij h_i h_j), beta_ij = 2 pi^2 a*_i a*_j U_ij.
void read_anisotropic(cif::Block& block, const gemmi::UnitCell& cell, std::vector<cif_site>& sites,
                      const cif_source& source) {
  const double pi2 = std::numbers::pi * std::numbers::pi;
  const std::array<double, 3> reciprocal = {cell.ar, cell.br, cell.cr};
  constexpr std::array<std::pair<int, int>, 6> ij = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};
  for (const char* kind : {"U", "B", "beta"}) {
    std::vector<std::string> tags = {"label"};
    for (const char* suffix : {"_11", "_22", "_33", "_12", "_13", "_23"})
      tags.push_back(std::string(kind) + suffix);
    cif::Table table = block.find("_atom_site_aniso_", tags);
    for (auto row : table) {
      const std::string label = row.str(0);
      const auto site = std::find_if(sites.begin(), sites.end(),
                                     [&](const cif_site& s) { return s.written.label == label; });
      if (site == sites.end()) continue;
      std::array<double, 6> u{};
      for (std::size_t n = 0; n < 6; ++n) {
        const double value = cif::as_number(row[n + 1], 0.0);
        if (!std::isfinite(value))
          source.stop(exit_status::bad_structure, site->line,
                      "atom site " + label + ": _atom_site_aniso_" + tags[n + 1] + " = " +
                          row[n + 1] + " is not a number");
        const auto [i, j] = ij[n];
        if (kind == std::string_view("U"))
          u[n] = value;
        else if (kind == std::string_view("B"))
          u[n] = value / (8.0 * pi2);
        else
          u[n] = value / (2.0 * pi2 * reciprocal[static_cast<std::size_t>(i)] *
                          reciprocal[static_cast<std::size_t>(j)]);
      }
      site->u_aniso = gemmi::SMat33<double>{u[0], u[1], u[2], u[3], u[4], u[5]};
    }
  }
}

std::vector<cif_site> read_sites(cif::Block& block, const gemmi::SmallStructure& structure,
                                 const gemmi::UnitCell& cell, const cif_source& source,
                                 const warnings& warn) {
  const cif::Item* loop = block.find_loop_item("_atom_site_label");
  if (structure.sites.empty() || !holds_atoms(block))
    source.stop(exit_status::bad_structure, 0,
                "no atoms in data block " + block.name +
                    " (no _atom_site_ loop with label and fract_x, fract_y, fract_z)");
  std::vector<cif_site> sites;
  for (const gemmi::SmallStructure::Site& site : structure.sites) {
    const int line = source.line_starting_with(loop ? loop->line_number : 0, site.label);
    if (site.element == gemmi::El::X)
      source.stop(exit_status::bad_structure, line,
                  "atom site " + site.label + ": unknown element \"" +
                      (site.type_symbol.empty() ? site.label : site.type_symbol) + "\"");
    if (!std::isfinite(site.fract.x) || !std::isfinite(site.fract.y) ||
        !std::isfinite(site.fract.z))
      source.stop(exit_status::bad_structure, line,
                  "atom site " + site.label + ": its position is not given");
    cif_site read;
    read.written = {site.label, site.element.elem, site.fract, site.occ, 0};
    read.line = line;
    read.u_iso = site.u_iso;
    sites.push_back(read);
  }
  read_site_details(block, sites);
  read_anisotropic(block, cell, sites, source);
  for (const cif_site& site : sites)
    if (site.marked_anisotropic && !site.u_aniso)
      warn.add(site.line, "atom site " + site.written.label +
                              " is marked anisotropic but has no _atom_site_aniso_ row: its "
                              "isotropic U = " +
                              number_text(site.u_iso) + " A^2 is used");
  return sites;
}

// The occupancies and displacements of the sites as the CIF gives them, with their lines, and
// the rows of the aniso loop, for check_site_values(): its warnings, "FILE:LINE: ..." each.
std::vector<std::string> check_site_physics(const std::vector<cif_site>& sites, cif::Block& block,
                                            const cif_source& source) {
  const cif::Item* aniso_loop = block.find_loop_item("_atom_site_aniso_label");
  const int aniso_from = aniso_loop ? aniso_loop->line_number : 0;
  std::vector<site_values> values;
  values.reserve(sites.size());
  for (const cif_site& site : sites) {
    site_values v;
    v.label = site.written.label;
    v.line = site.line;
    v.occupancy = site.written.occupancy;
    v.u_iso = site.u_iso;
    v.aniso = site.u_aniso.has_value();
    if (v.aniso) {
      const gemmi::SMat33<double>& u = *site.u_aniso;
      v.aniso_line = source.line_starting_with(aniso_from, v.label);
      v.u = {u.u11, u.u22, u.u33, u.u12, u.u13, u.u23};
    }
    values.push_back(std::move(v));
  }
  std::vector<aniso_row> rows;
  if (aniso_loop)
    for (const std::string& label : block.find_values("_atom_site_aniso_label")) {
      const std::string name = cif::as_string(label);
      rows.push_back({name, source.line_starting_with(aniso_from, name)});
    }
  return check_site_values(values, rows, source.name);
}

// ---------------------------------------------------------------------------------------------
// The origin, when the file names a group of two origin choices without saying which

std::optional<cell_contents> stated_contents(const cif::Block& block) {
  const std::string* formula = block.find_value("_chemical_formula_sum");
  const std::string* z = block.find_value("_cell_formula_units_Z");
  if (!formula || !z || cif::is_null(*formula) || cif::is_null(*z)) return std::nullopt;
  const double units = cif::as_number(*z);
  if (!(units > 0.0)) return std::nullopt;
  return contents_of_formula(cif::as_string(*formula), units);
}

void settle_origin(symmetry_reading& symmetry, const gemmi::UnitCell& cell,
                   const std::vector<cif_site>& sites, const cif::Block& block,
                   const warnings& warn) {
  if (symmetry.origin_2.empty()) return;
  std::vector<written_site> written;
  for (const cif_site& site : sites) written.push_back(site.written);
  const std::vector<gemmi::Op> choices[2] = {symmetry.operations, symmetry.origin_2};
  const origin_verdict verdict = choose_origin(cell, choices, written, stated_contents(block));
  const std::string group = symmetry.name.substr(0, symmetry.name.find(':'));
  if (verdict.choice == 2) {
    symmetry.operations = symmetry.origin_2;
    symmetry.name = symmetry.origin_2_name;
  }
  warn.add(symmetry.line,
           verdict.decided
               ? group + " has two origin choices and the file names neither: origin choice " +
                     std::to_string(verdict.choice) + " taken, since " + verdict.reason
               : group + " has two origin choices and the file does not say which: origin "
                         "choice 1 taken (" +
                     verdict.reason + "); write \"" + group + ":2\" for the other");
}

// ---------------------------------------------------------------------------------------------
// From sites to the terms of the structure factor

// exp(-2 pi^2 (D R^T h)^T U (D R^T h)) = exp(-h^T beta h) with beta = 2 pi^2 R D U D R^T, D the
// diagonal of a*, b*, c*, R the rotation of the operation that made the image.
gemmi::SMat33<double> beta_of_image(const gemmi::SMat33<double>& u, const gemmi::UnitCell& cell,
                                    const gemmi::Op& op) {
  const double s = 2.0 * std::numbers::pi * std::numbers::pi;
  const gemmi::SMat33<double> dud{s * u.u11 * cell.ar * cell.ar, s * u.u22 * cell.br * cell.br,
                                  s * u.u33 * cell.cr * cell.cr, s * u.u12 * cell.ar * cell.br,
                                  s * u.u13 * cell.ar * cell.cr, s * u.u23 * cell.br * cell.cr};
  return dud.transformed_by(gemmi::rot_as_mat33(op));
}

std::string distance_text(double angstroms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f A", angstroms);
  return text;
}

atom_site atom_site_of(const cif_site& site, const gemmi::UnitCell& cell,
                       const std::vector<gemmi::Op>& operations, const warnings& warn) {
  const site_placement placement =
      place_site(cell, operations, site.written.position, site.written.multiplicity);
  const std::string& label = site.written.label;
  if (!placement.multiplicity_not_followed.empty())
    warn.add(site.line, "atom site " + label + ": multiplicity " +
                            std::to_string(site.written.multiplicity) + " not followed (" +
                            placement.multiplicity_not_followed +
                            "): coinciding images counted instead");
  // A multiplicity the file states settles what is one atom: near images are then meant.
  const bool stated = site.written.multiplicity > 0 && placement.multiplicity_not_followed.empty();
  if (!stated && placement.nearest_other_image < near_image_distance)
    warn.add(site.line, "atom site " + label + " is " +
                            distance_text(placement.nearest_other_image) +
                            " from its own symmetry image: taken as a split site, each image "
                            "an atom of occupancy " +
                            number_text(site.written.occupancy));

  atom_site result;
  result.label = label;
  result.line = site.line;
  result.element = site.written.element;
  result.b_iso = gemmi::u_to_b() * site.u_iso;
  result.anisotropic = site.u_aniso.has_value();
  // Each operation puts occupancy / stabiliser of an atom on its image.
  const double per_operation = site.written.occupancy / placement.stabiliser;
  for (const site_image& image : images_of(cell, operations, placement)) {
    if (!result.anisotropic) {
      result.terms.push_back(
          {image.position, per_operation * static_cast<double>(image.operations.size()), {}});
      continue;
    }
    // Each operation's image carries its own orientation of the displacement ellipsoid.
    for (std::size_t op : image.operations)
      result.terms.push_back(
          {image.position, per_operation, beta_of_image(*site.u_aniso, cell, operations[op])});
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Reflections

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
auto readable_key(const gemmi::Miller& m) {
  return std::tuple((m[0] >= 0) + (m[1] >= 0) + (m[2] >= 0), m[0], m[1], m[2]);
}

// True when hkl is the readable one of its equivalents: one reflection per set is computed.
bool is_readable_representative(const gemmi::GroupOps& operations, const gemmi::Miller& hkl) {
  const auto key = readable_key(hkl);
  for (const gemmi::Op& op : operations.sym_ops) {
    const gemmi::Miller image = op.apply_to_hkl(hkl);
    if (readable_key(image) > key ||
        readable_key(gemmi::Miller{{-image[0], -image[1], -image[2]}}) > key)
      return false;
  }
  return true;
}

void check_scattering_known(const std::vector<atom_site>& sites, const scattering_factors& factors,
                            const scattering_choice& probe, const std::string& file) {
  for (const atom_site& site : sites)
    if (!factors.knows(site.element))
      stop_listing(exit_status::bad_structure,
                   (site.line > 0 ? file + ":" + std::to_string(site.line) : file) +
                       ": atom site " + site.label + ": no " +
                       (probe.neutron ? "neutron scattering length" : "X-ray form factor") +
                       " for " + gemmi::Element(site.element).name());
}

// (|F(h)|^2 + |F(-h)|^2) / 2, F(h) = sum over sites of f occ sum over images T exp(2 pi i h.x).
double mean_f_squared(const std::vector<atom_site>& sites, const gemmi::UnitCell& cell,
                      const scattering_factors& factors, const gemmi::Miller& hkl) {
  const double stol2 = cell.calculate_stol_sq(hkl);
  std::complex<double> f_plus = 0.0;
  std::complex<double> f_minus = 0.0;
  for (const atom_site& site : sites) {
    std::complex<double> sum = 0.0;
    for (const sf_term& term : site.terms) {
      const double phase = 2.0 * std::numbers::pi *
                           (hkl[0] * term.position.x + hkl[1] * term.position.y +
                            hkl[2] * term.position.z);
      const double weight =
          site.anisotropic ? term.weight * std::exp(-term.beta.r_u_r(hkl)) : term.weight;
      sum += weight * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    if (!site.anisotropic) sum *= std::exp(-site.b_iso * stol2);
    const std::complex<double> f = factors.at(site.element, stol2);
    f_plus += f * sum;
    f_minus += f * std::conj(sum);
  }
  return (std::norm(f_plus) + std::norm(f_minus)) / 2.0;
}

// Decreasing d, then decreasing h, k, l. Spacings equal but for the rounding of the indices'
// arithmetic (4 1 6 and 1 4 6 of a hexagonal cell) are made one, so that they keep that order
// in 2theta too, whichever equivalents they were computed from.
std::vector<hkl_reflection> in_decreasing_d(std::vector<hkl_reflection> found) {
  const auto by_d = [](const hkl_reflection& a, const hkl_reflection& b) {
    return a.d != b.d ? a.d > b.d : a.hkl > b.hkl;
  };
  std::sort(found.begin(), found.end(), by_d);
  for (std::size_t i = 1; i < found.size(); ++i)
    if (found[i - 1].d - found[i].d <= 1e-12 * found[i].d) found[i].d = found[i - 1].d;
  std::sort(found.begin(), found.end(), by_d);
  return found;
}

}  // namespace

crystal::crystal(std::unique_ptr<model> m) : model_(std::move(m)) {}
crystal::crystal(crystal&&) noexcept = default;
crystal& crystal::operator=(crystal&&) noexcept = default;
crystal::~crystal() = default;

const crystal_summary& crystal::summary() const { return model_->summary; }

crystal crystal::from_cif_file(const std::string& path, const cif_reading& reading) {
  return from_cif_text(read_cif_file(path).text, path, reading);
}

crystal crystal::from_cif_text(const std::string& text, const std::string& name,
                               const cif_reading& reading) {
  const cif_source source{text, name};
  auto m = std::make_unique<model>();
  const warnings warn{source, m->summary.warnings};
  cif::Document document = parse_cif(source);
  cif::Block& block = structure_block(document, source, reading, warn);
  check_cell(block, source);

  const gemmi::SmallStructure structure = gemmi::make_small_structure_from_block(block);
  m->cell = structure.cell;
  symmetry_reading symmetry = symmetry_of(block, source, m->cell);
  m->cell = fitted_cell(block, m->cell, symmetry, source);
  const std::vector<cif_site> sites = read_sites(block, structure, m->cell, source, warn);
  for (std::string& warning : check_site_physics(sites, block, source))
    m->summary.warnings.push_back(std::move(warning));
  settle_origin(symmetry, m->cell, sites, block, warn);

  m->group = group_of(symmetry.operations);
  for (const cif_site& site : sites)
    m->sites.push_back(atom_site_of(site, m->cell, symmetry.operations, warn));

  const gemmi::UnitCell& cell = m->cell;
  m->summary.file = name;
  m->summary.block = block.name;
  m->summary.space_group = symmetry.name;
  m->summary.cell = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  m->summary.sites = sites.size();
  return crystal(std::move(m));
}

std::vector<hkl_reflection> crystal::reflections(double d_min, double d_max,
                                                 const scattering_choice& probe,
                                                 const progress_report& progress) const {
  const gemmi::UnitCell& cell = model_->cell;
  const gemmi::GroupOps& operations = model_->group;
  const scattering_factors factors(probe);
  check_scattering_known(model_->sites, factors, probe, model_->summary.file);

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
        if (!is_readable_representative(operations, hkl) ||
            operations.is_systematically_absent(hkl))
          continue;
        found.push_back({hkl, static_cast<int>(laue_equivalents(operations, hkl).size()),
                         1.0 / std::sqrt(inv_d2),
                         mean_f_squared(model_->sites, cell, factors, hkl)});
      }
  }
  return in_decreasing_d(std::move(found));
}

}  // namespace tamrix_list
