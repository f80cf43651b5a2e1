#!/bin/bash
# QLPrnPro /sum over N profiles (default 100 000) to a file, against the
# sqlite3 shell selecting the same columns of the same dataset to a file,
# in the same run. Prints both times, their ratio and the peak memory of
# each.   bash bench/print_bench.sh [BUILD_DIR] [N]
set -eu
BUILD=${1:-build}
N=${2:-100000}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8

"$BIN/QLAdmin" create "$W/ds" >/dev/null
"$BIN/QLAdmin" load "$W/ds" users - >/dev/null <<'CSV'
code,fullname
BENCH,Bench User
CSV
awk -v n="$N" 'BEGIN {
  print "DocNumber,type,author,application,name,datecreated,Custom01,Custom02"
  for (i = 1; i <= n; i++)
    printf "%d,T%d,AU%d,APP%d,Document number %d of the bench,%02d/%02d/9%d,C1-%d,C2-%d\n",
      i, i % 7, i % 13, i % 5, i, i % 12 + 1, i % 28 + 1, i % 10, i % 1000, i % 977
}' >"$W/profiles.csv"
"$BIN/QLAdmin" load "$W/ds" profiles "$W/profiles.csv" >/dev/null

# Seconds and peak resident kilobytes of one command.
measure() { /usr/bin/time -f '%e %M' -o "$W/time" "$@" </dev/null >/dev/null 2>&1; cat "$W/time"; }

read -r ql_s ql_kb < <(measure "$BIN/QLPrnPro" 1- /sum /user=BENCH "/data=$W/ds" "/o=$W/sum.txt")
lines=$(wc -l <"$W/sum.txt")
[ "$lines" = $((2 * N + 1)) ] || { echo "QLPrnPro printed $lines lines, expected $((2 * N + 1))" >&2; exit 1; }

# The same columns straight from the records: number, date created, author,
# type, application, custom fields 1 and 2, name.
t() { echo "rtrim(CAST(substr(rec, $1, $2) AS TEXT), char(0))"; }
sql="SELECT id, hex(substr(rec, 485, 4)), $(t 7 9), $(t 82 9), $(t 91 9), $(t 309 11), $(t 320 11), $(t 238 71) FROM profiles ORDER BY id;"
read -r sq_s sq_kb < <(measure sh -c "sqlite3 '$W/ds/dataset.db' \"$sql\" >'$W/sqlite.txt'")
[ "$(wc -l <"$W/sqlite.txt")" = "$N" ] || { echo "sqlite3 selected $(wc -l <"$W/sqlite.txt") rows" >&2; exit 1; }

ratio=$(awk -v a="$ql_s" -v b="$sq_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
echo "profiles:               $N"
echo "QLPrnPro /sum:          ${ql_s} s, peak ${ql_kb} KB"
echo "sqlite3 same columns:   ${sq_s} s, peak ${sq_kb} KB"
echo "ratio QLPrnPro/sqlite3: $ratio"
