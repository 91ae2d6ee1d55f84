#!/usr/bin/env bash
# Whole-run benchmark: builds a release tamrix, generates the inputs, and times whole runs
# against the floors (the cost of writing the same bytes), printing medians and peak memory.
#
#   bench/run.sh [RUNS]         (default 10 runs per case; needs hyperfine, falls back to a loop)
#   FRESH=1 bench/run.sh [RUNS] (every run writes into a directory without earlier outputs)
#
# The last columns hold tamrix against the bytes-only floor (write_floor ... bytes), from runs
# that alternate the two, so that a change of the machine's state touches both alike: once
# re-running in place with nothing in between (as a user re-running a case), once with a sync
# before each run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
cmake --preset dev >/dev/null
cmake --build --preset dev --target tamrix write_floor >/dev/null
tamrix=$root/build/dev/bin/tamrix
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

# Runs "$@" once and prints its wall time in seconds; the clock is the shell's own, so no
# process is started around it.
wall_seconds() {  # command...
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  echo "$end - $start" | bc -l
}

# Alternates the two commands RUNS times (after one warm-up round), running PREPARE before
# each, and prints the median of each command's times and the median of the ratios of each round.
alternating_medians() {  # prepare command_a command_b (each command one string)
  local prepare=$1 a=$2 b=$3 ta=() tb=() ratios=()
  # shellcheck disable=SC2086
  { eval "$prepare"; $a >/dev/null; eval "$prepare"; $b >/dev/null; }
  for _ in $(seq "$runs"); do
    eval "$prepare"
    # shellcheck disable=SC2086
    local x; x=$(wall_seconds $a)
    eval "$prepare"
    # shellcheck disable=SC2086
    local y; y=$(wall_seconds $b)
    ta+=("$x"); tb+=("$y"); ratios+=("$(echo "$x / $y" | bc -l)")
  done
  local m
  for m in "${ta[*]}" "${tb[*]}" "${ratios[*]}"; do
    tr ' ' '\n' <<<"$m" | sort -g | awk '{ a[NR] = $1 } END { printf "%s ", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
  done
  echo
}

peak_kib() {  # command...
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}

# floor: the same bytes written in place; atomic floor: written to a temporary file and renamed
# over the name, as tamrix does.
printf '%-16s %8s %6s %8s %9s %6s %10s %6s | %8s %8s %6s | %8s %8s %6s | %8s\n' case points files \
  run_ms floor_ms ratio atomic_ms ratio run_ms bytes_ms ratio sync_run sync_byt ratio peak_MiB
for c in "${cases[@]}"; do
  read -r name min max step n <<<"$c"
  make_input "$name" "$min" "$max" "$step" "$n"
  npts=$(awk -v a="$min" -v b="$max" -v s="$step" 'BEGIN { printf "%d", (b - a) / s + 1.5 }')
  files=$(( n > 1 ? n + 2 : 2 ))
  run_s=$(median_seconds "$tamrix" "$name.txt" "$name.xy")
  floor_s=$(median_seconds "$floor" "$npts" "$files")
  atomic_s=$(median_seconds "$floor" "$npts" "$files" atomic)
  # The bytes floor and tamrix alternate, in place without sync, then with a sync before each.
  bytes_floor="$floor $npts $files bytes"
  read -r in_run in_bytes in_ratio <<<"$(alternating_medians : "$tamrix $name.txt $name.xy" "$bytes_floor")"
  read -r sy_run sy_bytes sy_ratio <<<"$(alternating_medians sync "$tamrix $name.txt $name.xy" "$bytes_floor")"
  peak=$(peak_kib "$tamrix" "$name.txt" "$name.xy")
  awk -v name="$name" -v p="$npts" -v f="$files" -v r="$run_s" -v fl="$floor_s" -v a="$atomic_s" -v m="$peak" \
    -v ir="$in_run" -v ib="$in_bytes" -v iq="$in_ratio" -v sr="$sy_run" -v sb="$sy_bytes" -v sq="$sy_ratio" \
    'BEGIN { printf "%-16s %8d %6d %8.1f %9.1f %6.2f %10.1f %6.2f | %8.1f %8.1f %6.2f | %8.1f %8.1f %6.2f | %8.1f\n", name, p, f, r * 1000, fl * 1000, r / fl, a * 1000, r / a, ir * 1000, ib * 1000, iq, sr * 1000, sb * 1000, sq, m / 1024 }'
  rm -f -- *.xy tamrix.bac tamrix.buf floor_* .floor_*
done
