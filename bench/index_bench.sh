#!/bin/bash
# Indexing every profile of a dataset of N (default 100 000) with EngIndexText
# (index_run) against index_floor, which writes the same texts into the
# dataset's own FTS5 table with a raw delete + insert per profile in 1000-row
# transactions; alternating pairs (bench/pairs.bash), each run on a fresh
# copy of the same dataset at the same path.
#   bash bench/index_bench.sh [BUILD_DIR] [N] [PAIRS]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
N=${2:-100000}
PAIRS=${3:-5}
BIN=$(cd "$BUILD/bin" && pwd)
FLOOR=$(cd "$BUILD/bench" && pwd)
W=$(mktemp -d /tmp/qlidx.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"

# Made at the path every run uses (profiles name their Location by it), kept aside.
profile_dataset "$W/run" "$N"
mv "$W/run" "$W/ds"
indexed="SELECT count(*) FROM doc_text_docsize"
pair_bench "EngIndexText $N / raw FTS5" "$PAIRS" 'fresh_copy "$W/ds" "$W/run"' \
  '[ "$(sql "$W/run/dataset.db" "$indexed")" = '"$N"' ]' \
  '[ "$(sql "$W/run/dataset.db" "$indexed")" = '"$N"' ]' \
  -- "$FLOOR/index_run" "$W/run" \
  -- "$FLOOR/index_floor" "$W/run/dataset.db"
pair_summary
