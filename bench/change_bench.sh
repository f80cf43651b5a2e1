#!/bin/bash
# The change and fix-location programs against their floors, in alternating
# pairs (bench/pairs.bash) over N profiles (default 100 000), each run on a
# fresh copy of the same dataset at the same path:
#   - `QLChgPro /nc /log=LOG /chg=author,*,BENCH 1-` (the path rules do not use
#     the author, so no file moves) against change_floor, which makes the same
#     SQLite writes and nothing more: read, rewrite, one activity record, one
#     log line per profile, a commit every 1000;
#   - `QLFixLF 1-` with no path changing against walk_floor, a read-only walk
#     of the same records.
# Then the peak memory of both programs over 10 000 profiles, to show that it
# does not grow with the number of documents.
#   bash bench/change_bench.sh [BUILD_DIR] [N] [PAIRS] [chg|fix|all]
# (the last argument runs one of the two pairs alone; default all).
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
N=${2:-100000}
PAIRS=${3:-5}
WHAT=${4:-all}
BIN=$(cd "$BUILD/bin" && pwd)
FLOOR=$(cd "$BUILD/bench" && pwd)
W=$(mktemp -d /tmp/qlchg.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"

# Made at the path every run uses (profiles name their Location by it), kept aside.
profile_dataset "$W/run" "$N"
mv "$W/run" "$W/ds"
BENCH_HEX=42454E434800000000  # "BENCH" and four NUL bytes: the author field
changed="SELECT count(*) FROM profiles WHERE hex(substr(rec, 7, 9)) = '$BENCH_HEX'"
activity="SELECT count(*) FROM activity"
before=$(sql "$W/ds/dataset.db" "$activity")
[ "$WHAT" = fix ] || pair_bench "QLChgPro /chg=author $N / change floor" "$PAIRS" 'fresh_copy "$W/ds" "$W/run"' \
  '[ "$(sql "$W/run/dataset.db" "$changed")" = '"$N"' ] && [ "$(wc -l <"$W/chg.log")" = '"$N"' ] && [ "$(sql "$W/run/dataset.db" "$activity")" = $((before + N)) ]' \
  '[ "$(sql "$W/run/dataset.db" "$changed")" = '"$N"' ] && [ "$(wc -l <"$W/chg.log")" = '"$N"' ] && [ "$(sql "$W/run/dataset.db" "$activity")" = $((before + N)) ]' \
  -- "$BIN/QLChgPro" /nc /chg=author,*,BENCH "/log=$W/chg.log" "/data=$W/run" 1- \
  -- "$FLOOR/change_floor" "$W/run/dataset.db" "$W/chg.log" BENCH

[ "$WHAT" = chg ] || pair_bench "QLFixLF 1- $N / read-only walk" "$PAIRS" 'fresh_copy "$W/ds" "$W/run"' \
  '[ ! -s "$W/fix.log" ]' ':' \
  -- "$BIN/QLFixLF" "/log=$W/fix.log" "/data=$W/run" 1- \
  -- "$FLOOR/walk_floor" "$W/run/dataset.db"

# Memory at 10 000 profiles against the N above.
profile_dataset "$W/small" 10000
/usr/bin/time -f '%M' -o "$W/kb" "$BIN/QLChgPro" /nc /chg=author,*,BENCH "/log=$W/s.log" "/data=$W/small" 1- </dev/null >/dev/null 2>&1
chg_small=$(tail -n 1 "$W/kb")
/usr/bin/time -f '%M' -o "$W/kb" "$BIN/QLFixLF" "/log=$W/s.log" "/data=$W/small" 1- </dev/null >/dev/null 2>&1
fix_small=$(tail -n 1 "$W/kb")
PAIR_LINES+=("peak memory at 10000 profiles: QLChgPro $chg_small KB, QLFixLF $fix_small KB")
pair_summary
