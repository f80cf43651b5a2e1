#!/bin/bash
# QLAddPro over N files of SIZE bytes (default 10 000 files of 10 KB) into a
# fresh dataset, against the baseline of the same work done by hand in the
# same run: cp of the same files into a directory, plus one sqlite3
# transaction that inserts the same rows (a 573-byte profile and an
# activity record per file) into a copy of the same empty dataset. Prints
# the times, the ratio and the peak memory; then QLAddPro's peak memory at
# 1 000, 10 000 and MEMN files (default 100 000, of 1 KB each: the memory does
# not depend on the files' size) to show that it does not grow with the
# number of files.
#   bash bench/addpro_bench.sh [BUILD_DIR] [N] [SIZE] [MEMN]
set -eu
BUILD=${1:-build}
N=${2:-10000}
SIZE=${3:-10240}
MEMN=${4:-100000}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlab.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8

# make_dataset DIR: an empty dataset with the user, type and application.
make_dataset() {
  "$BIN/QLAdmin" create "$1" >/dev/null
  printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$1" users - >/dev/null
  printf 'code,description,retention_days,retention_action,index,maxversions\nMEMO,Memo,0,,N,0\n' |
    "$BIN/QLAdmin" load "$1" doctypes - >/dev/null
  printf 'code,description,index,retrieve\nWORD,Word,N,Y\n' |
    "$BIN/QLAdmin" load "$1" applications - >/dev/null
}

# make_files DIR COUNT SIZE: COUNT files of SIZE bytes of random data.
make_files() {
  mkdir -p "$1"
  head -c $(($2 * $3)) /dev/urandom | split -b "$3" -a 6 -d --additional-suffix=.dat - "$1/f"
}

# Seconds and peak resident kilobytes of one command.
measure() { /usr/bin/time -f '%e %M' -o "$W/time" "$@" </dev/null >/dev/null 2>&1; cat "$W/time"; }

make_files "$W/in" "$N" "$SIZE"
make_dataset "$W/ds"
cp -r "$W/ds" "$W/sq"
sync

read -r add_s add_kb < <(measure "$BIN/QLAddPro" /data="$W/ds" /user=BENCH /type=MEMO /app=WORD \
  /log="$W/add.log" "$W/in/*.dat")
[ "$(wc -l <"$W/add.log")" = "$N" ] || { echo "QLAddPro added $(wc -l <"$W/add.log") files" >&2; exit 1; }
sync

mkdir -p "$W/copies"
read -r cp_s cp_kb < <(measure cp -r "$W/in/." "$W/copies/")
sync
# The rows QLAddPro writes: the profile (record, DocNumber as row id, the
# compound key, the file name) and its activity record.
sql="BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $N)
INSERT INTO profiles (id, rec, k2, kf) SELECT i, randomblob(573), 0, printf('%08d.001', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $N)
INSERT INTO activity (rec, k1) SELECT randomblob(80), randomblob(8) FROM n;
COMMIT;"
read -r sq_s sq_kb < <(measure sqlite3 "$W/sq/dataset.db" "$sql")
[ "$(sqlite3 "$W/sq/dataset.db" 'SELECT count(*) FROM profiles')" = "$N" ] ||
  { echo "sqlite3 inserted the wrong number of rows" >&2; exit 1; }

# Memory at 1 000, 10 000 and MEMN files of 1 KB.
rm -rf "$W/in" "$W/copies" "$W/ds" "$W/sq"
peak() {
  rm -rf "$W/m" "$W/mds"
  make_files "$W/m" "$1" 1024
  make_dataset "$W/mds"
  measure "$BIN/QLAddPro" /data="$W/mds" /user=BENCH /type=MEMO /app=WORD "$W/m/*.dat"
}
read -r small_s small_kb < <(peak 1000)
read -r mid_s mid_kb < <(peak 10000)
read -r big_s big_kb < <(peak "$MEMN")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
base=$(awk -v a="$cp_s" -v b="$sq_s" 'BEGIN { printf "%.2f", a + b }')
echo "files:                          $N of $SIZE bytes"
echo "QLAddPro:                       ${add_s} s, peak ${add_kb} KB"
echo "cp of the files:                ${cp_s} s"
echo "sqlite3 insert of the rows:     ${sq_s} s"
echo "baseline cp + sqlite3:          ${base} s"
echo "ratio QLAddPro/baseline:        $(ratio "$add_s" "$base")"
echo "QLAddPro over 1000 files:       ${small_s} s, peak ${small_kb} KB"
echo "QLAddPro over 10000 files:      ${mid_s} s, peak ${mid_kb} KB"
echo "QLAddPro over $MEMN files:     ${big_s} s, peak ${big_kb} KB"
echo "peak ratio $MEMN/1000:         $(ratio "$big_kb" "$small_kb")"
echo "peak ratio $MEMN/10000:        $(ratio "$big_kb" "$mid_kb")"
