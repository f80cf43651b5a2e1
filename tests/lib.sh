# Shared helpers for end-to-end scripts. Source it first:
#   . "$QL_SOURCE_DIR/tests/lib.sh"
# Each script gets a fresh scratch directory $T (also the lock-file
# directory, so parallel tests never refuse each other as "second copies").
# $T is short and under /tmp, wherever the build tree is: a dataset's storage
# paths must fit the 68 characters of a Location. It is removed when every
# case passed and kept for a look when one failed.
set -u
: "${QL_BIN_DIR:?QL_BIN_DIR must name build/bin}"
: "${QL_SOURCE_DIR:?QL_SOURCE_DIR must name the source tree}"
T=$(mktemp -d /tmp/qlt.XXXXXX)
export XDG_RUNTIME_DIR="$T" TMPDIR="$T"
export LC_ALL=C.UTF-8
FIXTURES="$QL_SOURCE_DIR/tests"
failures=0
cases=0

# ok NAME: count a passed case; fail NAME WHY: report and count a failure.
ok()   { cases=$((cases + 1)); }
fail() { cases=$((cases + 1)); failures=$((failures + 1)); echo "FAIL: $1: $2" >&2; }

# run PROG ARGS... : runs build/bin/PROG with stdin from $STDIN (default
# empty), leaves the transcript in $T/out, standard error in $T/err and the
# exit code in $rc.
STDIN=/dev/null
run() {
  local prog=$1; shift
  "$QL_BIN_DIR/$prog" "$@" <"$STDIN" >"$T/out" 2>"$T/err"
  rc=$?
}

# expect_rc NAME CODE: the last run ended with CODE.
expect_rc() {
  if [ "$rc" = "$2" ]; then ok "$1"; else fail "$1" "exit code $rc, expected $2 (stderr: $(head -c 400 "$T/err"))"; fi
}

# expect_file NAME EXPECTED ACTUAL: ACTUAL's bytes equal the text EXPECTED.
expect_file() {
  if diff -u <(printf '%s' "$2") "$3" >"$T/diff"; then ok "$1"; else fail "$1" "$(cat "$T/diff")"; fi
}

# expect_out NAME EXPECTED: the last transcript equals EXPECTED.
expect_out() { expect_file "$1" "$2" "$T/out"; }

# expect_grep NAME PATTERN FILE: FILE has a line matching the fixed string.
expect_grep() {
  if grep -qF -- "$2" "$3"; then ok "$1"; else fail "$1" "no line with '$2' in $3: $(head -c 800 "$3")"; fi
}

# hold_running PROG ARGS...: starts PROG in the background with its standard
# input and output through $T/held.in and $T/held.out; the input is a named
# pipe the script holds open, so the program waits at its first question
# (or in a read of a list file named $T/held.in) and keeps running - and
# holding the one-copy lock - until release_running. Waits until the program
# holds the lock.
hold_running() {
  local prog=$1; shift
  rm -f "$T/held.in"; mkfifo "$T/held.in"
  exec {HELD_FD}<>"$T/held.in"
  "$QL_BIN_DIR/$prog" "$@" <"$T/held.in" >"$T/held.out" 2>&1 {HELD_FD}>&- &
  HELD_PID=$!
  # The program holds the lock once its lock file is among its open files.
  local lock="$T/quillon-$(id -u)-$prog.lock" _
  for _ in $(seq 200); do
    if find "/proc/$HELD_PID/fd" -lname "$lock" 2>/dev/null | grep -q .; then return 0; fi
    sleep 0.05
  done
  echo "hold_running: $prog never took its lock" >&2
}
# release_running: ends the held program's input; its exit code in $held_rc.
release_running() {
  exec {HELD_FD}>&-
  wait "$HELD_PID"; held_rc=$?
}

# wait_lock_free PROG: waits (at most 30 s) until no process holds PROG's
# one-copy lock. A killed program lets go of it only when every task that
# shared its open files is gone too (under the sanitizers a leak checker's
# tracer can outlive the killed process for a moment), and a rerun started
# before that would be refused as a second copy.
wait_lock_free() {
  local lock="$T/quillon-$(id -u)-$1.lock"
  [ -e "$lock" ] || return 0
  flock -w 30 "$lock" true || echo "wait_lock_free: the lock of $1 is still held after 30 s" >&2
}

# expect_second_copy NAME PROG ARGS...: while another copy of PROG is held
# running, PROG ARGS is refused with exit code 6, on standard error and in
# the transcript.
expect_second_copy() {
  local name=$1 prog=$2; shift 2
  run "$prog" "$@"
  expect_rc "$name: exit code" 6
  expect_out "$name: the refusal in the transcript" "Cannot execute multiple copies of $prog.
"
  expect_file "$name: the refusal on standard error" "Cannot execute multiple copies of $prog.
" "$T/err"
}

# ---- Datasets (made with QLAdmin from CSV; see admin/README.md) ----------
ADMIN="$QL_BIN_DIR/QLAdmin"

# admin ARGS...: QLAdmin, ending the script when it fails.
admin() {
  "$ADMIN" "$@" >"$T/admin.out" 2>&1 || { echo "QLAdmin $*:" >&2; cat "$T/admin.out" >&2; exit 1; }
}

# load DIR TABLE: the CSV on standard input into TABLE.
load() {
  "$ADMIN" load "$1" "$2" - >"$T/admin.out" 2>&1 || { echo "load $2:" >&2; cat "$T/admin.out" >&2; exit 1; }
}

# columns DIR COLUMN...: the named columns of every profile, comma-separated,
# one line per profile (the fixtures hold no quoted commas).
columns() {
  local dir=$1; shift
  "$ADMIN" dump "$dir" profiles | awk -F, -v want="$*" '
    NR == 1 { n = split(want, w, " "); for (i = 1; i <= NF; i++) idx[$i] = i; next }
    { line = ""; for (j = 1; j <= n; j++) line = line (j > 1 ? "," : "") $(idx[w[j]]); print line }'
}

# stored DIR: the files below the dataset's storage, relative, sorted, with
# their contents ("path: text").
stored() {
  (cd "$1/storage" 2>/dev/null && find . -type f | sort | while read -r f; do
    printf '%s: %s\n' "${f#./}" "$(cat "$f")"; done)
}

# expect_clean NAME DIR: QLAdmin check finds no problem.
expect_clean() {
  if "$ADMIN" check "$2" >"$T/check.out" 2>&1; then ok "$1"; else fail "$1" "$(cat "$T/check.out")"; fi
}

# expect_text NAME EXPECTED ACTUAL_TEXT: two texts are equal.
expect_text() {
  if [ "$2" = "$3" ]; then ok "$1"; else fail "$1" "expected:
$2
actual:
$3"; fi
}

# finish: the script's result; call it last.
finish() {
  echo "$((cases - failures)) passed, $failures failed"
  # A tmux server whose socket lives in $T would outlive its socket file.
  local sock
  while IFS= read -r sock; do
    tmux -S "$sock" kill-server </dev/null >/dev/null 2>&1
  done < <(find "$T" -type s 2>/dev/null)
  if [ "$failures" = 0 ]; then rm -rf "$T"; else echo "scratch directory kept: $T" >&2; return 1; fi
}
