#!/bin/bash
# QLMove of N documents (default 10 000; one file of 10 KB each, every tenth
# with three versions, a comment each) from one dataset to an empty one,
# against the same work done by hand in the same run on a copy of the same
# two datasets: cp of the stored files into the destination's storage,
# sqlite3 copying the rows between the two databases (ATTACH, INSERT ...
# SELECT, DELETE in one transaction) and rm of the source's files (also
# shown without the rm: removing files costs much on a file system mounted
# with online discard). Prints the times, the ratios and the peak memory of
# each; QLMove is also run over N/10 documents to show that its memory does
# not grow with the number of documents.
#   bash bench/qlmove_bench.sh [BUILD_DIR] [N]
set -eu
BUILD=${1:-build}
N=${2:-10000}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlmb.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8

# make_pair DIR COUNT: DIR/src with COUNT documents, DIR/dst empty.
make_pair() {
  local dir=$1 count=$2
  mkdir -p "$dir/files"
  for d in src dst; do
    "$BIN/QLAdmin" create "$dir/$d" --code "${d^^}" >/dev/null
    printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$dir/$d" users - >/dev/null
    printf 'code,description\nMEMO,Memo\n' | "$BIN/QLAdmin" load "$dir/$d" doctypes - >/dev/null
    printf 'code,description\nWORD,Word\n' | "$BIN/QLAdmin" load "$dir/$d" applications - >/dev/null
  done
  # One 10 KB file per document and version (distinct contents).
  awk -v n="$count" -v dir="$dir/files" 'BEGIN {
    pad = "x"; while (length(pad) < 10240) pad = pad pad
    for (i = 1; i <= n; i++) {
      printf "%s", substr(i " " pad, 1, 10240) > (dir "/" i ".txt"); close(dir "/" i ".txt")
      if (i % 10 == 0) for (v = 1; v <= 2; v++) {
        f = dir "/" i "." v ".txt"; printf "%s", substr(i "." v " " pad, 1, 10240) > f; close(f)
      }
    }
  }'
  awk -v n="$count" -v dir="$dir/files" 'BEGIN {
    print "DocNumber,name,type,application,author,creator,security,VersionNumber,Comment,source"
    for (i = 1; i <= n; i++)
      printf "%d,Document %d of the bench,MEMO,WORD,BENCH,BENCH,PUBLIC,%d,Comment of %d,%s/%d.txt\n",
             i, i, (i % 10 == 0 ? 3 : 1), i, dir, i
  }' >"$dir/profiles.csv"
  "$BIN/QLAdmin" load "$dir/src" profiles "$dir/profiles.csv" >/dev/null
  awk -v n="$count" -v dir="$dir/files" 'BEGIN {
    print "DocNumber,version,user,date,description,source"
    for (i = 10; i <= n; i += 10) {
      for (v = 1; v <= 2; v++) printf "%d,%d,BENCH,01/05/94,Version %d,%s/%d.%d.txt\n", i, v, v, dir, i, v
      printf "%d,3,BENCH,01/06/94,Current,\n", i
    }
  }' >"$dir/versions.csv"
  "$BIN/QLAdmin" load "$dir/src" versions "$dir/versions.csv" >/dev/null
}

# Seconds and peak resident kilobytes of one command.
measure() { /usr/bin/time -f '%e %M' -o "$W/time" "$@" </dev/null >/dev/null 2>&1; cat "$W/time"; }

count() { sqlite3 "$1/dataset.db" "SELECT count(*) FROM profiles;"; }

make_pair "$W/a" "$N"
for b in b c; do
  cp -a "$W/a/src" "$W/$b-src"
  cp -a "$W/a/dst" "$W/$b-dst"
done
sync

read -r mv_s mv_kb < <(measure "$BIN/QLMove" 1- "/data=$W/a/src" "/dest=$W/a/dst" "/log=$W/move.log")
[ "$(count "$W/a/dst")" = "$N" ] && [ "$(count "$W/a/src")" = 0 ] ||
  { echo "QLMove moved $(count "$W/a/dst") of $N documents" >&2; exit 1; }

# The same work by hand on pair $1: the files, the rows, and (with $2 = rm)
# the source's files removed.
by_hand() {
  cp -r "$W/$1-src/storage/." "$W/$1-dst/storage/"
  sqlite3 "$W/$1-dst/dataset.db" "
    ATTACH '$W/$1-src/dataset.db' AS src;
    BEGIN;
    INSERT INTO main.profiles SELECT * FROM src.profiles;
    INSERT INTO main.versions SELECT * FROM src.versions;
    INSERT INTO main.comments SELECT * FROM src.comments;
    DELETE FROM src.profiles; DELETE FROM src.versions; DELETE FROM src.comments;
    COMMIT;"
  if [ "$2" = rm ]; then rm -rf "$W/$1-src/storage/MEMO"; fi
}
export -f by_hand
export W
read -r hand_s hand_kb < <(measure bash -c 'by_hand b rm')
[ "$(count "$W/b-dst")" = "$N" ] || { echo "by hand: $(count "$W/b-dst") rows" >&2; exit 1; }
read -r keep_s keep_kb < <(measure bash -c 'by_hand c keep')

SMALL=$((N / 10))
make_pair "$W/c" "$SMALL"
sync
read -r small_s small_kb < <(measure "$BIN/QLMove" 1- "/data=$W/c/src" "/dest=$W/c/dst")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }
echo "documents:                       $N (every tenth with three versions, 10 KB a file)"
echo "QLMove 1-:                       ${mv_s} s, peak ${mv_kb} KB"
echo "cp + sqlite3 + rm by hand:       ${hand_s} s, peak ${hand_kb} KB"
echo "ratio QLMove/by hand:            $(ratio "$mv_s" "$hand_s")"
echo "cp + sqlite3, no rm:             ${keep_s} s, peak ${keep_kb} KB"
echo "ratio QLMove/by hand without rm: $(ratio "$mv_s" "$keep_s")"
echo "QLMove over $SMALL documents:    ${small_s} s, peak ${small_kb} KB"
