# Shared by curvista's end-to-end scripts (sourced, not run): counting checks, running
# curvista, and reading a PNG's header. The script sets $curvista before calling run.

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

# is_png FILE WxH: a PNG by its magic bytes, of that size.
is_png() { [[ -f $1 && $(od -An -c -N4 "$1" | tr -d ' ') == '211PNG' && $(png_size "$1") == "$2" ]]; }
