#!/bin/bash
# A type change that moves files: QLChgPro /nc /chg=type,MEMO,LETTER over N
# documents (default 20 000) with two stored versions each (2N files move),
# against copying the same files with cp -r in the same run. The old files
# are removed after the commits that stop the profiles naming them (each
# removal looks the file up by name first). Prints the times, the ratio and
# the peak memory. The dataset lives in /dev/shm when there is one: the
# figures are then the programs' own work, not the waits of a shared disk.
#   bash bench/move_bench.sh [BUILD_DIR] [N]
set -eu
BUILD=${1:-build}
N=${2:-20000}
BIN=$(cd "$BUILD/bin" && pwd)
if [ -d /dev/shm ] && [ -w /dev/shm ]; then W=$(mktemp -d /dev/shm/qlmb.XXXXXX); else W=$(mktemp -d /tmp/qlmb.XXXXXX); fi
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
SRC=$(cd "$(dirname "$0")/.." && pwd)/tests/change/fixtures

"$BIN/QLAdmin" create "$W/ds" --code BENCH >/dev/null
for t in users doctypes applications; do "$BIN/QLAdmin" load "$W/ds" "$t" "$SRC/$t.csv" >/dev/null; done
mkdir -p "$W/src"
awk -v n="$N" -v s="$W/src" 'BEGIN {
  print "DocNumber,name,type,application,author,VersionNumber,source" > (s "/p.csv")
  print "DocNumber,version,user,date,description,source" > (s "/v.csv")
  for (i = 1; i <= n; i++) {
    f1 = s "/" i ".1"; f2 = s "/" i ".2"
    printf "document %d, version one, %0500d\n", i, 0 > f1; close(f1)
    printf "document %d, version two, %01500d\n", i, 0 > f2; close(f2)
    printf "%d,Document %d,MEMO,WORD,JSMITH,2,%s\n", i, i, f2 > (s "/p.csv")
    printf "%d,1,JSMITH,01/05/94,First,%s\n%d,2,JSMITH,02/11/94,Second,\n", i, f1, i > (s "/v.csv")
  }
}'
"$BIN/QLAdmin" load "$W/ds" profiles "$W/src/p.csv" >/dev/null
"$BIN/QLAdmin" load "$W/ds" versions "$W/src/v.csv" >/dev/null

measure() { /usr/bin/time -f '%e %M' -o "$W/time" "$@" </dev/null >/dev/null 2>&1; cat "$W/time"; }
read -r cp_s cp_kb < <(measure cp -r "$W/ds/storage/MEMO" "$W/copy")
read -r chg_s chg_kb < <(measure "$BIN/QLChgPro" /nc /chg=type,MEMO,LETTER "/log=$W/chg.log" "/data=$W/ds" 1-)
moved=$(find "$W/ds/storage/LETTER" -type f | wc -l)
left=$(find "$W/ds/storage/MEMO" -type f | wc -l)
[ "$moved" = $((2 * N)) ] && [ "$left" = 0 ] || { echo "moved $moved files, $left left behind" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }
echo "documents:                       $N ($((2 * N)) files)"
echo "QLChgPro type change (moves):    ${chg_s} s, peak ${chg_kb} KB"
echo "cp -r of the same files:         ${cp_s} s, peak ${cp_kb} KB"
echo "ratio QLChgPro/cp:               $(ratio "$chg_s" "$cp_s")"
