#!/usr/bin/python3
"""The whole way from a CIF to a pattern file, three ways, side by side in one run:

  tamrix      tamrix-list CIF --all (every reflection), then tamrix on the list
  pymatgen    XRDCalculator's line list (Debian python3-pymatgen), then the same pseudo-Voigt
              peaks summed in numpy on the same grid
  xrayutils   xrayutilities' PowderModel (Debian python3-xrayutilities), its own
              fundamental-parameter peaks on the same grid

Each way runs in a process of its own, as a user would run it, so its start and its imports
count; the Python ways also report their time without the imports. Every way writes a
two-column pattern file of the grid 2 to 170 degrees by 0.01 (16801 points), Cu Ka1.

    bench/compare_pipelines.py [CIF] [--runs N] [--skip-xrayutilities]

Not run by CI: it needs `apt-get install python3-pymatgen python3-xrayutilities` and takes
minutes (xrayutilities computes each peak by convolution).
"""

import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "dev", "bin")
WAVELENGTH = 1.540598  # Cu Ka1, angstrom
TTH_MIN, TTH_MAX, STEP = 2.0, 170.0, 0.01
U, V, W, ETA = 0.004, -0.002, 0.003, 0.5  # tamrix-list's default widths


def children_cpu():
    """The processor time of the finished child processes, user and system."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_tamrix(cif, work):
    """tamrix-list and tamrix; the wall and processor time of both."""
    listing = os.path.join(work, "list.txt")
    pattern = os.path.join(work, "tamrix.xy")
    cpu = children_cpu()
    start = time.perf_counter()
    subprocess.run([os.path.join(BIN, "tamrix-list"), cif, "--lambda", "CuKa1", "--range",
                    f"{TTH_MIN:g}:{TTH_MAX:g}", "--step", f"{STEP:g}", "--all", "-o", listing],
                   check=True, stderr=subprocess.DEVNULL)
    with open(listing) as f:
        text = f.read()
    # A list of a tamrix-list that does not write extended lists yet gets its first line.
    if not any(line.strip().upper().replace(" ", "") == "REFLECTIONS=ALL"
               for line in text.splitlines()):
        with open(listing, "w") as f:
            f.write("REFLECTIONS = ALL\n" + text)
    subprocess.run([os.path.join(BIN, "tamrix"), listing, pattern], check=True, cwd=work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    total = time.perf_counter() - start
    lines = sum(1 for line in text.splitlines() if line.strip()[:1].isdigit())
    return {"total": total, "cpu": children_cpu() - cpu, "reflections": lines}


def grid():
    import numpy as np
    n = int(round((TTH_MAX - TTH_MIN) / STEP)) + 1
    return TTH_MIN + STEP * np.arange(n)


def pseudo_voigt_sum(tth, intensity, x):
    """Every peak at every point, as tamrix sums them, in blocks of peaks to bound memory."""
    import numpy as np
    theta = np.radians(tth / 2.0)
    fwhm = np.sqrt(U * np.tan(theta) ** 2 + V * np.tan(theta) + W)
    total = np.zeros_like(x)
    for first in range(0, len(tth), 256):
        t = tth[first:first + 256, None]
        h = fwhm[first:first + 256, None]
        i = intensity[first:first + 256, None]
        d2 = (x[None, :] - t) ** 2
        gauss = (2.0 / h) * np.sqrt(np.log(2.0) / np.pi) * np.exp(-4.0 * np.log(2.0) * d2 / h**2)
        lorentz = (2.0 / (np.pi * h)) / (1.0 + 4.0 * d2 / h**2)
        total += (i * (ETA * lorentz + (1.0 - ETA) * gauss)).sum(axis=0)
    return total


def pymatgen_way(cif, out):
    start = time.perf_counter()
    import numpy as np
    from pymatgen.analysis.diffraction.xrd import XRDCalculator
    from pymatgen.core import Structure
    imported = time.perf_counter()
    structure = Structure.from_file(cif)
    lines = XRDCalculator(wavelength="CuKa1").get_pattern(structure,
                                                           two_theta_range=(TTH_MIN, TTH_MAX))
    listed = time.perf_counter()
    x = grid()
    y = pseudo_voigt_sum(np.asarray(lines.x), np.asarray(lines.y) * 10.0, x)
    np.savetxt(out, np.column_stack([x, y]), fmt="%15.5f")
    end = time.perf_counter()
    return {"imports": imported - start, "line_list": listed - imported, "profiles": end - listed,
            "reflections": len(lines.x)}


def xrayutilities_way(cif, out):
    start = time.perf_counter()
    import numpy as np
    import xrayutilities as xu
    imported = time.perf_counter()
    material = xu.materials.Crystal.fromCIF(cif)
    model = xu.simpack.PowderModel(xu.simpack.Powder(material, 1), I0=1000,
                                   tt_cutoff=TTH_MAX,
                                   fpsettings={"emission": {
                                       "emiss_wavelengths": (WAVELENGTH * 1e-10,),
                                       "emiss_intensities": (1.0,),
                                       "emiss_gauss_widths": (3e-14,),
                                       "emiss_lor_widths": (3e-14,)}})
    modelled = time.perf_counter()
    x = grid()
    y = model.simulate(x)
    model.close()
    np.savetxt(out, np.column_stack([x, y]), fmt="%15.5f")
    end = time.perf_counter()
    return {"imports": imported - start, "model": modelled - imported,
            "simulate": end - modelled}


def in_own_process(way, cif, out):
    cpu = children_cpu()
    start = time.perf_counter()
    result = subprocess.run([sys.executable, os.path.abspath(__file__), "--way", way, cif, out],
                            check=True, capture_output=True, text=True)
    total = time.perf_counter() - start
    report = json.loads(result.stdout.strip().splitlines()[-1])
    report["total"] = total
    report["cpu"] = children_cpu() - cpu
    return report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cif", nargs="?", default=os.path.join(ROOT, "bench", "triclinic_104.cif"))
    parser.add_argument("out", nargs="?")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--way", choices=["pymatgen", "xrayutilities"])
    parser.add_argument("--skip-xrayutilities", action="store_true")
    args = parser.parse_args()
    if args.way:
        way = pymatgen_way if args.way == "pymatgen" else xrayutilities_way
        print(json.dumps(way(args.cif, args.out)))
        return

    with tempfile.TemporaryDirectory() as work:
        tamrix = [run_tamrix(args.cif, work) for _ in range(args.runs)]
        t_tamrix = statistics.median(r["total"] for r in tamrix)
        c_tamrix = statistics.median(r["cpu"] for r in tamrix)
        print(f"tamrix-list + tamrix: {tamrix[0]['reflections']} reflections, median of "
              f"{args.runs}: {t_tamrix:.3f} s wall, {c_tamrix:.3f} s processor")
        pymatgen = [in_own_process("pymatgen", args.cif, os.path.join(work, "pymatgen.xy"))
                    for _ in range(args.runs)]
        t_pymatgen = statistics.median(r["total"] for r in pymatgen)
        c_pymatgen = statistics.median(r["cpu"] for r in pymatgen)
        t_pymatgen_work = statistics.median(r["total"] - r["imports"] for r in pymatgen)
        p = pymatgen[0]
        print(f"pymatgen + numpy: {p['reflections']} lines, median of {args.runs}: "
              f"{t_pymatgen:.3f} s wall, {c_pymatgen:.3f} s processor ({t_pymatgen_work:.3f} s "
              f"wall without the imports; line list {p['line_list']:.3f} s, profiles "
              f"{p['profiles']:.3f} s): {t_pymatgen / t_tamrix:.0f} times tamrix's wall time "
              f"({t_pymatgen_work / t_tamrix:.0f} without the imports), "
              f"{c_pymatgen / c_tamrix:.0f} times its processor time")
        if not args.skip_xrayutilities:
            x = in_own_process("xrayutilities", args.cif, os.path.join(work, "xrayutilities.xy"))
            print(f"xrayutilities: one run: {x['total']:.3f} s wall, {x['cpu']:.3f} s processor "
                  f"({x['total'] - x['imports']:.3f} s wall without the imports; model "
                  f"{x['model']:.3f} s, simulate {x['simulate']:.3f} s): "
                  f"{x['total'] / t_tamrix:.0f} times tamrix's wall time "
                  f"({(x['total'] - x['imports']) / t_tamrix:.0f} without the imports), "
                  f"{x['cpu'] / c_tamrix:.0f} times its processor time")


if __name__ == "__main__":
    main()
