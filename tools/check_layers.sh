#!/usr/bin/env bash
# Checks the include rule of src/: a file includes headers of its own folder and of the folders
# below it, never of a folder above. The folders, from the bottom up:
#
#   base     POSIX helpers, errors, the stop of a run and its exit statuses
#   records  the run's records and their named codes, fixed-length texts
#   text     the record layer: number fields, data lines, list and format lines, console, readers
#   files    output files and their replacement, temporary files, the letter-case file search
#   compute  profiles, background, grid, the values and lines of a range of grid points
#   input    the two readers              (input and output share a level; neither includes
#   output   report, plot list, viewer,    the other)
#            output guard, block writer
#   run      driver, command line, file naming, banner, usage
#
# src/main.cpp sits above them all. Prints each offending include and exits 1 if there is one.
#
#   tools/check_layers.sh [SRC_DIR]
set -euo pipefail

src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"

level_of() {
  case "$1" in
    base) echo 1 ;;
    records) echo 2 ;;
    text) echo 3 ;;
    files) echo 4 ;;
    compute) echo 5 ;;
    input | output) echo 6 ;;
    run) echo 7 ;;
    main.cpp) echo 8 ;;
    *) echo 0 ;;
  esac
}

failed=0
while IFS= read -r file; do
  relative="${file#"$src"/}"
  folder="${relative%%/*}"
  level="$(level_of "$folder")"
  if [ "$level" -eq 0 ]; then
    echo "$relative: in no known layer (add its folder to tools/check_layers.sh)"
    failed=1
    continue
  fi
  while IFS= read -r included; do
    target="${included%%/*}"
    target_level="$(level_of "$target")"
    if [ "$target_level" -eq 0 ] || [ "$target_level" -gt "$level" ] ||
      { [ "$target_level" -eq "$level" ] && [ "$target" != "$folder" ]; }; then
      echo "$relative: includes \"$included\", which is not in its layer or below"
      failed=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$failed" -ne 0 ]; then
  echo "check_layers: a file includes a layer above its own" >&2
  exit 1
fi
echo "check_layers: every include of $src goes to its own layer or one below"
