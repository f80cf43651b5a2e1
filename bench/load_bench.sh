#!/bin/bash
# `QLAdmin load DIR profiles FILE` against the sqlite3 shell's `.import` of the
# same CSV file into the same database, in alternating pairs (bench/pairs.bash),
# at each size given (default 100 000 and 1 000 000 profiles). Each run starts
# from a fresh copy of the same empty dataset at the same path. The peak
# memory of our load must stay flat (under 16 MB) whatever the size.
# A second pair puts the load beside the least SQLite can do for the same
# records: one INSERT ... SELECT of a 573-byte record, its CompoundNumber and
# its File name (the profiles table's columns and indexes) per row of the
# CSV, which the shell imported beforehand (not timed).
#   bash bench/load_bench.sh [BUILD_DIR] [PAIRS] [N...]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
PAIRS=${2:-5}
shift $(($# > 2 ? 2 : $#))
SIZES=("${@:-100000 1000000}")
[ $# -eq 0 ] && SIZES=(100000 1000000)
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlload.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"

empty_dataset "$W/run"
mv "$W/run" "$W/empty"
for n in "${SIZES[@]}"; do
  profiles_csv "$n" "$W/profiles.csv"
  pair_bench "QLAdmin load $n / sqlite3 .import" "$PAIRS" 'fresh_copy "$W/empty" "$W/run"' \
    '[ "$(sql "$W/run/dataset.db" "SELECT count(*) FROM profiles")" = '"$n"' ]' \
    '[ "$(sql "$W/run/dataset.db" "SELECT count(*) FROM csv_rows")" = '"$n"' ]' \
    -- "$BIN/QLAdmin" load "$W/run" profiles "$W/profiles.csv" \
    -- sqlite3 "$W/run/dataset.db" ".import --csv $W/profiles.csv csv_rows"
  fresh_copy "$W/empty" "$W/run"
  sqlite3 "$W/run/dataset.db" ".import --csv $W/profiles.csv csv_rows"
  rm -rf "$W/imported"
  mv "$W/run" "$W/imported"
  pair_bench "QLAdmin load $n / SQLite insert of the records" "$PAIRS" 'fresh_copy "$W/imported" "$W/run"' \
    '[ "$(sql "$W/run/dataset.db" "SELECT count(*) FROM profiles")" = '"$n"' ]' \
    '[ "$(sql "$W/run/dataset.db" "SELECT count(*) FROM profiles")" = '"$n"' ]' \
    -- "$BIN/QLAdmin" load "$W/run" profiles "$W/profiles.csv" \
    -- sqlite3 "$W/run/dataset.db" "INSERT INTO profiles(id, rec, k2, kf) SELECT DocNumber, zeroblob(573), 0, CAST(printf('%08d.001', DocNumber) AS BLOB) FROM csv_rows"
done
pair_summary
