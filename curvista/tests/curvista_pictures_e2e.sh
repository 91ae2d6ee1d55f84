#!/usr/bin/env bash
# End-to-end test of what curvista draws, with the real gnuplot, in a fresh temporary directory:
# every output format checked in the file gnuplot writes (PNG and PDF by their magic bytes and
# size, SVG read for its reflection ticks and key entries), the options that change the picture,
# --diff, and the window under Xvfb (skipped, saying so, when Xvfb is not installed): shown, then
# zoomed, unzoomed and autoscaled with the mouse and keys (xdotool), compared by screenshots.
# Usage: curvista_pictures_e2e.sh PATH_TO_CURVISTA
set -u
# shellcheck source=e2e_checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_checks.sh"

if [[ $# -ne 1 || ! -x $1 ]]; then
  echo "usage: $0 PATH_TO_CURVISTA (executable)" >&2
  exit 2
fi
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "FATAL: gnuplot is not installed; these tests need it (apt-get install gnuplot-x11)" >&2
  exit 1
fi
curvista=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/curvista_pictures.XXXXXX")
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# ---- fixtures: a pattern in tamrix's format with its reflection table ----

# write_pattern FILE FROM TO STEP "N 2THETA HEIGHT"...: a header naming each reflection, then data
# lines of a background of 10 and a narrow peak at each reflection.
write_pattern() {
  local file=$1 from=$2 to=$3 step=$4
  shift 4
  {
    printf '! Simulated pattern: \r\n!\r\n!  Reflexions list: 2theta(deg.), intensity, FWHM(deg), eta\r\n!\r\n'
    local r
    for r in "$@"; do
      # shellcheck disable=SC2086
      set -- $r
      printf '! %4d  %10.5f  %10.5f  %10.5f  %10.5f\r\n' "$1" "$2" "$3" 0.1 0.5
    done
    printf '!\r\n!------------------------------------------------------------------------\r\n'
  } >"$file"
  awk -v from="$from" -v to="$to" -v step="$step" -v peaks="${*:-}" 'BEGIN {
    n = split(peaks, p, " ")
    for (i = 0; from + i * step <= to + 1e-9; i++) {
      x = from + i * step; y = 10
      for (k = 1; k + 2 <= n; k += 3) y += p[k + 2] * exp(-((x - p[k + 1]) / 0.1) ^ 2)
      printf "  %15.5f  %15.5f\r\n", x, y
    }
  }' >>"$file"
}

write_pattern si.xy 20 60 0.02 "1 28.4416 5000" "2 47.3014 2750"
write_pattern si.bac 20 60 0.02
write_pattern si_01.xy 20 60 0.02 "1 28.4416 5000"
write_pattern si_02.xy 20 60 0.02 "2 47.3014 2750"
printf '%s\r\n' si.xy si.bac si_01.xy si_02.xy >si.buf
write_pattern measured.xy 25 55 0.05 "1 28.4416 5400" "2 47.3014 2600"

# ---- reading the pictures ----

# A PDF by its magic bytes and the page size of its MediaBox, in points.
is_pdf() { [[ -f $1 && $(head -c 5 "$1") == '%PDF-' ]] && grep -aq "MediaBox \[ 0 0 $2 \]" "$1"; }
# The key entries of an SVG written by gnuplot, one a line: the title of each plot group that
# has one (gnuplot names the others gnuplot_plot_N, with a letter per panel of a multiplot).
svg_key() {
  grep -o '<g id="gnuplot_plot_[0-9]*[a-z]*" ><title>[^<]*</title>' "$1" |
    sed 's/.*<title>//; s/<\/title>//' | grep -v '^gnuplot_plot_[0-9]*[a-z]*$'
}
# The x of every vertical stroke in the colour rgb(R, G, B) of an SVG, in order: the paths made
# of separate straight strokes only ("M x,y Lx,y M ..."), as gnuplot draws arrows of one colour.
svg_ticks() {
  grep -oE "<path stroke='rgb\($2\)'  d='(M[0-9.]+,[0-9.]+ L[0-9.]+,[0-9.]+ )+ '/>" "$1" |
    grep -oE "M[0-9.]+,[0-9.]+ L[0-9.]+,[0-9.]+" |
    sed -E "s/M([0-9.]+),[0-9.]+ L([0-9.]+),.*/\1 \2/" | awk '$1 == $2 { print $1 }'
}
red='230,  25,  75'   # the first colour of the palette, gnuplot's way
green=' 60, 180,  75' # the second
black='  0,   0,   0'

# ---- every output format ----

run -o pic.png --size 640x480 si.buf 1
check "-o pic.png: exit 0, its name printed, nothing on stderr" \
  test "$status" -eq 0 -a "$out" = pic.png -a -z "$err"
check "pic.png is a PNG of 640x480 (--size)" is_png pic.png 640x480
run si.xy
check "without -o: a PNG beside the file" test "$status" -eq 0 -a "$out" = si.png
check "si.png is a PNG of 1000x600" is_png si.png 1000x600
run -o pic.pdf si.xy
check "-o pic.pdf: exit 0" test "$status" -eq 0 -a "$out" = pic.pdf -a -z "$err"
check "pic.pdf is a PDF of 10 by 6 inches" is_pdf pic.pdf "720 432"
run -o big.PDF --size 850x1100 si.xy
check "-o big.PDF --size 850x1100 is a PDF of 8.5 by 11 inches" is_pdf big.PDF "612 792"
run -o pic.svg si.buf 1
check "-o pic.svg: exit 0" test "$status" -eq 0 -a "$out" = pic.svg -a -z "$err"
check "pic.svg is an SVG of 1000x600" grep -q 'width="1000" height="600"' pic.svg
check "the key names the pattern, the background and each reflection by number and 2theta" \
  test "$(svg_key pic.svg | tr '\n' '|')" = "si.xy|background|#1  28.44|#2  47.30|"
check "a tick in the colour of reflection 1, left of one in the colour of reflection 2" \
  bash -c '[[ $(wc -l <<<"$1") -eq 1 && $(wc -l <<<"$2") -eq 1 ]] && awk -v a="$1" -v b="$2" "BEGIN { exit !(a + 0 < b + 0) }"' \
  _ "$(svg_ticks pic.svg "$red")" "$(svg_ticks pic.svg "$green")"
run --no-ticks -o bare.svg si.buf 1
check "--no-ticks: no tick in any reflection's colour" \
  test -z "$(svg_ticks bare.svg "$red")$(svg_ticks bare.svg "$green")"
run -o one.svg si.xy
check "a pattern alone: the key names it" test "$(svg_key one.svg)" = si.xy
check "  and its two reflections have black ticks" test "$(svg_ticks one.svg "$black" | wc -l)" -eq 2

# ---- a plot list of many reflections ----

list=()
for k in $(seq 1 20); do
  name=$(printf 'm_%02d.xy' "$k")
  write_pattern "$name" 20 60 0.1 "$k $((20 + 2 * k)).25 100"
  list+=("$name")
done
write_pattern m.xy 20 60 0.1
printf '%s\r\n' m.xy si.bac "${list[@]}" >m.buf
run -o many.svg m.buf 1
check "20 reflections: the key names the pattern, the background and \"20 reflections\"" \
  test "$(svg_key many.svg | tr '\n' '|')" = "m.xy|background|20 reflections|"
check "  and the thirteenth reflection takes the first colour again" \
  test "$(svg_ticks many.svg "$red" | wc -l)" -eq 2

# ---- axes ----

run -o log.svg --y log --title "Si, 2θ 'log'" si.xy
check "--y log and --title: exit 0, the title shown as given" \
  test "$status" -eq 0 -a "$(grep -c ">Si, 2θ 'log'<" log.svg)" -ge 1
write_pattern zero.xy 20 30 0.5
sed -i 's/^ \( *2[0-4]\.[05]0000\) *10\.00000/  \1         -5.00000/' zero.xy
run -o zero.png --y log zero.xy
check "--y log with values at or below 0: drawn, no error" \
  test "$status" -eq 0 -a -z "$err" -a -s zero.png
run -o d.svg --x d --lambda CuKa1 si.xy
check "--x d --lambda CuKa1: the axis is d (Å)" grep -q '>d (Å)<' d.svg
run -o q.svg --x q --lambda 1.5406 --range 2:3 si.xy
check "--x q: the axis is Q (Å⁻¹), --range in its unit" grep -q '>Q (Å⁻¹)<' q.svg
run -o tth.svg --range 40:50 si.xy
check "--range 40:50: only the tick of 47.30 remains" \
  test "$(svg_ticks tth.svg "$black" | wc -l)" -eq 1 -a "$status" -eq 0
check "the x axis is labelled 2θ (°)" grep -q '>2θ (°)<' tth.svg

# ---- several files and --diff ----

run -o diff.svg --diff measured.xy si.xy
check "--diff measured.xy si.xy: exit 0" test "$status" -eq 0 -a -z "$err"
check "  the key names both files and their difference" \
  test "$(svg_key diff.svg | tr '\n' '|')" = "measured.xy|si.xy|measured.xy − si.xy|"
run -o diff2.svg --diff si.xy measured.xy
check "--diff with a first file outside the second's range: exit 1 saying so" \
  test "$status" -eq 1 -a "$err" = "curvista: --diff: si.xy has a point at 2theta 20.00000, outside the range of measured.xy, which begins at 25.00000" -a ! -e diff2.svg

# ---- a figure for a paper: column width, its fonts embedded, its tic labels apart ----

# The boxes of a picture's numeric labels (its tic labels), one a line: "row Y XMIN XMAX" for
# labels on one baseline and "column X YMIN YMAX" for labels right-aligned on one edge.
pdf_number_boxes() {
  pdftotext -bbox "$1" - | awk -F'"' '/<word / && $9 ~ /^>-?[0-9.]+<\/word>/ {
    printf "row %.1f %s %s\ncolumn %.1f %s %s\n", $4, $2, $6, $6, $4, $8 }'
}
# An SVG's text as gnuplot writes it: a group placed at its anchor, then the text; a digit of
# Arial is 0.56 of the font size wide.
svg_number_boxes() {
  awk '/<g transform="translate\(/ {
      match($0, /translate\([-0-9.]+,[-0-9.]+\)/); split(substr($0, RSTART + 10, RLENGTH - 11), at, ",")
      match($0, /font-size="[0-9.]+"/); size = substr($0, RSTART + 11, RLENGTH - 12)
      anchor = $0 ~ /text-anchor="middle"/ ? 0.5 : ($0 ~ /text-anchor="end"/ ? 1 : 0)
      next_is_text = 1; next }
    next_is_text && /<text> *-?[0-9.]+<\/text>/ {
      t = $0; gsub(/.*<text> *|<\/text>.*/, "", t); w = length(t) * 0.56 * size
      printf "row %.1f %f %f\ncolumn %.1f %f %f\n", at[2], at[1] - anchor * w, at[1] + (1 - anchor) * w, at[1] + (1 - anchor) * w, at[2] - size, at[2] }
    { next_is_text = 0 }' "$1"
}
# Whether no two boxes of one row (or column) with at least three labels overlap.
labels_apart() {
  sort -k1,1 -k2,2n -k3,3n | awk '
    { key = $1 " " $2; n[key]++ }
    key == last && $3 < end { overlap[key] = 1 }
    { end = $4; last = key }
    END { for (k in overlap) if (n[k] >= 3) { print "overlap in " k; exit 1 } }'
}
pdf_fonts_embedded() {
  pdffonts "$1" | awk 'NR > 2 { fonts++; if ($(NF - 4) != "yes") bad = 1 } END { exit bad || !fonts }'
}
export -f pdf_number_boxes svg_number_boxes labels_apart

if ! command -v pdffonts >/dev/null 2>&1 || ! command -v pdftotext >/dev/null 2>&1; then
  echo "skip: the fonts and tic labels of a PDF (install poppler-utils)"
else
  run -o col.pdf --size 3.5inx2.5in --diff measured.xy si.xy
  check "-o col.pdf --size 3.5inx2.5in --diff: exit 0, a PDF of 3.5 by 2.5 inches" \
    bash -c '[[ $1 -eq 0 ]] && head -c 5 col.pdf | grep -q %PDF- && grep -aq "MediaBox \[ 0 0 252 180 \]" col.pdf' _ "$status"
  check "  every font it uses is embedded" pdf_fonts_embedded col.pdf
  check "  its tic labels are all there (20 to 60 on x) and none overlaps another" \
    bash -c 'pdftotext col.pdf - | grep -qx 60 && pdf_number_boxes col.pdf | labels_apart'
  run -o tight.pdf --size 150x150pt --font ',9' --key below si.buf 1
  check "  at 150 points square with 9 point type too" \
    bash -c '[[ $1 -eq 0 ]] && pdf_number_boxes tight.pdf | labels_apart' _ "$status"
fi
run -o col.svg --size 252x180pt --diff measured.xy si.xy
check "-o col.svg --size 252x180pt: exit 0, 350x250 pixels, 8 point type" \
  bash -c '[[ $1 -eq 0 ]] && grep -q "width=\"350\" height=\"250\"" col.svg && grep -q "font-size=\"8.00\"" col.svg' _ "$status"
check "  its tic labels are there and none overlaps another" \
  bash -c 'svg_number_boxes col.svg | grep -q "^row" && svg_number_boxes col.svg | labels_apart'

# ---- the window, under Xvfb ----

if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xwininfo >/dev/null 2>&1 ||
  ! command -v import >/dev/null 2>&1; then
  echo "skip: the window under Xvfb (install xvfb, x11-utils and imagemagick)"
else
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>display.txt 2>xvfb.log &
  xvfb_pid=$!
  # The waits below end as soon as what they wait for is there; they are long because a
  # loaded machine (CI building beside the tests) can take many seconds to start a server
  # and a gnuplot window.
  for _ in $(seq 600); do [[ -s display.txt ]] && break; sleep 0.05; done
  display=:$(head -n1 display.txt)
  DISPLAY=$display "$curvista" si.buf 1 >stdout.txt 2>stderr.txt
  status=$?
  check "with a display: exit 0 at once, nothing printed" \
    test "$status" -eq 0 -a ! -s stdout.txt -a ! -s stderr.txt
  found=
  for _ in $(seq 600); do
    found=$(DISPLAY=$display xwininfo -root -tree | grep -F '"si.xy"' | grep -v '10x10' | head -n1)
    [[ -n $found ]] && break
    sleep 0.1
  done
  check "gnuplot's window titled si.xy is shown" test -n "$found"
  # The window may be mapped before gnuplot has drawn in it.
  colours=0
  for _ in $(seq 60); do
    sleep 0.5
    DISPLAY=$display import -window root shot.png 2>/dev/null
    colours=$(identify -format '%k' shot.png 2>/dev/null)
    [[ ${colours:-0} -gt 8 ]] && break
  done
  check "the screenshot is not blank ($colours colours)" test "${colours:-0}" -gt 8

  # Zoom, unzoom and autoscale as a person does them, with the mouse and keys (xdotool), in
  # gnuplot's x11 window (GNUTERM picks it; under Xvfb the wxt window takes no mouse button
  # from xdotool). Each step is compared with a screenshot of the window without its status
  # line, which shows where the mouse is.
  if ! command -v xdotool >/dev/null 2>&1; then
    echo "skip: zooming the window under Xvfb (install xdotool)"
  else
    export DISPLAY=$display
    for first in $(xdotool search --name '^si.xy$' 2>/dev/null); do xdotool windowkill "$first"; done
    GNUTERM=x11 "$curvista" --title zoom --diff si.xy si.xy >stdout.txt 2>stderr.txt
    check "the x11 window: exit 0, nothing printed" \
      test "$?" -eq 0 -a ! -s stdout.txt -a ! -s stderr.txt
    window=
    for _ in $(seq 600); do
      window=$(xdotool search --name '^zoom$' 2>/dev/null | head -n1)
      [[ -n $window ]] && break
      sleep 0.1
    done
    check "  it is shown" test -n "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # shot NAME: the window's picture, once it has stopped changing.
    shot() {
      local previous=
      for _ in $(seq 40); do
        sleep 0.5
        import -window root -crop "1000x585+$X+$Y" +repage "$1" 2>/dev/null
        [[ -n $previous ]] && [[ $(compare -metric AE "$1" "$previous" null: 2>&1) == 0 ]] && return
        cp "$1" previous.png
        previous=previous.png
      done
    }
    differing() { compare -metric AE "$1" "$2" null: 2>&1; }
    # zoom_box: a right click at each corner of a box around the peak at 47.3 degrees.
    zoom_box() {
      xdotool mousemove $((X + 540)) $((Y + 60)) sleep 0.3 click 3 sleep 0.3 \
        mousemove $((X + 650)) $((Y + 400)) sleep 0.3 click 3
    }
    # The strip of marks under the frame (at 1000x600: 480 to 520 pixels from the top).
    marks_strip() { convert "$1" -crop 1000x40+0+480 +repage "$2"; }
    shot whole.png
    zoom_box
    shot zoomed.png
    check "  a right-button box zooms in (the picture changes: $(differing whole.png zoomed.png) pixels)" \
      test "$(differing whole.png zoomed.png)" -gt 2000
    marks_strip zoomed.png zoomed_strip.png
    check "  the marks stay in their strip under the frame, drawn in black" \
      test "$(convert zoomed_strip.png -threshold 50% -negate -format '%[fx:int(mean*w*h)]' info:)" -gt 10
    xdotool key u
    shot unzoomed.png
    check "  u (unzoom) gives back the whole view, pixel for pixel" \
      test "$(differing whole.png unzoomed.png)" -eq 0
    zoom_box
    shot zoomed_again.png
    xdotool key a
    shot autoscaled.png
    check "  a (autoscale) gives back the whole view with the strips where they were" \
      test "$(differing whole.png autoscaled.png)" -eq 0
    xdotool windowkill "$window" 2>/dev/null
    unset DISPLAY
  fi
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
fi

echo "curvista_pictures_e2e: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
