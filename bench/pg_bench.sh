#!/bin/bash
# The PostgreSQL back end against the SQLite one on this machine, in the same
# run: a private server (bench/pg_server.bash, syncing as a real one) reached
# over its Unix socket.
#   - engine_bench on each back end, runs alternating (ENGINE_PAIRS pairs):
#     each engine benchmark's fastest time on both, as PostgreSQL's share of
#     SQLite's throughput (SQLite's time / PostgreSQL's);
#   - the programs in alternating pairs (bench/pairs.bash; ours = the dataset
#     on the server, baseline = the same dataset in dataset.db):
#       QLChgPro /chg=Custom01,*,Rn over N profiles (every one changed),
#       QLPrnPro 1- /sum over them,
#       QLImpPro of LINES lines with a small file each into a new dataset;
#     each also as PostgreSQL's share of SQLite's throughput.
# Aim: no share under 30%.
#   bash bench/pg_bench.sh [BUILD_DIR] [N] [PAIRS] [LINES] [ENGINE_PAIRS]
# PG_BENCH_PARTS picks the parts to run (default "engine programs import";
# "import" alone runs only the imports, N unused), e.g.
#   PG_BENCH_PARTS=import bash bench/pg_bench.sh build 0 5 20000
# ENGINE_FILTER (a --benchmark_filter pattern, say "Walk|Lookup") runs only
# those engine benchmarks.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/.." && pwd)
BUILD=${1:-build}
N=${2:-100000}
PAIRS=${3:-3}
LINES=${4:-20000}
ENGINE_PAIRS=${5:-2}
PARTS=" ${PG_BENCH_PARTS:-engine programs import} "
part() { [[ $PARTS == *" $1 "* ]]; }
ENGINE_ARGS=()
[ -n "${ENGINE_FILTER:-}" ] && ENGINE_ARGS=("--benchmark_filter=$ENGINE_FILTER")
BIN=$(cd "$BUILD/bin" && pwd)
BENCH=$(cd "$BUILD/bench" && pwd)
W=$(mktemp -d /tmp/qlpgb.XXXXXX)
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"
. "$HERE/pg_server.bash"
trap 'bench_server_stop; rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
bench_server_start

# share LABEL: PostgreSQL's share of SQLite's throughput from the last
# pair_bench (ours PostgreSQL, baseline SQLite).
SHARES=()
share() {
  local r
  read -r -a r <<<"$PAIR_RESULT"
  SHARES+=("$(awk -v l="$1" -v m="${r[0]}" -v lo="${r[1]}" -v hi="${r[2]}" \
    'BEGIN { printf "%-34s %4.0f%% (range %.0f-%.0f%%)", l, 100 / m, 100 / hi, 100 / lo }')")
}

# ---- engine_bench ------------------------------------------------------
part engine || ENGINE_PAIRS=0
for ((i = 1; i <= ENGINE_PAIRS; i++)); do
  for side in $([ $((i % 2)) = 1 ] && echo "lite pg" || echo "pg lite"); do
    if [ "$side" = pg ]; then
      QL_BENCH_POSTGRESQL=$PG_UNIX "$BENCH/engine_bench" "${ENGINE_ARGS[@]}" >"$W/engine.$side.$i" 2>&1
    else
      "$BENCH/engine_bench" "${ENGINE_ARGS[@]}" >"$W/engine.$side.$i" 2>&1
    fi
    echo "  engine_bench on $side, run $i: done" >&2
  done
done
ENGINE_LINES=$(for ((i = 1; i <= ENGINE_PAIRS; i++)); do
  awk -v i="$i" '$1 == "time" && $2 ~ /_Engine/ { t[FILENAME ~ /\.pg\./ ? "pg" : "lite", $2] = $3; names[$2] = 1 }
    END { for (n in names) if (t["pg", n] > 0) print n, i, t["lite", n] / t["pg", n], t["lite", n], t["pg", n] }' \
    "$W/engine.lite.$i" "$W/engine.pg.$i"
done | sort | awk '
  function median(list, arr,   k, a, b, x) {
    k = split(substr(list, 2), arr, " ")
    for (a = 1; a <= k; a++) for (b = a + 1; b <= k; b++) if (arr[b] < arr[a]) { x = arr[a]; arr[a] = arr[b]; arr[b] = x }
    lo = arr[1]; hi = arr[k]
    return k % 2 ? arr[(k + 1) / 2] : (arr[k / 2] + arr[k / 2 + 1]) / 2
  }
  { v[$1] = v[$1] " " $3; lite[$1] = lite[$1] " " $4; pg[$1] = pg[$1] " " $5 }
  END {
    for (n in v) {
      m = median(v[n], s); rlo = lo; rhi = hi
      printf "engine %-31s %4.0f%% (range %.0f-%.0f%%); fastest times (median, its unit): SQLite %.1f, PostgreSQL %.1f\n",
        n, 100 * m, 100 * rlo, 100 * rhi, median(lite[n], s), median(pg[n], s)
    }
  }' | sort)
printf '%s\n' "$ENGINE_LINES" >&2

# ---- the programs -------------------------------------------------------
if part programs; then
bench_dataset "$W/lite"
bench_dataset "$W/srv" "$PG_UNIX"

# Every run changes every profile: the new value is the run's own.
cat >"$W/chg.sh" <<'SH'
r=$(($(cat "$1.runs" 2>/dev/null || echo 0) + 1)); echo "$r" >"$1.runs"
exec "$2/QLChgPro" /nc /user=BENCH "/chg=Custom01,*,R$r" "/log=$1.log" "/data=$1" 1-
SH
pair_bench "QLChgPro $N profiles: PostgreSQL / SQLite" "$PAIRS" ':' \
  '[ "$(wc -l <"$W/srv.log")" = '"$N"' ]' '[ "$(wc -l <"$W/lite.log")" = '"$N"' ]' \
  -- bash "$W/chg.sh" "$W/srv" "$BIN" -- bash "$W/chg.sh" "$W/lite" "$BIN"
share "QLChgPro, $N profiles"

pair_bench "QLPrnPro /sum $N profiles: PostgreSQL / SQLite" "$PAIRS" ':' \
  '[ "$(wc -l <"$W/srv.sum")" = '"$((2 * N + 1))"' ]' '[ "$(wc -l <"$W/lite.sum")" = '"$((2 * N + 1))"' ]' \
  -- "$BIN/QLPrnPro" 1- /sum /user=BENCH "/data=$W/srv" "/o=$W/srv.sum" \
  -- "$BIN/QLPrnPro" 1- /sum /user=BENCH "/data=$W/lite" "/o=$W/lite.sum"
share "QLPrnPro /sum, $N profiles"

# Where the time goes: the CPU of one more run on each back end (the
# program's, and the server's for its connections).
cpu_line "QLChgPro $N on PostgreSQL" bash "$W/chg.sh" "$W/srv" "$BIN"
cpu_line "QLChgPro $N on SQLite" bash "$W/chg.sh" "$W/lite" "$BIN"
cpu_line "QLPrnPro $N on PostgreSQL" "$BIN/QLPrnPro" 1- /sum /user=BENCH "/data=$W/srv" "/o=$W/srv.sum"
cpu_line "QLPrnPro $N on SQLite" "$BIN/QLPrnPro" 1- /sum /user=BENCH "/data=$W/lite" "/o=$W/lite.sum"
fi

# ---- the import ---------------------------------------------------------
if part import; then

# Imports into new, empty datasets (made again before every run).
mkdir -p "$W/src"
awk -v n="$LINES" -v s="$W/src" 'BEGIN {
  for (i = 1; i <= n; i++) {
    f = s "/" i ".txt"
    text = "Document " i " of the import bench\n"
    while (length(text) < 1024) text = text "words of document " i " "
    print text >f; close(f)
    printf "Bench document %d,%s\n", i, f
  }
}' >"$W/imp.txt"
printf 'type,"PLAIN"\ncreator,"BENCH"\nname,1\npath,2\n' >"$W/imp.def"
drop_dataset "$W/srv"
drop_dataset "$W/lite"
pair_bench "QLImpPro $LINES lines: PostgreSQL / SQLite" "$PAIRS" \
  'drop_dataset "$W/srv"; drop_dataset "$W/lite"; bench_dataset "$W/srv" "$PG_UNIX" empty; bench_dataset "$W/lite" "" empty; sync' \
  '[ "$(grep -c "^Profile" "$W/srv.imp")" = '"$LINES"' ]' '[ "$(grep -c "^Profile" "$W/lite.imp")" = '"$LINES"' ]' \
  -- "$BIN/QLImpPro" "$W/imp.txt" "$W/imp.def" /user=BENCH "/data=$W/srv" "/log=$W/srv.imp" \
  -- "$BIN/QLImpPro" "$W/imp.txt" "$W/imp.def" /user=BENCH "/data=$W/lite" "/log=$W/lite.imp"
share "QLImpPro, $LINES lines"
fi

pair_summary
printf '%s\n' "${CPU_LINES[@]}"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo
echo "PostgreSQL's throughput as a share of SQLite's (median, range over the pairs; aim: 30% or more)"
printf '%s\n' "$ENGINE_LINES"
printf '%s\n' "${SHARES[@]}"
