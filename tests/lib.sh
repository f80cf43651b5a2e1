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
# holds the lock and, when its list is $T/held.in, has opened that: the open
# of a named pipe for reading waits for a writer, so a program that came to
# it only after release_running closed the script's end would wait forever
# (on a server dataset the program connects between the lock and the list).
hold_running() {
  local prog=$1 arg reads_list=0; shift
  for arg in "$@"; do [ "$arg" = "$T/held.in" ] && reads_list=1; done
  rm -f "$T/held.in"; mkfifo "$T/held.in"
  exec {HELD_FD}<>"$T/held.in"
  "$QL_BIN_DIR/$prog" "$@" <"$T/held.in" >"$T/held.out" 2>&1 {HELD_FD}>&- &
  HELD_PID=$!
  # The program holds the lock once its lock file is among its open files,
  # and has its list open once the pipe is there twice (standard input too).
  local lock="$T/quillon-$(id -u)-$prog.lock" _
  for _ in $(seq 600); do
    if find "/proc/$HELD_PID/fd" -lname "$lock" 2>/dev/null | grep -q . &&
       [ "$(find "/proc/$HELD_PID/fd" -lname "$T/held.in" 2>/dev/null | grep -c .)" -gt "$reads_list" ]; then
      return 0
    fi
    sleep 0.05
  done
  echo "hold_running: $prog never took its lock (or never opened its list)" >&2
}
# release_running: ends the held program's input; its exit code in $held_rc.
# A program still running 120 s later is killed (exit code 137 then), so
# that a hang fails the case instead of stopping the whole run.
release_running() {
  exec {HELD_FD}>&-
  # (the watchdog ends by itself within 0.1 s of the program)
  (for _ in $(seq 1200); do kill -0 "$HELD_PID" 2>/dev/null || exit 0; sleep 0.1; done
   kill -KILL "$HELD_PID") >/dev/null 2>&1 &
  local watchdog=$!
  wait "$HELD_PID"; held_rc=$?
  wait "$watchdog" 2>/dev/null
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

# The PostgreSQL pass: with QL_TEST_POSTGRESQL (a connection string, or
# @FILE naming a file that holds one, as tests/pg/server.bash writes it) the
# datasets a case makes live on that server. QL_BIN_DIR then names the bin
# directory of a copy of the build tree of its own under /tmp: the programs
# hard-linked (so that each finds its own directory, and QUILLON.CTX, there),
# the build's other directories linked, and QLAdmin a script that adds
# --postgresql to create. A case that works on dataset.db itself calls
# needs_dataset_file first; on the server it is skipped (exit code 77).
TEST_SERVER=""
SERVER_TREE=""
if [ -n "${QL_TEST_POSTGRESQL:-}" ]; then
  case "$QL_TEST_POSTGRESQL" in
    @*) TEST_SERVER=$(cat "${QL_TEST_POSTGRESQL#@}" 2>/dev/null) ;;
    *) TEST_SERVER=$QL_TEST_POSTGRESQL ;;
  esac
  if [ -z "$TEST_SERVER" ]; then
    echo "This case needs the private PostgreSQL server, which did not start: QL_TEST_POSTGRESQL=$QL_TEST_POSTGRESQL names no connection string (see the test pg.server.start)" >&2
    exit 1
  fi
  REAL_BIN_DIR=$(cd "$QL_BIN_DIR" && pwd -P)
  SERVER_TREE=$(mktemp -d /tmp/qlb.XXXXXX)
  for f in "$REAL_BIN_DIR"/../*; do
    [ "$f" -ef "$REAL_BIN_DIR" ] || ln -s "$(cd "$f" 2>/dev/null && pwd -P || echo "$f")" "$SERVER_TREE/${f##*/}"
  done
  mkdir "$SERVER_TREE/bin"
  for f in "$REAL_BIN_DIR"/*; do
    [ "${f##*/}" = QLAdmin ] && continue
    ln "$f" "$SERVER_TREE/bin/" 2>/dev/null || cp -p "$f" "$SERVER_TREE/bin/"
  done
  {
    echo '#!/bin/bash'
    echo '# QLAdmin, with every new dataset on the tests'"'"' PostgreSQL server.'
    echo 'if [ "${1:-}" = create ]; then'
    echo '  for a in "$@"; do case $a in --help|-h|--postgresql) exec "'"$REAL_BIN_DIR"'/QLAdmin" "$@" ;; esac; done'
    echo '  [ $# -ge 2 ] && exec "'"$REAL_BIN_DIR"'/QLAdmin" "$@" --postgresql "$QL_TEST_SERVER"'
    echo 'fi'
    echo 'exec "'"$REAL_BIN_DIR"'/QLAdmin" "$@"'
  } >"$SERVER_TREE/bin/QLAdmin"
  chmod +x "$SERVER_TREE/bin/QLAdmin"
  export QL_TEST_SERVER="$TEST_SERVER"
  export QL_BIN_DIR=$SERVER_TREE/bin
fi
ADMIN="$QL_BIN_DIR/QLAdmin"

# dataset_sql DIR SQL [SERVER_SQL]: runs SQL on the dataset's tables behind
# the engine's back, as another program would: with the sqlite3 shell on
# DIR/dataset.db, or with psql in the dataset's schema on its server
# (SERVER_SQL when given, else SQL with its x'..' and BLOB in the server's
# forms). Rows on standard output, columns separated by "|".
dataset_sql() {
  local dir=$1 sql=$2
  if [ ! -e "$dir/dataset.pg" ]; then
    sqlite3 "$dir/dataset.db" "$sql"
    return
  fi
  [ $# -ge 3 ] && sql=$3 || sql=$(printf '%s' "$sql" | sed -E "s/x'([0-9a-fA-F]*)'/'\\\\x\1'::bytea/g; s/\bBLOB\b/bytea/g")
  local server schema
  server=$(sed -n 's/^server=//p' "$dir/dataset.pg")
  schema=$(sed -n 's/^schema=//p' "$dir/dataset.pg")
  psql "$server" -X -q -t -A -v ON_ERROR_STOP=1 -c "SET search_path TO \"$schema\"" -c "$sql"
}

# dataset_dump DIR: every row of every table of the dataset, in a form that
# changes when anything stored changes.
dataset_dump() {
  if [ ! -e "$1/dataset.pg" ]; then
    sqlite3 "$1/dataset.db" .dump
    return
  fi
  local server schema
  server=$(sed -n 's/^server=//p' "$1/dataset.pg")
  schema=$(sed -n 's/^schema=//p' "$1/dataset.pg")
  # (without the random key pg_dump puts around its output)
  pg_dump "$server" --schema="$schema" --no-owner --inserts --rows-per-insert=1 2>&1 |
    grep -v '^\\\(un\)\{0,1\}restrict '
}

# dataset_copy SRC DST: a copy of the dataset SRC (its directory, and on
# the server its tables, in a schema of the copy's own), as a pristine state
# to go back to. dataset_remove DIR: the dataset gone (its schema as well).
dataset_copy() {
  cp -a "$1" "$2" || return 1
  [ -e "$1/dataset.pg" ] || return 0
  local server schema copy
  server=$(sed -n 's/^server=//p' "$1/dataset.pg")
  schema=$(sed -n 's/^schema=//p' "$1/dataset.pg")
  copy=${schema%_*}_$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')
  # (the schema's name, random in its last 8 digits, is in no stored value)
  pg_dump "$server" --schema="$schema" --no-owner | sed "s/$schema/$copy/g" |
    psql "$server" -X -q -v ON_ERROR_STOP=1 >/dev/null || return 1
  psql "$server" -X -q -v ON_ERROR_STOP=1 -c "UPDATE \"$copy\".meta SET value = convert_to('$((RANDOM * 32768 + RANDOM + 1))', 'UTF8') WHERE name = 'lock_space'" >/dev/null || return 1
  sed -i "s/^schema=.*/schema=$copy/" "$2/dataset.pg"
}
dataset_remove() {
  if [ -e "$1/dataset.pg" ]; then
    psql "$(sed -n 's/^server=//p' "$1/dataset.pg")" -X -q -c "DROP SCHEMA IF EXISTS \"$(sed -n 's/^schema=//p' "$1/dataset.pg")\" CASCADE" >/dev/null 2>&1
  fi
  rm -rf "$1"
}

# needs_dataset_file WHY: the case reaches into dataset.db itself (the
# sqlite3 shell, a damaged file): skipped on the server.
needs_dataset_file() {
  [ -z "$TEST_SERVER" ] && return 0
  echo "skipped on the PostgreSQL server: $*"
  rm -rf "$T" "$SERVER_TREE"
  exit 77
}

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
  [ -n "${SERVER_TREE:-}" ] && rm -rf "$SERVER_TREE"
  echo "$((cases - failures)) passed, $failures failed"
  # A tmux server whose socket lives in $T would outlive its socket file.
  local sock
  while IFS= read -r sock; do
    tmux -S "$sock" kill-server </dev/null >/dev/null 2>&1
  done < <(find "$T" -type s 2>/dev/null)
  if [ "$failures" = 0 ]; then rm -rf "$T"; else echo "scratch directory kept: $T" >&2; return 1; fi
}
