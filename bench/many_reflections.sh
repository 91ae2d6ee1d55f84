#!/usr/bin/env bash
# Whole runs of tamrix on every reflection of a triclinic structure of 104 atoms
# (bench/triclinic_104.cif, P -1, 1505 cubic angstrom): about 6750 reflections from 2 to 170
# degrees 2theta with Cu Ka1, on the grid 2 to 170 by 0.01 (16801 points). Every peak is
# computed at every point. Prints the median wall time and the peak memory of the run, and the
# peak memory of the same grid with the first 50, 600 and all of the reflections, which shows
# that memory grows with the table only.
#
#   bench/many_reflections.sh [RUNS]    (default 10; uses hyperfine when installed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
cmake --preset dev >/dev/null
cmake --build --preset dev --target tamrix tamrix-list >/dev/null
bin=$root/build/dev/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The list of every reflection. A list of tamrix-list that does not yet begin with
# "REFLECTIONS = ALL" gets it, so that tamrix reads every line.
"$bin/tamrix-list" "$root/bench/triclinic_104.cif" --lambda CuKa1 --range 2:170 --step 0.01 \
  --all -o list.txt 2>/dev/null
if ! grep -qiE '^ *REFLECTIONS *= *ALL' list.txt; then
  { echo "REFLECTIONS = ALL"; cat list.txt; } > all.txt
  mv all.txt list.txt
fi
n=$(grep -cE '^ *[0-9]' list.txt)
echo "triclinic_104: $n reflections, 16801 grid points"

# The first N reflection lines of the list, with its keyword lines.
first_reflections() {  # n out
  awk -v n="$1" '/^ *[0-9]/ { if (++k > n) next } { print }' list.txt > "$2"
}

peak_kib() {  # list
  /usr/bin/time -f '%M' "$bin/tamrix" "$1" out.xy 2>&1 >/dev/null | tail -1
}

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 2 --runs "$runs" --style basic \
    "$bin/tamrix list.txt out.xy" 2>/dev/null | grep -E 'Time|Range'
else
  times=()
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$bin/tamrix" list.txt out.xy >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "median of %d runs: %.3f s\n", NR, t[int((NR + 1) / 2)] }'
fi

for count in 50 600 "$n"; do
  first_reflections "$count" "first_$count.txt"
  echo "peak memory with $count reflections: $(peak_kib "first_$count.txt") KiB"
done
