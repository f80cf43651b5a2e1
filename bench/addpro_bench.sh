#!/bin/bash
# QLAddPro over N files of SIZE bytes (default 10 000 files of 10 KB) into an
# empty dataset, against the same work done by hand, in alternating pairs
# (bench/pairs.bash), each run on a fresh copy of the same empty dataset at
# the same path: cp of the same files into a directory, then one sqlite3
# transaction that inserts the same rows (a 573-byte profile and an activity
# record per file); and QLAddPro /del against QLAddPro without it plus a
# removal of the sources. Then
# QLAddPro's peak memory at 1 000, 10 000 and MEMN
# files (default 100 000, of 1 KB each: the memory does not depend on the
# files' size), to show that it does not grow with the number of files.
#   bash bench/addpro_bench.sh [BUILD_DIR] [N] [SIZE] [MEMN] [PAIRS]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
N=${2:-10000}
SIZE=${3:-10240}
MEMN=${4:-100000}
PAIRS=${5:-5}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlab.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"

# add_dataset DIR: an empty dataset with the user, the type and the application.
add_dataset() {
  empty_dataset "$1"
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

make_files "$W/in" "$N" "$SIZE"
add_dataset "$W/ds"
# Both sides start from the same empty dataset; the copies of the last run go.
prepare='rm -rf "$W/copies" "$W/add.log"; mkdir "$W/copies"; fresh_copy "$W/ds" "$W/run"'
cat >"$W/by-hand.sh" <<EOF
cp -r "$W/in/." "$W/copies/" &&
sqlite3 "$W/run/dataset.db" "BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $N)
INSERT INTO profiles (id, rec, k2, kf) SELECT i, randomblob(573), 0, printf('%08d.001', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $N)
INSERT INTO activity (rec, k1) SELECT randomblob(80), randomblob(8) FROM n;
COMMIT;"
EOF
profiles="SELECT count(*) FROM profiles"
pair_bench "QLAddPro $N files of $SIZE bytes / cp + sqlite3 insert" "$PAIRS" "$prepare" \
  '[ "$(wc -l <"$W/add.log")" = '"$N"' ] && [ "$(sql "$W/run/dataset.db" "$profiles")" = '"$N"' ]' \
  '[ "$(ls "$W/copies" | wc -l)" = '"$N"' ] && [ "$(sql "$W/run/dataset.db" "$profiles")" = '"$N"' ]' \
  -- "$BIN/QLAddPro" "/data=$W/run" /user=BENCH /type=MEMO /app=WORD "/log=$W/add.log" "$W/in/*.dat" \
  -- bash "$W/by-hand.sh"

# What /del costs beyond removing the files: each document and the record
# of its source's removal in one unit, the source removed after the commit;
# against the same run without /del followed by a removal of every source
# (find -delete). Both sides take a fresh copy of the files at the same path.
prepare_del="$prepare"'; rm -rf "$W/src"; cp -a "$W/in" "$W/src"; sync'
cat >"$W/add-then-rm.sh" <<EOF
"$BIN/QLAddPro" "/data=$W/run" /user=BENCH /type=MEMO /app=WORD "/log=$W/add.log" "$W/src/*.dat" &&
find "$W/src" -type f -delete
EOF
pair_bench "QLAddPro /del / QLAddPro then find -delete, $N files" "$PAIRS" "$prepare_del" \
  '[ -z "$(ls "$W/src")" ] && [ "$(sql "$W/run/dataset.db" "$profiles")" = '"$N"' ]' \
  '[ -z "$(ls "$W/src")" ] && [ "$(sql "$W/run/dataset.db" "$profiles")" = '"$N"' ]' \
  -- "$BIN/QLAddPro" "/data=$W/run" /user=BENCH /type=MEMO /app=WORD /del "/log=$W/add.log" "$W/src/*.dat" \
  -- bash "$W/add-then-rm.sh"
rm -rf "$W/in" "$W/src" "$W/copies" "$W/run"

# Peak memory at 1 000, 10 000 and MEMN files of 1 KB (each run checked: every
# file added).
peak() {
  rm -rf "$W/m" "$W/run"
  make_files "$W/m" "$1" 1024
  add_dataset "$W/run"
  /usr/bin/time -f '%M' -o "$W/kb" "$BIN/QLAddPro" "/data=$W/run" /user=BENCH /type=MEMO /app=WORD \
    "$W/m/*.dat" </dev/null >/dev/null 2>&1 || { echo "QLAddPro failed over $1 files" >&2; exit 1; }
  [ "$(sql "$W/run/dataset.db" "$profiles")" = "$1" ] || { echo "QLAddPro missed files of $1" >&2; exit 1; }
  kb=$(tail -n 1 "$W/kb")
  rm -rf "$W/m" "$W/run"
}
peak 1000; kb_small=$kb
peak 10000; kb_mid=$kb
peak "$MEMN"; kb_big=$kb
flat() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
PAIR_LINES+=("peak memory of QLAddPro (1 KB files): $kb_small KB at 1000 files, $kb_mid KB at 10000, $kb_big KB at $MEMN; $MEMN/1000 $(flat "$kb_big" "$kb_small")x, $MEMN/10000 $(flat "$kb_big" "$kb_mid")x")
pair_summary
