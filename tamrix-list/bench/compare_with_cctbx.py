#!/usr/bin/python3
"""tamrix-list against cctbx, an independent crystallographic library (Debian python3-cctbx).

Not part of the tests (CI does not install cctbx). Run with Debian's own Python, where the
package installs itself:

    apt-get install -y python3-cctbx
    /usr/bin/python3 tamrix-list/bench/compare_with_cctbx.py [build/dev/bin/tamrix-list]

For each structure (rutile also with anisotropic U, whose ellipsoid each symmetry image turns)
it writes a CIF, lets tamrix-list list every reflection from 10 to 150
degrees 2theta with Cu Ka1, and computes the same reflections with cctbx: d, multiplicity and
m |F|^2 Lp, with |F|^2 the mean of |F(h)|^2 and |F(-h)|^2, scaled as tamrix-list scales them
(strongest line 1000). Form factors are International Tables 1992 in both (cctbx's "it1992").
With anomalous dispersion, cctbx is given f' and f'' twice: first the Cromer-Liberman values
tamrix-list uses (copied here to six decimals, as gemmi computes them at 8047.8 eV), which
checks the structure-factor sum; then cctbx's own Sasaki (1989) table, which shows how much
the choice of f' and f'' tables matters.

Spinel is written in origin choice 2 and named "F d -3 m" without it: tamrix-list must find
the origin from the atoms to agree with cctbx's "F d -3 m :2".

Agreement found on 2026-12-16 (tamrix-list of that day, cctbx 2022.9 of Debian 12):

  structure                lines  d max rel  m equal  I max diff (of 1000)
  rutile                      45    1.2e-07      all  2.1e-04
  rutile, anisotropic U       45    1.2e-07      all  2.1e-04
  spinel origin 2             39    1.2e-07      all  1.6e-04
  quartz P 32 2 1            103    1.1e-07      all  4.9e-05
  zincite, CL f', f''         27    1.1e-07      all  1.2e-04
  zincite, Sasaki f', f''     27    1.1e-07      all  1.1e+00   (the f' tables differ)

Same reflections, same multiplicities. The d column compares Bragg angles computed here from
cctbx's d with the 2theta the list prints to five decimals, and Lp is computed here from that
printed 2theta: both differences are the list's own rounding, as are the intensities' (a
2theta off by 5e-6 degrees moves Lp by about 1e-7).
"""

import math
import os
import re
import subprocess
import sys
import tempfile

from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import sasaki

CU_KA1 = 1.540593

# f', f'' at Cu Ka1 by Cromer and Liberman as gemmi computes them (the values tamrix-list uses).
CROMER_LIBERMAN = {"Zn": (-1.545757, 0.677752), "O": (0.049388, 0.032236)}

STRUCTURES = [
    # name, symbol for cctbx, symbol in the CIF, cell, [(label, element, x, y, z, u_iso)], anomalous
    ("rutile", "P 42/m n m", "P 42/m n m", (4.5937, 4.5937, 2.9587, 90, 90, 90),
     [("Ti1", "Ti", 0, 0, 0, 0.0066), ("O1", "O", 0.3048, 0.3048, 0, 0.0070)], None),
    # U_11 U_22 U_33 U_12 U_13 U_23: each symmetry image carries its own rotated ellipsoid.
    ("rutile, anisotropic U", "P 42/m n m", "P 42/m n m", (4.5937, 4.5937, 2.9587, 90, 90, 90),
     [("Ti1", "Ti", 0, 0, 0, (0.0067, 0.0067, 0.0043, 0.0002, 0, 0)),
      ("O1", "O", 0.3048, 0.3048, 0, (0.0062, 0.0062, 0.0044, -0.0021, 0, 0))], None),
    ("spinel origin 2", "F d -3 m :2", "F d -3 m", (8.0832, 8.0832, 8.0832, 90, 90, 90),
     [("Mg1", "Mg", 0.125, 0.125, 0.125, 0.006), ("Al1", "Al", 0.5, 0.5, 0.5, 0.005),
      ("O1", "O", 0.2624, 0.2624, 0.2624, 0.007)], None),
    ("quartz P 32 2 1", "P 32 2 1", "P 32 2 1", (4.9134, 4.9134, 5.4052, 90, 90, 120),
     [("Si1", "Si", 0.4697, 0, 2 / 3, 0.007), ("O1", "O", 0.4135, 0.2669, 0.7857, 0.014)], None),
    ("zincite, CL f', f''", "P 63 m c", "P 63 m c", (3.2496, 3.2496, 5.2042, 90, 90, 120),
     [("Zn1", "Zn", 1 / 3, 2 / 3, 0, 0.007), ("O1", "O", 1 / 3, 2 / 3, 0.3819, 0.008)],
     "cromer-liberman"),
    ("zincite, Sasaki f', f''", "P 63 m c", "P 63 m c", (3.2496, 3.2496, 5.2042, 90, 90, 120),
     [("Zn1", "Zn", 1 / 3, 2 / 3, 0, 0.007), ("O1", "O", 1 / 3, 2 / 3, 0.3819, 0.008)],
     "sasaki"),
]


def cif_text(cif_symbol, cell, sites):
    text = "data_compare\n"
    for tag, value in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta",
                           "angle_gamma"), cell):
        text += "_cell_%s %.10g\n" % (tag, value)
    text += "_space_group_name_H-M_alt '%s'\n" % cif_symbol
    text += ("loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
             "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n")
    for label, element, x, y, z, u in sites:
        u_iso = sum(u[:3]) / 3 if isinstance(u, tuple) else u
        text += "%s %s %.15g %.15g %.15g %.6g\n" % (label, element, x, y, z, u_iso)
    aniso = [(label, u) for label, _, _, _, _, u in sites if isinstance(u, tuple)]
    if aniso:
        text += "loop_\n_atom_site_aniso_label\n" + "".join(
            "_atom_site_aniso_U_%s\n" % ij for ij in ("11", "22", "33", "12", "13", "23"))
        for label, u in aniso:
            text += label + "".join(" %.6g" % value for value in u) + "\n"
    return text


def tamrix_lines(binary, cif, anomalous):
    args = [binary, cif, "--lambda", "CuKa1", "--range", "10:150", "--all"]
    if not anomalous:
        args.append("--no-anomalous")
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    lines = []
    pending = None
    for line in out.splitlines():
        m = re.match(r"! (-?\d+) (-?\d+) (-?\d+)  d = (\S+)  m = (\d+)", line)
        if m:
            pending = ((int(m[1]), int(m[2]), int(m[3])), float(m[4]), int(m[5]))
        elif pending and not line.startswith("!"):
            tth, intensity = line.split()[:2]
            lines.append(pending + (float(tth), float(intensity)))
            pending = None
    return lines


def lorentz_polarisation(tth):
    t = math.radians(tth)
    return (1 + math.cos(t) ** 2) / (2 * math.sin(t / 2) ** 2 * math.cos(t / 2))


def cctbx_intensities(symbol, cell, sites, anomalous, lines):
    symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    scatterers = flex.xray_scatterer()
    for label, element, x, y, z, u in sites:
        if isinstance(u, tuple):
            u = adptbx.u_cif_as_u_star(symmetry.unit_cell(), u)
        scatterer = xray.scatterer(label=label, site=(x, y, z), u=u, scattering_type=element)
        if anomalous == "cromer-liberman":
            scatterer.fp, scatterer.fdp = CROMER_LIBERMAN[element]
        elif anomalous == "sasaki":
            table = sasaki.table(element).at_angstrom(CU_KA1)
            scatterer.fp, scatterer.fdp = table.fp(), table.fdp()
        scatterers.append(scatterer)
    structure = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
    structure.scattering_type_registry(table="it1992")
    indices = [hkl for hkl, *_ in lines] + [tuple(-i for i in hkl) for hkl, *_ in lines]
    index_set = miller.set(symmetry, flex.miller_index(indices), anomalous_flag=True)
    f = index_set.structure_factors_from_scatterers(structure, algorithm="direct").f_calc()
    f_of = dict(zip(indices, f.data()))
    result = []
    for hkl, _, _, tth, _ in lines:
        minus = tuple(-i for i in hkl)
        f2 = (abs(f_of[hkl]) ** 2 + abs(f_of[minus]) ** 2) / 2
        one = miller.set(symmetry, flex.miller_index([hkl]), anomalous_flag=False)
        m = one.multiplicities().data()[0]
        d = symmetry.unit_cell().d(hkl)
        result.append((d, m, m * f2 * lorentz_polarisation(tth)))
    strongest = max(i for _, _, i in result)
    return [(d, m, 1000 * i / strongest) for d, m, i in result]


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bin/tamrix-list"
    print("%-24s %5s  %9s  %7s  %s" % ("structure", "lines", "d max rel", "m equal",
                                       "I max diff (of 1000)"))
    with tempfile.TemporaryDirectory() as scratch:
        for name, symbol, cif_symbol, cell, sites, anomalous in STRUCTURES:
            cif = os.path.join(scratch, "compare.cif")
            with open(cif, "w") as f:
                f.write(cif_text(cif_symbol, cell, sites))
            lines = tamrix_lines(binary, cif, anomalous is not None)
            reference = cctbx_intensities(symbol, cell, sites, anomalous, lines)
            # The list prints d with five decimals: compare d through 2theta's own digits.
            d_rel = max(abs(2 * math.degrees(math.asin(CU_KA1 / (2 * r[0]))) - l[3]) / l[3]
                        for l, r in zip(lines, reference))
            m_equal = all(l[2] == r[1] for l, r in zip(lines, reference))
            i_diff = max(abs(l[4] - r[2]) for l, r in zip(lines, reference))
            print("%-24s %5d  %9.1e  %7s  %.1e" % (name, len(lines), d_rel,
                                                   "all" if m_equal else "NO", i_diff))


if __name__ == "__main__":
    main()
