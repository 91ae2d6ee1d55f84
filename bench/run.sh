#!/usr/bin/env bash
# Whole-run benchmark: builds a release tamrix, generates the inputs, and times whole runs
# against the floor (the cost of writing the same bytes), printing medians and peak memory.
#
#   bench/run.sh [RUNS]         (default 10 runs per case; needs hyperfine, falls back to a loop)
#   FRESH=1 bench/run.sh [RUNS] (every run writes into a directory without earlier outputs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
cmake --preset dev >/dev/null
cmake --build --preset dev --target tamrix write_floor >/dev/null
tamrix=$root/build/dev/tamrix
floor=$root/build/dev/bench/write_floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# name  min  max  step  reflections
cases=(
  "default-50refl 0 180 0.01 50"
  "default-1refl 0 180 0.01 1"
  "fine-1refl 0 180 0.0001 1"
  "medium-50refl 0 180 0.001 50"
)

make_input() {  # name min max step n
  local file=$1.txt
  {
    echo "MIN = $2"
    echo "MAX = $3"
    echo "STEP = $4"
    echo "NPROF = 5"
    echo "BACK = 120.0 -40.0 15.0 -3.0"
    awk -v n="$5" 'BEGIN { for (j = 0; j < n; ++j) printf "%.4f %.1f %.4f %.3f\n", 3 + j * 174 / (n > 1 ? n - 1 : 1), 1000 + 37 * j, 0.05 + 0.002 * j, 0.3 + 0.01 * j }'
  } > "$file"
}

# Outputs of earlier runs are replaced (as a user re-running a case does); with FRESH=1 every
# run starts in a directory without them, which leaves out the file system's cost of replacing.
median_seconds() {  # command...
  if command -v hyperfine >/dev/null; then
    # Each run starts with nothing left to write back from the one before, which otherwise
    # makes the figures depend on the order of the runs.
    local prepare="sync"
    [ "${FRESH:-0}" = 1 ] && prepare="rm -f -- *.xy tamrix.bac tamrix.buf floor_* .floor_*; sync"
    hyperfine --runs "$runs" --warmup 1 --prepare "$prepare" --export-json t.json "$*" >/dev/null 2>&1
    awk '/"median"/ { gsub(/[",]/, "", $2); print $2; exit }' t.json
  else
    local times=()
    for _ in $(seq "$runs"); do
      local start end
      start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
      times+=("$(echo "$end - $start" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
  fi
}

peak_kib() {  # command...
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}

# floor: the same bytes written in place; atomic floor: written to a temporary file and renamed
# over the name, as tamrix does.
printf '%-16s %8s %6s %8s %9s %6s %10s %6s %9s\n' case points files run_ms floor_ms ratio atomic_ms ratio peak_MiB
for c in "${cases[@]}"; do
  read -r name min max step n <<<"$c"
  make_input "$name" "$min" "$max" "$step" "$n"
  npts=$(awk -v a="$min" -v b="$max" -v s="$step" 'BEGIN { printf "%d", (b - a) / s + 1.5 }')
  files=$(( n > 1 ? n + 2 : 2 ))
  run_s=$(median_seconds "$tamrix" "$name.txt" "$name.xy")
  floor_s=$(median_seconds "$floor" "$npts" "$files")
  atomic_s=$(median_seconds "$floor" "$npts" "$files" atomic)
  peak=$(peak_kib "$tamrix" "$name.txt" "$name.xy")
  awk -v name="$name" -v p="$npts" -v f="$files" -v r="$run_s" -v fl="$floor_s" -v a="$atomic_s" -v m="$peak" \
    'BEGIN { printf "%-16s %8d %6d %8.1f %9.1f %6.2f %10.1f %6.2f %9.1f\n", name, p, f, r * 1000, fl * 1000, r / fl, a * 1000, r / a, m / 1024 }'
  rm -f -- *.xy tamrix.bac tamrix.buf floor_* .floor_*
done
