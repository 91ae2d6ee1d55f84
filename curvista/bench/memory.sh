#!/usr/bin/env bash
# curvista on a pattern of 10^7 points (360 MB, written by tamrix): peak memory and time of a
# whole run with the real gnuplot, and of curvista alone (gnuplot replaced by a stand-in that
# only reads its input).
#
#   curvista/bench/memory.sh [BASELINE_CURVISTA]
#
# Builds release binaries first. With BASELINE_CURVISTA, an older curvista is measured alone
# beside the current one. Peak memory is the maximum resident set size that /usr/bin/time -v
# reports: the largest of curvista and the gnuplot it waits for.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
baseline=${1:-}
[[ -z $baseline ]] || baseline=$(cd "$(dirname "$baseline")" && pwd)/$(basename "$baseline")
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target tamrix curvista >/dev/null
tamrix=$root/build/release/bin/tamrix
curvista=$root/build/release/bin/curvista
command -v gnuplot >/dev/null || { echo "needs gnuplot (gnuplot-x11)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (the Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY

# 0..100 degrees by 0.00001: 10^7 + 1 points, one peak on a sloping background.
printf 'MIN = 0\nMAX = 100\nSTEP = 0.00001\nBACK = 100 -0.5\n50 1000 0.1 0.5\n' >in.txt
"$tamrix" in.txt big.xy >/dev/null
rm -f tamrix.bac
echo "pattern: $(($(wc -l <big.xy))) lines, $(($(stat -c %s big.xy) / 1000000)) MB"

mkdir stand_in
printf '#!/bin/sh\nif grep -q GPVAL_TERMINALS; then echo " png pngcairo"; fi\n' >stand_in/gnuplot
chmod +x stand_in/gnuplot

measure() {  # label curvista path
  local label=$1 binary=$2 path=$3
  rm -f big.png
  PATH=$path /usr/bin/time -v "$binary" --png big.png big.xy >/dev/null 2>time.txt || true
  local rss elapsed
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
  printf '%-34s peak %7.1f MiB   time %s\n' "$label" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" \
    "$elapsed"
}

sync
measure "curvista alone" "$curvista" "$work/stand_in:$PATH"
measure "curvista and gnuplot" "$curvista" "$PATH"
# An older curvista hands gnuplot every point, which then takes minutes: it is measured alone.
[[ -z $baseline ]] || measure "baseline curvista alone" "$baseline" "$work/stand_in:$PATH"
