#!/usr/bin/env bash
# End-to-end test of curvista: runs the real binary on files written in tamrix's exact format,
# in a fresh temporary directory, with the real gnuplot and with a stand-in gnuplot that logs
# the exact commands it is given. With a tamrix binary, also the hand-off from tamrix.
# Usage: curvista_e2e.sh PATH_TO_CURVISTA [PATH_TO_TAMRIX]
set -u
# shellcheck source=e2e_checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_checks.sh"

if [[ $# -lt 1 || $# -gt 2 || ! -x $1 ]]; then
  echo "usage: $0 PATH_TO_CURVISTA [PATH_TO_TAMRIX] (executables)" >&2
  exit 2
fi
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "FATAL: gnuplot is not installed; these tests need it (apt-get install gnuplot-nox)" >&2
  exit 1
fi

curvista=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tamrix=
[[ $# -eq 2 ]] && tamrix=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/curvista_e2e.XXXXXX")
trap '[[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"' EXIT
cd "$work" || exit 1
# curvista's private folders for gnuplot go here: every run must leave it empty.
mkdir "$work/tmp"
export TMPDIR=$work/tmp

is_png_1000x600() { is_png "$1" 1000x600; }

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
check "a PNG in a folder that does not exist fails with exit 1, before gnuplot draws" \
  test "$status" -eq 1 -a -z "$out" -a \
  "$err" = "curvista: cannot write the PNG no_such_dir/out.png: No such file or directory"

mkdir empty_bin
gnuplot_missing="curvista: gnuplot is not installed (install the Debian package gnuplot-x11, or gnuplot-nox for picture files only)"
PATH="$work/empty_bin" "$curvista" tamrix.xy >stdout.txt 2>stderr.txt
status=$?
check "without gnuplot on PATH: exit 2 and a message naming the package" \
  test "$status" -eq 2 -a "$(cat stderr.txt)" = "$gnuplot_missing"

run
check "no argument is bad usage: exit 2 with the usage text" \
  bash -c '[[ $1 -eq 2 && $2 == *"usage: curvista [OPTION]... [--] FILE..."* ]]' _ "$status" "$err"
run --diff tamrix.buf 1
check "--diff on a plot list is bad usage" test "$status" -eq 2
run --bogus tamrix.xy
check "an unknown option is bad usage" test "$status" -eq 2
run --help
check "--help prints the usage on stdout, exit 0" \
  bash -c '[[ $1 -eq 0 && $2 == *"curvista [OPTION]... [--] LIST 1"* ]]' _ "$status" "$out"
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
# As gnuplot does, it ends once the window is open, which lives on in a process of its own.
(sleep 2; echo finished >fake_finished.txt) >/dev/null 2>&1 &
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
  grep -q "^set terminal qt persist noenhanced size 1000,600 font ',12' title 'tamrix.xy'$" fake_commands.txt
check "gnuplot is started with -persist" grep -q -- "-persist" fake_args.txt
check "each file of the list has its own curve and key entry" \
  test "$(grep '^plot ' fake_commands.txt | grep -o "title '[^']*' noenhanced" | tr '\n' '|')" = \
  "title 'tamrix.xy' noenhanced|title 'background' noenhanced|title 'tamrix_01.xy' noenhanced|title 'tamrix_02.xy' noenhanced|"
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
    "$(cat stderr.txt)" = "curvista: gnuplot has no window terminal (install gnuplot-x11); writing a PNG instead"
fi

# ---- the logging stand-in ----
# A gnuplot that offers PNG terminals only, records the exact commands of the drawing run in
# $log/script.gp and writes a small file where `set output` names it, reading the name back
# as gnuplot reads a single-quoted string (a doubled quote is one quote).
log=$work/gnuplot_log
mkdir "$log" log_bin
cat >log_bin/gnuplot <<LOGGER
#!/bin/sh
export LC_ALL=C
cat >"$log/input"
if grep -q GPVAL_TERMINALS "$log/input"; then echo " dumb png pngcairo svg"; exit 0; fi
mv "$log/input" "$log/script.gp"
out=\$(sed -n "s/^set output '\\(.*\\)'\\\$/\\1/p" "$log/script.gp" | sed "s/''/'/g")
if [ -n "\$out" ]; then
  printf '%s\n' "\$out" >"$log/output_name"
  stat -c %a "\$(dirname "\$out")" >"$log/output_folder_mode"
  printf 'stand-in PNG' >"\$out"
fi
LOGGER
chmod +x log_bin/gnuplot
real_path=$PATH
logged_path="$work/log_bin:$PATH"

# gnuplot_drew_privately FILE EXT: the stand-in was told to write picture.EXT in a folder of
# mode 700 under $TMPDIR, that folder is gone, and FILE holds what the stand-in wrote.
gnuplot_drew_privately() {
  local name
  name=$(cat "$log/output_name") || return 1
  [[ $name == "$TMPDIR"/curvista-??????/picture.$2 && $(cat "$log/output_folder_mode") == 700 &&
    ! -e $(dirname "$name") && $(cat "$1") == "stand-in PNG" ]]
}

# Every file below the current directory with its checksum, to see what a run changed.
snapshot() { find . \( -type f -o -type l \) -printf '%T@ %s %P\n' | LC_ALL=C sort; }

# A file that a hijacked gnuplot command would create: it must never exist.
no_command_ran() { [[ -z $(find "$work" -name 'RAN*') && -z $(ls -A "$work/home") ]]; }
mkdir home
export HOME=$work/home

# Runs curvista in a fresh copy of the fixtures directory with the given PATH; leaves the
# changes of the directory in $changes (the lines of files added or changed).
run_in_fresh_copy() {
  local path=$1
  shift
  rm -rf case && cp -a fixtures case && cd case || return 1
  local before
  before=$(snapshot)
  rm -f "$log/script.gp" "$log/output_name" "$log/output_folder_mode"
  PATH=$path timeout 120 "$curvista" "$@" <"${curvista_stdin:-/dev/null}" >../stdout.txt \
    2>../stderr.txt
  status=$?
  out=$(cat ../stdout.txt)
  err=$(cat ../stderr.txt)
  changes=$(LC_ALL=C comm -13 <(echo "$before") <(snapshot) | cut -d' ' -f3-)
  cd ..
  check "no private folder is left after curvista $(printf '%q ' "$@")" test -z "$(ls -A "$TMPDIR")"
}

# ---- file names that gnuplot would interpret ----
# Each name below means something to gnuplot somewhere: a leading | < ~ in a file name, quotes,
# backslashes, backquotes, @ macros, ; and # on a command line, enhanced-text markup, the name
# of a data block and its end marker, bytes that are not UTF-8. Each is drawn with the real
# gnuplot (a real PNG at exactly the expected name, nothing else written, no command run) and
# with the logging stand-in (the exact `set output`, `set title` and `plot` titles).
mkdir fixtures
hostile_names=(
  '|touch RAN.xy'
  '<touch RAN.xy'
  '~RAN.xy'
  "it's.xy"
  'x";system("touch RAN")".xy'
  'q`touch RAN`.xy'
  'm@GPVAL_PWD.xy'
  'e^{u}_{d}&{s}~a\b.xy'
  's;touch RAN #c.xy'
  'ends\'
  '$curve1.xy'
  'EOD'
  $'\xff\xfe.xy'
)
for name in "${hostile_names[@]}"; do write_pattern "fixtures/$name" "29.875 1" "30.0 5"; done
write_pattern fixtures/-h.xy "29.875 1" "30.0 5"
mkdir 'fixtures/~'  # gnuplot would write ~/NAME into the home directory
write_pattern fixtures/$'new\nline.xy' "29.875 1" "30.0 5"
printf '%s\r\n' "${hostile_names[@]}" >'fixtures/|touch RAN.buf'
hostile_titles=("${hostile_names[@]}")
hostile_titles[-1]='??.xy'  # bytes that are not UTF-8 are shown as ?

# The single-quoted gnuplot string of a text: each quote doubled.
quoted() { local q="'"; echo "'${1//$q/$q$q}'"; }

# hostile_case DESCRIPTION PNG TITLE ARGS...: drawing ARGS writes the PNG named PNG (printed as
# such), gnuplot draws it in a private folder of curvista's, and the script holds the title TITLE.
hostile_case() {
  local what=$1 png=$2 title=$3
  shift 3
  local written=$png png_file=case/$png
  [[ $png == /* ]] && written= png_file=$png
  run_in_fresh_copy "$real_path" "$@"
  check "$what, real gnuplot: exit 0, the PNG's name printed, nothing else written" \
    test "$status" -eq 0 -a "$out" = "$png" -a -z "$err" -a "$changes" = "$written"
  check "$what, real gnuplot: the PNG is 1000x600" is_png_1000x600 "$png_file"
  check "$what, real gnuplot: no command ran" no_command_ran

  run_in_fresh_copy "$logged_path" "$@"
  check "$what, stand-in: exit 0 and only the PNG written" \
    test "$status" -eq 0 -a "$out" = "$png" -a "$changes" = "$written"
  check "$what, stand-in: gnuplot was given a private name, and the picture arrived" \
    gnuplot_drew_privately "$png_file" png
  check "$what, stand-in: the title is the quoted name, enhanced text off" \
    grep -qxF -- "set title $(quoted "$title") noenhanced" "$log/script.gp"
  check "$what, stand-in: the terminal has enhanced text off" \
    grep -qx "set terminal pngcairo noenhanced size 1000,600 font ',12'" "$log/script.gp"
}

hostile_case "a name beginning with |" '|touch RAN.png' \
  '|touch RAN.xy' '|touch RAN.xy'
hostile_case "a name beginning with <" '<touch RAN.png' \
  '<touch RAN.xy' '<touch RAN.xy'
hostile_case "a name beginning with ~" '~RAN.png' '~RAN.xy' '~RAN.xy'
hostile_case "a --title holding gnuplot commands" 'it.png' \
  'x'"'"';system("touch RAN")`touch RAN`@RAN^{x}' \
  --title 'x'"'"';system("touch RAN")`touch RAN`@RAN^{x}' -o it.png "it's.xy"
hostile_case "a name with a quote" "it's.png" "it's.xy" "it's.xy"
hostile_case "a name with double quotes and a command" 'x";system("touch RAN")".png' \
  'x";system("touch RAN")".xy' \
  'x";system("touch RAN")".xy'
hostile_case "a name with backquotes" 'q`touch RAN`.png' \
  'q`touch RAN`.xy' 'q`touch RAN`.xy'
hostile_case "a name with an @ macro" 'm@GPVAL_PWD.png' \
  'm@GPVAL_PWD.xy' 'm@GPVAL_PWD.xy'
hostile_case "a name with enhanced-text markup" 'e^{u}_{d}&{s}~a\b.png' \
  'e^{u}_{d}&{s}~a\b.xy' 'e^{u}_{d}&{s}~a\b.xy'
hostile_case "a name with ; and #" 's;touch RAN #c.png' \
  's;touch RAN #c.xy' 's;touch RAN #c.xy'
hostile_case "a name ending in a backslash" 'ends\.png' 'ends\' 'ends\'
hostile_case "a name that is a data block's" '$curve1.png' \
  '$curve1.xy' '$curve1.xy'
hostile_case "a name that ends a data block" 'EOD.png' 'EOD' 'EOD'
hostile_case "a name that is not UTF-8, shown with ? in titles" $'\xff\xfe.png' \
  '??.xy' $'\xff\xfe.xy'
hostile_case "--png beginning with |" '|touch RAN' "it's.xy" \
  --png '|touch RAN' "it's.xy"
hostile_case "--png beginning with <" '<RAN.png' "it's.xy" \
  --png='<RAN.png' "it's.xy"
hostile_case "--png beginning with ~/" '~/tilde.png' "it's.xy" \
  --png '~/tilde.png' "it's.xy"
hostile_case "a file name beginning with - after --" '-h.png' '-h.xy' \
  -- -h.xy
hostile_case "a name with a line feed, drawn into a named PNG" 'nl.png' \
  'new?line.xy' --png nl.png $'new\nline.xy'
hostile_case "a plot list of every such name, itself named |..." '|touch RAN.buf.png' \
  '|touch RAN.xy' '|touch RAN.buf' 1
# In a plot list the second file is the background and the others, without a reflection table,
# are named by their file names; the pattern is named first in the key and drawn last.
# A key title is at most 17 characters at 1000 pixels: a longer one keeps its first and last 8.
key_title() { if ((${#1} > 17)); then printf '%s…%s' "${1:0:8}" "${1: -8}"; else printf '%s' "$1"; fi; }
plot_list_titles=()
for title in "${hostile_titles[0]}" background "${hostile_titles[@]:2}"; do
  plot_list_titles+=("$(key_title "$title")")
done
check "the plot list's curves are titled with its names, in order, enhanced text off" \
  bash -c 'for name in "${@:2}"; do q="'"'"'"; printf "%s" "title '"'"'${name//$q/$q$q}'"'"' noenhanced"; done >expected.txt
    grep -a "^plot " "$1" | sed -E -e "s/, \\\$curve1 using 1:2 with lines [^,]* notitle\$//" \
      -e "s/(^plot |, )(keyentry|\\\$curve[0-9]+ using 1:2) with lines linewidth [0-9.]+ dashtype [0-9]+ linecolor rgb '"'"'#[0-9a-f]{6}'"'"' //g" >seen.txt
    printf "%s" "$(cat seen.txt)" | cmp -s - expected.txt' _ "$log/script.gp" "${plot_list_titles[@]}"

png_dir="$work/abs dir it's"
mkdir "$png_dir"
hostile_case "an absolute --png" "$png_dir/|x.png" \
  "it's.xy" --png "$png_dir/|x.png" "it's.xy"
rm -rf "$png_dir"

# ---- where the picture goes: gnuplot never opens a path the user named ----
# Each form below once made gnuplot open its own command pipe (/dev/stdin in its process) as the
# picture, read the picture back as commands and run a backquoted title or file name, or hang
# both processes on a picture over 64 KiB. Now gnuplot draws in a private folder and curvista
# puts the picture in place: through a link to standard input into the file standard input
# comes from, into a FIFO in order. No command runs, nothing hangs, the picture arrives.
awk 'BEGIN { printf "! header\r\n"; for (i = 0; i <= 200000; ++i) printf "  %15.5f  %15.5f\r\n", 10 + i * 0.0005, (i == 123457 ? 99999 : 100 + (i * 7919) % 1000) }' >fixtures/long.xy
ln -s /dev/stdin fixtures/x.svg
ln -s /dev/stdin fixtures/si.png
cp tamrix.xy fixtures/si.xy
: >fixtures/arrived
mkfifo fixtures/fifo.png
# is_picture FILE png|svg REAL: the real gnuplot's picture, or the stand-in's text.
is_picture() {
  if [[ $3 == stand-in ]]; then [[ $(cat "$1") == "stand-in PNG" ]]; return; fi
  case $2 in
    png) is_png_1000x600 "$1" ;;
    svg) grep -q '</svg>' "$1" ;;
  esac
}
# safety_case DESCRIPTION STDIN OUT FILE FORMAT ARGS...: with standard input from STDIN (a path in
# the fixtures), curvista prints OUT (or nothing for "-") and the picture arrives in FILE.
safety_case() {
  local what=$1 from=$2 printed=$3 file=$4 format=$5 which
  shift 5
  [[ $printed == - ]] && printed=
  for which in real stand-in; do
    local path=$real_path
    [[ $which == stand-in ]] && path=$logged_path
    curvista_stdin=$from run_in_fresh_copy "$path" "$@"
    check "$what ($which gnuplot): exit 0, \"$printed\" printed, no message" \
      test "$status" -eq 0 -a "$out" = "$printed" -a -z "$err"
    check "$what ($which gnuplot): the picture arrived in $file" is_picture "case/$file" "$format" "$which"
    check "$what ($which gnuplot): the links are still links to /dev/stdin" \
      test "$(readlink case/x.svg)" = /dev/stdin -a "$(readlink case/si.png)" = /dev/stdin
    check "$what ($which gnuplot): no command ran" no_command_ran
  done
}
safety_case "-o through a link to /dev/stdin with a backquoted --title" arrived x.svg \
  arrived svg --title '`touch RAN`' -o x.svg si.xy
safety_case "an SVG named with backquotes" /dev/null 'q`touch RAN`.svg' 'q`touch RAN`.svg' svg \
  -o 'q`touch RAN`.svg' 'q`touch RAN`.xy'
safety_case "--png /dev/stdin" arrived /dev/stdin arrived png --png /dev/stdin si.xy
safety_case "a planted link si.png -> /dev/stdin beside si.xy" arrived si.png arrived png \
  si.xy
safety_case "an SVG of over 64 KiB through a link to /dev/stdin" arrived x.svg arrived \
  svg -o x.svg long.xy
curvista_stdin=arrived run_in_fresh_copy "$real_path" -o x.svg long.xy
check "that SVG of the real gnuplot is over 64 KiB" test "$(stat -c %s case/arrived)" -gt 65536
safety_case "the pattern on standard input: the PNG goes to the current directory" si.xy \
  stdin.png stdin.png png /dev/stdin
for which in real stand-in; do
  path=$real_path
  [[ $which == stand-in ]] && path=$logged_path
  rm -rf case && cp -a fixtures case
  (cd case && timeout 60 cat fifo.png >from_fifo) &
  reader=$!
  (cd case && PATH=$path timeout 60 "$curvista" -o fifo.png si.xy </dev/null >../stdout.txt 2>../stderr.txt)
  status=$?
  wait "$reader"
  check "-o to a FIFO ($which gnuplot): exit 0, its name printed, the picture read from it" \
    test "$status" -eq 0 -a "$(cat stdout.txt)" = fifo.png -a ! -s stderr.txt -a -p case/fifo.png
  check "-o to a FIFO ($which gnuplot): the reader got the whole picture" \
    is_picture case/from_fifo png "$which"
  check "-o to a FIFO ($which gnuplot): no private folder is left" test -z "$(ls -A "$TMPDIR")"
done
curvista_stdin=si.xy run_in_fresh_copy "$real_path" -o out.png /dev/stdin
check "the pattern on standard input is not written over: nothing is put in /dev" \
  test "$status" -eq 0 -a ! -e /dev/stdin.png

# A signal that ends curvista while gnuplot draws removes the private folder and ends gnuplot.
mkdir slow_bin
cat >slow_bin/gnuplot <<'SLOW'
#!/bin/sh
input=$(cat)
case $input in *GPVAL_TERMINALS*) echo " dumb png pngcairo"; exit 0 ;; esac
echo $$ >"$SLOW_PID"
exec sleep 60
SLOW
chmod +x slow_bin/gnuplot
# (INT is left out: a background job of a script ignores it from the start, and so does curvista.)
for signal_name in TERM HUP; do
  export SLOW_PID=$work/slow.pid
  rm -f "$SLOW_PID"
  PATH="$work/slow_bin:$PATH" "$curvista" -o slow.png tamrix.xy </dev/null >/dev/null 2>&1 &
  victim=$!
  for _ in $(seq 200); do [[ -s $SLOW_PID ]] && break; sleep 0.05; done
  check "SIG$signal_name while gnuplot draws: the private folder exists meanwhile" \
    test -n "$(ls -A "$TMPDIR")"
  kill -s "$signal_name" "$victim"
  wait "$victim"
  status=$?
  check "SIG$signal_name while gnuplot draws: curvista ends by the signal, the folder is gone" \
    test "$status" -eq $((128 + $(kill -l "$signal_name"))) -a -z "$(ls -A "$TMPDIR")" -a ! -e slow.png
  check "SIG$signal_name while gnuplot draws: gnuplot was ended too" \
    bash -c '! kill -0 "$(cat "$1")" 2>/dev/null' _ "$SLOW_PID"
done

# ---- a long pattern ----
# 200001 points: gnuplot is given at most 4 points per run of 4096, among them the first, the
# last and the highest point, and draws them.
run_in_fresh_copy "$logged_path" long.xy
check "a long pattern, stand-in: one data block of at most 16384 points" \
  bash -c 'n=$(sed -n "/^\$curve1 << EOD$/,/^EOD$/p" "$1" | wc -l); ((n > 4096 && n <= 16384 + 2))' _ "$log/script.gp"
check "a long pattern, stand-in: its first, highest and last points are kept" \
  bash -c 'grep -qx "10 100" "$1" && grep -qx "71.7285 99999" "$1" && grep -qx "110 100" "$1"' _ \
  "$log/script.gp"
run_in_fresh_copy "$real_path" long.xy
check "a long pattern, real gnuplot: drawn into long.png" \
  test "$status" -eq 0 -a "$out" = long.png -a -z "$err" -a "$changes" = long.png
check "a long pattern, real gnuplot: long.png is 1000x600" is_png_1000x600 case/long.png

# ---- from tamrix to curvista ----
# tamrix starts the viewer on the pattern file; names beginning with | and - reach curvista
# as files, with the real gnuplot and with the stand-in.
if [[ -n $tamrix ]]; then
  viewer_path="$(dirname "$curvista"):$real_path"
  # wait_for FILE: the viewer is not waited for by tamrix
  wait_for() { for _ in $(seq 200); do [[ -s $1 ]] && return 0; sleep 0.05; done; return 1; }
  for route in "|touch RAN.xy:|touch RAN.png:./|touch RAN.png" "-h.xy:-h.png:./-h.png"; do
    IFS=: read -r pattern png _ <<<"$route"
    rm -rf via_tamrix && mkdir via_tamrix
    printf 'MIN = 10\nMAX = 10.1\nSTEP = 0.05\n10.02 100 0.05 0.5\n10.07 50 0.05 0.5\n' >via_tamrix/in.txt
    (cd via_tamrix && PATH=$viewer_path "$tamrix" in.txt "$pattern" PLOT >/dev/null 2>&1)
    wait_for "via_tamrix/$png"
    sleep 0.3
    check "tamrix PLOT on $pattern: curvista draws it into a 1000x600 $png with the real gnuplot" \
      is_png_1000x600 "via_tamrix/$png"
    check "tamrix PLOT on $pattern: no command ran" no_command_ran
    rm -rf via_tamrix && mkdir via_tamrix && rm -f "$log/script.gp"
    printf 'MIN = 10\nMAX = 10.1\nSTEP = 0.05\n10.02 100 0.05 0.5\n10.07 50 0.05 0.5\n' >via_tamrix/in.txt
    (cd via_tamrix && PATH="$work/log_bin:$viewer_path" "$tamrix" in.txt "$pattern" PLOT >/dev/null 2>&1)
    wait_for "$log/script.gp"
    check "tamrix PLOT on $pattern, stand-in: the picture arrives at $png" \
      wait_for "via_tamrix/$png"
  done
fi

# ---- bad input ----
# Each hostile or broken input: its one-line message, its exit status, and nothing written or
# changed, with the real gnuplot and with the stand-in (which must not even be asked to open an
# output).
ln -s tamrix.xy fixtures/link.png
write_pattern fixtures/victim.xy "29.875 1" "30.0 5"
cp tamrix.xy tamrix.bac tamrix_01.xy tamrix_02.xy tamrix.buf fixtures/
rm -f fixtures/hard.png && ln fixtures/tamrix_01.xy fixtures/hard.png
write_pattern fixtures/headers_only.xy
mkdir fixtures/adir
write_pattern fixtures/self.buf.png "29.875 1" "30.0 5"
printf '%s\r\n' tamrix.xy self.buf.png >fixtures/self.buf
printf '%s\r\n' tamrix.xy missing.xy >fixtures/missing.buf
printf '%s\r\n' tamrix.xy /dev/zero >fixtures/zero.buf
printf '\r\n  \r\n' >fixtures/empty.buf
printf 'tamrix.xy\r\ntamrix.xy\0.evil\r\n' >fixtures/nul.buf
for _ in $(seq 101); do printf 'tamrix.xy\r\n'; done >fixtures/many.buf
{ printf '! header\r\n  29.875  1.0\r\n'; head -c 2000000 /dev/zero | tr '\0' ' '; } >fixtures/long_line.xy

usage=$("$curvista" --help)
# bad_input STATUS MESSAGE ARGS...: a usage error (status 2) is followed by the usage.
bad_input() {
  local expected_status=$1 message=$2
  shift 2
  local expected_err="curvista: $message"
  [[ $expected_status -eq 2 ]] && expected_err+=$'\n'"$usage"
  local gnuplot_path shown
  shown=$(printf '%q ' "$@")
  for gnuplot_path in "$real_path" "$logged_path"; do
    local which=real
    [[ $gnuplot_path == "$logged_path" ]] && which=stand-in
    run_in_fresh_copy "$gnuplot_path" "$@"
    check "bad input ($which gnuplot) $shown: exit $expected_status, \"$message\"" \
      test "$status" -eq "$expected_status" -a "$err" = "$expected_err" -a -z "$out"
    check "bad input ($which gnuplot) $shown: nothing written or changed" test -z "$changes"
  done
  check "bad input $shown: the stand-in was not asked to draw" \
    bash -c '[[ ! -e $1 ]] || ! grep -qE "^(set output|set terminal|plot)" "$1"' _ "$log/script.gp"
}
bad_input 1 "cannot read missing.xy: No such file or directory" missing.xy
bad_input 1 "cannot read adir: Is a directory" adir
bad_input 1 "headers_only.xy holds no data line" headers_only.xy
bad_input 1 "/dev/zero: line 1 has no line end within its first 1 MiB; this is not a pattern file" \
  --png zero.png /dev/zero
bad_input 1 "long_line.xy: line 3 has no line end within its first 1 MiB; this is not a pattern file" \
  long_line.xy
bad_input 1 "the plot list /dev/zero: line 1 has no line end within its first 1 MiB; this is not a plot list" \
  --png zero.png /dev/zero 1
bad_input 1 "/dev/zero: line 1 has no line end within its first 1 MiB; this is not a pattern file" \
  zero.buf 1
bad_input 1 "the plot list missing.buf names missing.xy, which cannot be read: No such file or directory" \
  missing.buf 1
bad_input 1 "cannot read the plot list none.buf: No such file or directory" none.buf 1
bad_input 1 "the plot list empty.buf names no file" empty.buf 1
bad_input 1 "the plot list nul.buf: line 2 holds a NUL byte, which no file name can hold" nul.buf 1
bad_input 1 "the plot list many.buf names more than 100 files" many.buf 1
bad_input 1 "the PNG victim.xy is the same file as victim.xy, which it draws; name another with -o" \
  --png victim.xy victim.xy
bad_input 1 "the PNG tamrix_01.xy is the same file as tamrix_01.xy, which it draws; name another with -o" \
  --png tamrix_01.xy tamrix.buf 1
bad_input 1 "the PNG tamrix.buf is the same file as the plot list tamrix.buf; name another with -o" \
  --png tamrix.buf tamrix.buf 1
bad_input 1 "the PNG link.png is the same file as tamrix.xy, which it draws; name another with -o" \
  --png link.png tamrix.xy
bad_input 1 "the PNG hard.png is the same file as tamrix_01.xy, which it draws; name another with -o" \
  --png hard.png tamrix.buf 1
bad_input 1 "the PNG self.buf.png is the same file as self.buf.png, which it draws; name another with -o" \
  self.buf 1
bad_input 1 "the PNG path a?b.png holds a control character; name another with -o" \
  --png $'a\nb.png' tamrix.xy
bad_input 2 "unknown option -. in -h.xy (write -- before a file name that begins with -)" -h.xy
bad_input 2 "unknown option --bogus (write -- before a file name that begins with -)" --bogus tamrix.xy
bad_input 2 "no file given"
bad_input 2 "no file given" --png out.png
bad_input 2 "--diff needs exactly two pattern files" --diff tamrix.xy
bad_input 1 "cannot read 1: No such file or directory" tamrix.buf 1 tamrix.xy
bad_input 2 "--png needs a file name" tamrix.xy --png
bad_input 2 "--png needs a file name" --png= tamrix.xy
bad_input 2 "the output is named twice (-o or --png)" --png a.png --png b.png tamrix.xy
bad_input 2 "an empty file name" ''

echo "curvista_e2e: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
