#!/usr/bin/env bash
# Draws again the pictures of curvista that README.md shows, from the examples, with the release
# binaries (built first) and the installed gnuplot:
#   docs/silicon.png      the silicon example with its reflection ticks
#   docs/silicon_from_cif.png  silicon from its CIF, as the README's quick start draws it
#   docs/plot_list.png    the plot list of corundum's 50 strongest reflections (tamrix-list)
#   docs/log_scale.png    silicon over a measured background, intensity on a log scale
#   docs/difference.png   that pattern over the silicon example, their difference in a strip
#   docs/hkl.png          every reflection of corundum (an extended list), the strongest labelled
#   docs/measured.png     a made-up measurement of silicon (the simulation at another scale, on
#                         a coarser grid, with a constant background and counting noise from a
#                         fixed seed) against the simulation: --fit-scale and --diff
# Usage: docs/make-pictures.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target tamrix tamrix-list curvista >/dev/null
tamrix=$root/build/release/bin/tamrix
tamrix_list=$root/build/release/bin/tamrix-list
curvista=$root/build/release/bin/curvista
docs=$root/docs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

# Each run in a directory of its own: tamrix writes tamrix.buf and tamrix.bac where it runs.
mkdir "$work/silicon" "$work/corundum" "$work/points" "$work/extended" "$work/example" \
  "$work/measured"

cd "$work/silicon"
"$tamrix" "$root/examples/silicon.txt" silicon.xy >/dev/null
"$curvista" -o "$docs/silicon.png" --title "Silicon, Cu Kα1: examples/silicon.txt" silicon.xy

cd "$work/corundum"
"$tamrix_list" "$root/examples/corundum.cif" --lambda CuKa1 --range 10:140 --legacy \
  -o corundum.txt 2>/dev/null
"$tamrix" corundum.txt corundum.xy >/dev/null
"$curvista" -o "$docs/plot_list.png" --title "Corundum, its 50 strongest reflections: tamrix.buf 1" \
  tamrix.buf 1

cd "$work/points"
cp "$root/examples/silicon_points.txt" "$root/examples/silicon_points.dat" .
"$tamrix" silicon_points.txt silicon_points.xy >/dev/null
"$curvista" -o "$docs/log_scale.png" --y log \
  --title "Silicon over a measured background, log scale: --y log" silicon_points.xy
cp "$work/silicon/silicon.xy" .
"$curvista" -o "$docs/difference.png" --diff \
  --title "Two silicon patterns and their difference: --diff silicon_points.xy silicon.xy" \
  silicon_points.xy silicon.xy

cd "$work/extended"
"$tamrix_list" "$root/examples/corundum.cif" --lambda CuKa1 --range 10:140 -o corundum.txt \
  2>/dev/null
"$tamrix" corundum.txt corundum.xy >/dev/null 2>&1
"$curvista" -o "$docs/hkl.png" --hkl 12 --range 20:80 \
  --title "Corundum, every reflection, the 12 strongest labelled: --hkl 12 --range 20:80" \
  corundum.xy

# The README's quick start, a PNG instead of its PDF.
cd "$work/example"
"$tamrix_list" "$root/examples/silicon.cif" --lambda CuKa1 --range 10:140 -o si.txt 2>/dev/null
"$tamrix" si.txt si.xy >/dev/null 2>&1
"$curvista" -o "$docs/silicon_from_cif.png" si.xy

# A made-up measurement, so that the picture is the same at every run: every second point of
# the silicon example, scaled by 0.37 over 20 counts of background, with Poisson-like noise
# (Box-Muller, awk's generator from a fixed seed).
cd "$work/measured"
awk 'BEGIN { srand(7) }
     /^[!#]/ || NF < 2 { next }
     (n++ % 2) == 0 {
       y = $2 * 0.37 + 20
       g = sqrt(-2 * log(1 - rand())) * cos(6.283185307 * rand())
       printf "%.2f %.1f\n", $1, y + sqrt(y) * g
     }' "$work/silicon/silicon.xy" >measured.xy
cp "$work/silicon/silicon.xy" silicon.xy
"$curvista" -o "$docs/measured.png" --fit-scale --diff \
  --title "A measurement of silicon (made up) and the simulation: --fit-scale --diff" \
  measured.xy silicon.xy
