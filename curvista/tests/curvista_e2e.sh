#!/usr/bin/env bash
# End-to-end test of curvista: runs the real binary with the real gnuplot on files written in
# tamrix's exact format, in a fresh temporary directory.
# Usage: curvista_e2e.sh PATH_TO_CURVISTA
set -u

if [[ $# -ne 1 || ! -x $1 ]]; then
  echo "usage: $0 PATH_TO_CURVISTA (an executable)" >&2
  exit 2
fi
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "FATAL: gnuplot is not installed; these tests need it (apt-get install gnuplot-nox)" >&2
  exit 1
fi

curvista=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/curvista_e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1" >&2; }
check() { # check DESCRIPTION COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# Runs curvista with the given arguments; leaves its exit status, stdout and stderr in
# $status, $out and $err.
run() {
  "$curvista" "$@" >stdout.txt 2>stderr.txt
  status=$?
  out=$(cat stdout.txt)
  err=$(cat stderr.txt)
}

# Width and height of a PNG, read from its header (bytes 16..23, big-endian).
png_size() {
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  [[ ${#b[@]} -eq 8 ]] || return 1
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

is_png_1000x600() {
  [[ -f $1 && $(od -An -c -j1 -N3 "$1" | tr -d ' ') == PNG && $(png_size "$1") == 1000x600 ]]
}

# Writes a file in tamrix's format: header block, then data lines, every line ended by CR LF.
# write_pattern FILE "2THETA INTENSITY" ...; a pair given as RAW:TEXT is written as TEXT.
write_pattern() {
  local file=$1
  shift
  {
    printf '! Simulated pattern: \r\n'
    printf '!  Npts       =      %d\r\n' $#
    printf '!\r\n!------------------------------------------------------------------------\r\n'
    local pair
    for pair in "$@"; do
      if [[ $pair == RAW:* ]]; then
        printf '%s\r\n' "${pair#RAW:}"
      else
        # shellcheck disable=SC2086
        printf '  %15.5f  %15.5f\r\n' $pair
      fi
    done
  } >"$file"
}

# The sample pattern, byte for byte as tamrix writes it.
printf '%s\r\n' \
  '! Simulated pattern: ' \
  '!  2theta_min =        29.87500 deg.' \
  '!  step       =         0.06250 deg.' \
  '!  2theta_max =        30.12500 deg.' \
  '!  Background =         10.00000         0.00000         0.00000         0.00000         0.00000         0.00000' \
  '!  Npts       =      5' \
  '!' \
  '!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta' \
  '!' \
  '!    1    30.00000  1000.00000     0.12500     0.50000' \
  '!    2    30.06250   250.00000     0.12500     0.00000' \
  '!' \
  '!------------------------------------------------------------------------' \
  '         29.87500        757.82483' \
  '         29.93750       3279.54395' \
  '         30.00000       7253.66602' \
  '         30.06250       5040.98877' \
  '         30.12500       1693.59253' >tamrix.xy
write_pattern tamrix.bac "29.875 10" "30.125 10"
write_pattern tamrix_01.xy "29.875 100" "30.0 1000" "30.125 100"
write_pattern tamrix_02.xy "29.9375 50" "30.0625 250" \
  "RAW:  NaN                    757.82483" "RAW:         30.12500  ***************" "30.125 40"
printf '%s\r\n' tamrix.xy tamrix.bac tamrix_01.xy tamrix_02.xy >tamrix.buf

# ---- one pattern file ----
run --png out.png tamrix.xy
check "--png writes the named PNG and prints its path" \
  test "$status" -eq 0 -a "$out" = out.png -a -z "$err"
check "the PNG is 1000x600" is_png_1000x600 out.png

run tamrix.xy
check "without --png the PNG of tamrix.xy is tamrix.png" test "$status" -eq 0 -a "$out" = tamrix.png
check "tamrix.png is a 1000x600 PNG" is_png_1000x600 tamrix.png

# ---- a plot list ----
run tamrix.buf 1
check "the plot list form writes tamrix.buf.png" test "$status" -eq 0 -a "$out" = tamrix.buf.png
check "tamrix.buf.png is a 1000x600 PNG" is_png_1000x600 tamrix.buf.png
check "lines with NaN or asterisks are skipped with one warning naming the file and count" \
  test "$err" = "curvista: tamrix_02.xy: skipped 2 lines holding NaN, Inf or asterisks"

run --png list.png tamrix.buf 1
check "the plot list form honours --png" test "$status" -eq 0 -a "$out" = list.png
check "list.png is a 1000x600 PNG" is_png_1000x600 list.png

printf '%s\r\n' tamrix.xy tamrix_03.xy >broken.buf
run broken.buf 1
check "a plot list naming a missing file fails with exit 1 naming both" test "$status" -eq 1 -a \
  "$err" = "curvista: the plot list broken.buf names tamrix_03.xy, which cannot be read: No such file or directory"
check "nothing is drawn for a broken plot list" test ! -e broken.buf.png -a -z "$out"

# ---- file names that try to inject gnuplot commands ----
quote_name="a'b;c.xy"
inject_name='x";system("touch PWNED")"'"'"'.xy'
backtick_name='q`touch PWNED`@m\n$d.xy'
write_pattern "$quote_name" "29.875 1" "30.0 5"
write_pattern "$inject_name" "29.875 2" "30.0 6"
write_pattern "$backtick_name" "29.875 3" "30.0 7"

run "$quote_name"
check "a name with a quote and a semicolon is plotted beside itself" \
  test "$status" -eq 0 -a "$out" = "a'b;c.png"
check "a'b;c.png is a 1000x600 PNG" is_png_1000x600 "a'b;c.png"

run "$inject_name"
check "a name holding gnuplot commands is plotted" test "$status" -eq 0
check "its PNG is a 1000x600 PNG" is_png_1000x600 'x";system("touch PWNED")"'"'"'.png'

printf '%s\r\n' tamrix.xy "$quote_name" "$inject_name" "$backtick_name" >hostile.buf
png_name='it'"'"'s;`touch PWNED`@x.png'
run --png "$png_name" hostile.buf 1
check "a plot list of hostile names draws into a hostile --png name" \
  test "$status" -eq 0 -a "$out" = "$png_name"
check "that PNG is a 1000x600 PNG" is_png_1000x600 "$png_name"
check "no injected command ran" test ! -e PWNED

# ---- errors ----
run missing.xy
check "a missing file fails with exit 1 naming it" \
  test "$status" -eq 1 -a "$err" = "curvista: cannot read missing.xy: No such file or directory"

write_pattern headers_only.xy
run headers_only.xy
check "a file with no data line fails with exit 1" \
  test "$status" -eq 1 -a "$err" = "curvista: headers_only.xy holds no data line"

run --png no_such_dir/out.png tamrix.xy
check "a PNG gnuplot cannot write fails with exit 1" \
  test "$status" -eq 1 -a -z "$out"
check "and says gnuplot failed, without dumping the image on stderr" \
  bash -c '[[ $1 == *"curvista: gnuplot failed (exit status 1)"* && $1 != *IHDR* ]]' _ "$err"

mkdir empty_bin
gnuplot_missing="curvista: gnuplot is not installed (install the Debian package gnuplot-nox, or gnuplot-qt for a window)"
PATH="$work/empty_bin" "$curvista" tamrix.xy >stdout.txt 2>stderr.txt
status=$?
check "without gnuplot on PATH: exit 2 and a message naming the package" \
  test "$status" -eq 2 -a "$(cat stderr.txt)" = "$gnuplot_missing"

run
check "no argument is bad usage: exit 2 with the usage text" \
  bash -c '[[ $1 -eq 2 && $2 == *"usage: curvista [--png PNGFILE] FILE"* ]]' _ "$status" "$err"
run tamrix.buf 2
check "a plot list followed by anything but 1 is bad usage" test "$status" -eq 2
run --bogus tamrix.xy
check "an unknown option is bad usage" test "$status" -eq 2
run --help
check "--help prints the usage on stdout, exit 0" \
  bash -c '[[ $1 -eq 0 && $2 == *"curvista [--png PNGFILE] LIST 1"* ]]' _ "$status" "$out"
run --version
check "--version prints the version" bash -c '[[ $1 -eq 0 && $2 == "curvista "* ]]' _ "$status" "$out"

# ---- with a display ----
# A stand-in gnuplot that offers a window terminal: it records its arguments and commands, and
# stays a while, as a window would.
mkdir fake_bin
cat >fake_bin/gnuplot <<'FAKE'
#!/bin/sh
commands=$(cat)
case $commands in
  *GPVAL_TERMINALS*) echo " dumb png pngcairo qt x11"; exit 0 ;;
esac
echo "$*" >fake_args.txt
printf '%s\n' "$commands" >fake_commands.txt
sleep 2
echo finished >fake_finished.txt
FAKE
chmod +x fake_bin/gnuplot

rm -f tamrix.buf.png
started=$(date +%s%N)
DISPLAY=:99 PATH="$work/fake_bin:$PATH" "$curvista" tamrix.buf 1 >stdout.txt 2>stderr.txt
status=$?
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
check "with a display curvista opens a window and returns at once (${elapsed_ms} ms)" \
  test "$status" -eq 0 -a ! -s stdout.txt -a ! -e fake_finished.txt -a ! -e tamrix.buf.png
for _ in $(seq 100); do [[ -e fake_commands.txt ]] && break; sleep 0.05; done
check "the window is persistent and titled after the first file" \
  grep -q "^set terminal qt persist noenhanced size 1000,600 title 'tamrix.xy'$" fake_commands.txt
check "gnuplot is started with -persist" grep -q -- "-persist" fake_args.txt
check "each file of the list has its own curve and legend entry" \
  test "$(grep '^plot ' fake_commands.txt | grep -o "title '[^']*' noenhanced" | tr '\n' '|')" = \
  "title 'tamrix.xy' noenhanced|title 'tamrix.bac' noenhanced|title 'tamrix_01.xy' noenhanced|title 'tamrix_02.xy' noenhanced|"
check "no input file name is given to gnuplot to open" \
  bash -c '! grep -E "^(plot|load|call)[^\$]*\x27tamrix" fake_commands.txt'

run_with_display() { WAYLAND_DISPLAY=wayland-0 run "$@"; }
run_with_display --png shown.png tamrix.xy
check "--png writes a PNG even with a display" \
  test "$status" -eq 0 -a "$out" = shown.png
check "shown.png is a 1000x600 PNG" is_png_1000x600 shown.png

if ! gnuplot -e 'set print "-"; print GPVAL_TERMINALS' | grep -qwE 'qt|x11'; then
  DISPLAY=:99 "$curvista" tamrix.xy >stdout.txt 2>stderr.txt
  status=$?
  check "a gnuplot without window terminals falls back to a PNG, saying so" \
    test "$status" -eq 0 -a "$(cat stdout.txt)" = tamrix.png -a \
    "$(cat stderr.txt)" = "curvista: gnuplot has no window terminal (install gnuplot-qt); writing a PNG instead"
fi

echo "curvista_e2e: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
