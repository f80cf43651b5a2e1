#!/bin/bash
# QLChgPro /nc /chg=author,*,BENCH over N profiles (default 100 000; the
# path rules do not depend on the author, so no file moves), against one SQL
# UPDATE of the same bytes with the sqlite3 shell on a copy of the same
# dataset, and against QLFixLF rebuilding the (unchanged) paths of the same
# profiles, in the same run. Prints the times, the ratios and the peak
# memory of each; QLChgPro is also run over N/10 profiles to show that its
# memory does not grow with the number of documents.
#   bash bench/change_bench.sh [BUILD_DIR] [N]
set -eu
BUILD=${1:-build}
N=${2:-100000}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlcb.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8

# make_dataset DIR COUNT: COUNT profiles with authors AU0..AU12.
make_dataset() {
  "$BIN/QLAdmin" create "$1" >/dev/null
  printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$1" users - >/dev/null
  awk -v n="$2" 'BEGIN {
    print "DocNumber,type,author,application,name"
    for (i = 1; i <= n; i++)
      printf "%d,T%d,AU%d,APP%d,Document number %d of the bench\n", i, i % 7, i % 13, i % 5, i
  }' >"$W/profiles.csv"
  "$BIN/QLAdmin" load "$1" profiles "$W/profiles.csv" >/dev/null
}

# Seconds and peak resident kilobytes of one command.
measure() { /usr/bin/time -f '%e %M' -o "$W/time" "$@" </dev/null >/dev/null 2>&1; cat "$W/time"; }

BENCH_HEX=42454E434800000000  # "BENCH" and four NUL bytes
# changed DIR: how many profiles have the author BENCH.
changed() {
  sqlite3 "$1/dataset.db" \
    "SELECT count(*) FROM profiles WHERE hex(substr(rec, 7, 9)) = '$BENCH_HEX';"
}

make_dataset "$W/ds" "$N"
cp -r "$W/ds" "$W/sq"

read -r chg_s chg_kb < <(measure "$BIN/QLChgPro" /nc /chg=author,*,BENCH "/log=$W/chg.log" "/data=$W/ds" 1-)
[ "$(changed "$W/ds")" = "$N" ] || { echo "QLChgPro changed $(changed "$W/ds") profiles" >&2; exit 1; }
[ "$(wc -l <"$W/chg.log")" = "$N" ] || { echo "QLChgPro logged $(wc -l <"$W/chg.log") lines" >&2; exit 1; }

# The author field: bytes 7-15 (1-based) of the record, 8 characters + NUL,
# zero-filled as the record keeps it.
sql="UPDATE profiles SET rec = CAST(substr(rec, 1, 6) || X'$BENCH_HEX' || substr(rec, 16) AS BLOB);"
read -r sq_s sq_kb < <(measure sqlite3 "$W/sq/dataset.db" "$sql")
[ "$(changed "$W/sq")" = "$N" ] || { echo "sqlite3 changed $(changed "$W/sq") profiles" >&2; exit 1; }

read -r fix_s fix_kb < <(measure "$BIN/QLFixLF" "/log=$W/fix.log" "/data=$W/ds" 1-)
[ ! -s "$W/fix.log" ] || { echo "QLFixLF rebuilt paths that should not change" >&2; exit 1; }

SMALL=$((N / 10))
make_dataset "$W/small" "$SMALL"
read -r small_s small_kb < <(measure "$BIN/QLChgPro" /nc /chg=author,*,BENCH "/log=$W/small.log" "/data=$W/small" 1-)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }
echo "profiles:                        $N"
echo "QLChgPro /chg=author,*,BENCH:    ${chg_s} s, peak ${chg_kb} KB"
echo "sqlite3 one UPDATE:              ${sq_s} s, peak ${sq_kb} KB"
echo "QLFixLF, paths unchanged:        ${fix_s} s, peak ${fix_kb} KB"
echo "ratio QLChgPro/sqlite3:          $(ratio "$chg_s" "$sq_s")"
echo "ratio QLFixLF/sqlite3:           $(ratio "$fix_s" "$sq_s")"
echo "ratio QLChgPro/QLFixLF:          $(ratio "$chg_s" "$fix_s")"
echo "QLChgPro over $SMALL profiles:  ${small_s} s, peak ${small_kb} KB"
