#!/bin/bash
# Round trips to the server per imported line: QLImpPro of LINES lines (a
# small file each) into a new dataset on a private server (tests/pg/server.bash),
# under strace, counting the program's sends on its connections (each send
# is one round trip: a statement, or a pipeline of them). The count includes
# what the run does once (connecting, reading the settings, the commits), so
# it falls towards the cost of a line as LINES grows.
#   bash bench/pg_round_trips.sh [BUILD_DIR] [LINES]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/.." && pwd)
BUILD=${1:-build}
LINES=${2:-2000}
BIN=$(cd "$BUILD/bin" && pwd)
command -v strace >/dev/null || { echo "needs strace" >&2; exit 77; }
W=$(mktemp -d /tmp/qlpgrt.XXXXXX)
. "$HERE/pg_server.bash"
trap 'bash "$SRC/tests/pg/server.bash" stop "$W/pgstate" >/dev/null 2>&1; rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
bash "$SRC/tests/pg/server.bash" start "$W/pgstate" >"$W/pgstate.out" 2>&1 || { cat "$W/pgstate.out" >&2; exit 1; }
PG_UNIX=$(cat "$W/pgstate/conninfo")
mkdir -p "$W/src"
awk -v n="$LINES" -v s="$W/src" 'BEGIN {
  for (i = 1; i <= n; i++) { f = s "/" i ".txt"; print "Document " i >f; close(f); printf "Bench document %d,%s\n", i, f }
}' >"$W/imp.txt"
printf 'type,"PLAIN"\ncreator,"BENCH"\nname,1\npath,2\n' >"$W/imp.def"
bench_dataset "$W/srv" "$PG_UNIX" empty
strace -f -qq -e trace=sendto -o "$W/trace" \
  "$BIN/QLImpPro" "$W/imp.txt" "$W/imp.def" /user=BENCH "/data=$W/srv" "/log=$W/srv.imp" >/dev/null 2>&1
imported=$(grep -c '^Profile' "$W/srv.imp" || true)
[ "$imported" = "$LINES" ] || { echo "imported $imported of $LINES lines" >&2; exit 1; }
awk -v n="$LINES" '/sendto\(/ { s++ } END { printf "QLImpPro, %d lines: %d round trips, %.2f per line\n", n, s, s / n }' "$W/trace"
echo "document numbers: $(pg_sql "$W/srv" "SELECT min(id) || '-' || max(id) || ', ' || count(*) || ' profiles; counter at ' || (SELECT value FROM counters WHERE name = 'docnumber') FROM profiles")"
