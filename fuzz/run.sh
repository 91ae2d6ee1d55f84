#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for SECONDS (default 60) on a copy of its seed
# corpus, two at a time, each in an empty directory of its own.
#
#   fuzz/run.sh [SECONDS]
#
# Prints one line per target with the number of runs executed. Exits non-zero when a target
# finds a crash, a leak, undefined behaviour, a hang or a broken check; its log and the input
# that did it are kept under fuzz/build/findings/TARGET/. Needs clang++ with libFuzzer (Debian:
# clang and libclang-rt-14-dev, which .ci/install-deps installs).
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: fuzz/run.sh [SECONDS]" >&2
  exit 2
fi

fuzz_dir="$(cd "$(dirname "$0")" && pwd)"
# CI passes the build of the dev preset (build/dev/fuzz), which has them built already.
build_dir="${TAMRIX_FUZZ_BUILD_DIR:-$fuzz_dir/build}"
targets=(fuzz_value_reader fuzz_reflection_list fuzz_fixed_format fuzz_columns)

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is missing (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 2
fi

cmake -S "$fuzz_dir" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" -j 2

work="$(mktemp -d "${TMPDIR:-/tmp}/tamrix_fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs one target in the background; its exit status goes to $work/TARGET/status.
start_target() {
  local target="$1"
  local dir="$work/$target"
  mkdir -p "$dir/corpus" "$dir/cwd" "$dir/artifacts"
  if [ -d "$fuzz_dir/corpus/$target" ]; then
    cp -R "$fuzz_dir/corpus/$target/." "$dir/corpus/"
  fi
  local options=(-max_total_time="$seconds" -max_len=4096 -detect_leaks=1 -timeout=30
                 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/")
  if [ -f "$fuzz_dir/dict/$target.dict" ]; then
    options+=(-dict="$fuzz_dir/dict/$target.dict")
  fi
  (
    # An empty working directory: the reflection list looks up background file names there.
    cd "$dir/cwd"
    status=0
    "$build_dir/$target" "${options[@]}" "$dir/corpus" >"$dir/log" 2>&1 || status=$?
    echo "$status" >"$dir/status"
  ) &
}

report_target() {
  local target="$1"
  local dir="$work/$target"
  local status runs
  status="$(cat "$dir/status" 2>/dev/null || echo 1)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)"
  if [ "$status" -eq 0 ]; then
    echo "$target: ${runs:-?} runs in ${seconds} s, nothing found"
    return 0
  fi
  local keep="$build_dir/findings/$target"
  rm -rf "$keep"
  mkdir -p "$keep"
  cp "$dir/log" "$keep/log"
  cp -R "$dir/artifacts/." "$keep/" 2>/dev/null || true
  echo "$target: FOUND A PROBLEM (exit status $status) after ${runs:-?} runs;" \
    "log and input in ${keep#"$PWD"/}"
  echo "---- last lines of the $target log ----"
  tail -n 60 "$dir/log"
  echo "----"
  return 1
}

failed=0
# Two at a time on this two-core machine.
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  batch=("${targets[@]:i:2}")
  for target in "${batch[@]}"; do start_target "$target"; done
  wait
  for target in "${batch[@]}"; do report_target "$target" || failed=1; done
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz/run.sh: a fuzzer found a problem" >&2
  exit 1
fi
echo "fuzz/run.sh: ${#targets[@]} fuzzers ran ${seconds} s each, nothing found"
