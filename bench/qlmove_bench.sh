#!/bin/bash
# QLMove of N documents (default 10 000; one file of 10 KB each, every tenth
# with three versions, a comment each) from one dataset to an empty one,
# against the same work done by hand, in alternating pairs (bench/pairs.bash),
# each run on fresh copies of the same two datasets at the same paths:
#   - by hand: cp of the stored files into the destination's storage, sqlite3
#     copying the rows between the two databases (ATTACH, INSERT ... SELECT,
#     DELETE in one transaction) and rm of the source's files;
#   - the same without the rm (the work the issue names; removing files costs
#     much on a file system mounted with online discard, and a move removes
#     every file it copied).
# Then the peak memory of QLMove over N/10 documents, to show that it does
# not grow with the number of documents.
#   bash bench/qlmove_bench.sh [BUILD_DIR] [N] [PAIRS]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
N=${2:-10000}
PAIRS=${3:-3}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlmb.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"

# make_pair COUNT: $W/src with COUNT documents and an empty $W/dst, made at
# the paths every run uses (a Location names its dataset's path), kept aside
# in $W/src-COUNT and $W/dst-COUNT.
make_pair() {
  local count=$1 d
  mkdir -p "$W/files"
  for d in src dst; do
    rm -rf "$W/$d"
    empty_dataset "$W/$d"
    printf 'code,description\nMEMO,Memo\n' | "$BIN/QLAdmin" load "$W/$d" doctypes - >/dev/null
    printf 'code,description\nWORD,Word\n' | "$BIN/QLAdmin" load "$W/$d" applications - >/dev/null
  done
  # One 10 KB file per document and version (distinct contents).
  awk -v n="$count" -v dir="$W/files" 'BEGIN {
    pad = "x"; while (length(pad) < 10240) pad = pad pad
    for (i = 1; i <= n; i++) {
      printf "%s", substr(i " " pad, 1, 10240) > (dir "/" i ".txt"); close(dir "/" i ".txt")
      if (i % 10 == 0) for (v = 1; v <= 2; v++) {
        f = dir "/" i "." v ".txt"; printf "%s", substr(i "." v " " pad, 1, 10240) > f; close(f)
      }
    }
    print "DocNumber,name,type,application,author,creator,security,VersionNumber,Comment,source" \
      > (dir "/profiles.csv")
    for (i = 1; i <= n; i++)
      printf "%d,Document %d of the bench,MEMO,WORD,BENCH,BENCH,PUBLIC,%d,Comment of %d,%s/%d.txt\n",
             i, i, (i % 10 == 0 ? 3 : 1), i, dir, i > (dir "/profiles.csv")
    print "DocNumber,version,user,date,description,source" > (dir "/versions.csv")
    for (i = 10; i <= n; i += 10) {
      for (v = 1; v <= 2; v++)
        printf "%d,%d,BENCH,01/05/94,Version %d,%s/%d.%d.txt\n", i, v, v, dir, i, v > (dir "/versions.csv")
      printf "%d,3,BENCH,01/06/94,Current,\n", i > (dir "/versions.csv")
    }
  }'
  "$BIN/QLAdmin" load "$W/src" profiles "$W/files/profiles.csv" >/dev/null
  "$BIN/QLAdmin" load "$W/src" versions "$W/files/versions.csv" >/dev/null
  rm -rf "$W/files" "$W/src-$count" "$W/dst-$count"
  mv "$W/src" "$W/src-$count"
  mv "$W/dst" "$W/dst-$count"
}

# The same work by hand on $W/src and $W/dst; with "rm" the source's files
# go too.
by_hand() {
  cp -r "$W/src/storage/." "$W/dst/storage/"
  sqlite3 "$W/dst/dataset.db" "
    ATTACH '$W/src/dataset.db' AS src;
    BEGIN;
    INSERT INTO main.profiles SELECT * FROM src.profiles;
    INSERT INTO main.versions SELECT * FROM src.versions;
    INSERT INTO main.comments SELECT * FROM src.comments;
    DELETE FROM src.profiles; DELETE FROM src.versions; DELETE FROM src.comments;
    COMMIT;"
  if [ "$1" = rm ]; then rm -rf "$W/src/storage/MEMO"; fi
}
export -f by_hand
export W

moved="[ \"\$(sql \"\$W/dst/dataset.db\" 'SELECT count(*) FROM profiles')\" = $N ] && [ \"\$(sql \"\$W/src/dataset.db\" 'SELECT count(*) FROM profiles')\" = 0 ]"
prepare='fresh_copy "$W/src-$N" "$W/src"; fresh_copy "$W/dst-$N" "$W/dst"'

make_pair "$N"
pair_bench "QLMove $N / cp + sqlite3 + rm" "$PAIRS" "$prepare" "$moved" "$moved" \
  -- "$BIN/QLMove" 1- "/data=$W/src" "/dest=$W/dst" "/log=$W/move.log" \
  -- bash -c 'by_hand rm'
pair_bench "QLMove $N / cp + sqlite3" "$PAIRS" "$prepare" "$moved" "$moved" \
  -- "$BIN/QLMove" 1- "/data=$W/src" "/dest=$W/dst" "/log=$W/move.log" \
  -- bash -c 'by_hand keep'

SMALL=$((N / 10))
make_pair "$SMALL"
fresh_copy "$W/src-$SMALL" "$W/src"
fresh_copy "$W/dst-$SMALL" "$W/dst"
/usr/bin/time -f '%M' -o "$W/small.kb" "$BIN/QLMove" 1- "/data=$W/src" "/dest=$W/dst" \
  </dev/null >/dev/null 2>&1
printf '%s\n' "${PAIR_LINES[@]}"
echo "QLMove over $SMALL documents: peak $(tail -n 1 "$W/small.kb") KB"
