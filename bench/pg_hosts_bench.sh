#!/bin/bash
# Many hosts on one PostgreSQL server (four network namespaces on a bridge,
# tests/pg_hosts/netns.bash; the server, bench/pg_server.bash, syncing and
# listening on the bridge's address), in two parts:
#   1. the mixed load of tests/pg_hosts/many_hosts.sh, larger (MIXED_N
#      profiles, ROUNDS rounds, LINES imported per host), timed, with all its checks:
#      no lost update, only -110 conflicts, no lost connection, no deadlock,
#      QLAdmin check clean;
#   2. 16 processes on the 4 hosts (4 each) against one process on SQLite
#      doing the same work, in alternating pairs (bench/pairs.bash; ours = the
#      16, baseline = the one): changes of N profiles (each of the 16 a
#      sixteenth), summaries of them, imports of 16 x PART lines into a new
#      dataset. Aim: the 16 faster (ratio under 1). Then, for each kind, one
#      more run of each side with the CPU it took (the programs' and the
#      server's), and one more of the 16 with what their sessions on the
#      server did (bench/pg_waits.bash).
# Needs root (namespaces); says why and ends with 77 otherwise.
#   bash bench/pg_hosts_bench.sh [BUILD_DIR] [N] [PAIRS] [PART] [MIXED_N] [ROUNDS] [LINES]
# HOSTS_BENCH_PARTS (default "mixed changes prints imports") runs only the
# parts named.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/.." && pwd)
BUILD=${1:-build}
N=${2:-100000}
PAIRS=${3:-3}
PART=${4:-2000}
MIXED_N=${5:-20000}
ROUNDS=${6:-5}
LINES=${7:-2000}
PARTS=" ${HOSTS_BENCH_PARTS:-mixed changes prints imports} "
part() { [ "${PARTS/ $1 /}" != "$PARTS" ]; }
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlhb.XXXXXX)
HOSTS=4
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"
. "$HERE/pg_server.bash"
. "$HERE/pg_waits.bash"
. "$SRC/tests/pg_hosts/netns.bash"
. "$SRC/tests/pg_hosts/load.bash"
trap 'load_stop; bench_server_stop; hosts_down; rm -rf "$W"' EXIT
trap 'exit 1' INT TERM HUP
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8

hosts_up "$HOSTS" || { echo "the hosts cannot be made here: $NET_WHY" >&2; exit 77; }
bench_server_start "$NET_BRIDGE_ADDR/24"
SERVER="host=$NET_BRIDGE_ADDR port=$PG_PORT user=postgres dbname=postgres"

# ---- 1. the mixed load ---------------------------------------------------
failures=0
ok() { echo "  ok: $1"; }
fail() { echo "  FAIL: $1: $2"; failures=$((failures + 1)); }
MIXED="mixed load: not run"
if part mixed; then
load_dataset "$W/mixed" "$SERVER" "$MIXED_N"
start=$EPOCHREALTIME
load_run "$W/mixed" "$HOSTS" "$ROUNDS" "$MIXED_N" "$LINES" 1800
secs=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
echo "mixed load: $HOSTS hosts x 4 processes, $MIXED_N profiles, $ROUNDS rounds, $LINES lines a host"
load_check "$W/mixed" "$HOSTS" "$MIXED_N" "$LINES"
if grep -q "deadlock detected" "$PG_DIR/server.log"; then fail "no deadlock on the server" "$(grep -A3 "deadlock detected" "$PG_DIR/server.log" | head)"; else
  ok "no deadlock on the server"; fi
MIXED="mixed load: $secs s, $LOAD_CHANGES changes logged, $LOAD_CONFLICTS conflicts (-110), $(cat "$W"/p/imp*/log 2>/dev/null | awk '/^Profile/ { n++ } END { print n + 0 }') imports, $failures checks failed"
echo "$MIXED"
drop_dataset "$W/mixed"
fi

# ---- 2. 16 processes on 4 hosts against one on SQLite ---------------------
bench_dataset "$W/srv" "$SERVER"
bench_dataset "$W/lite"

# sixteen.sh KIND: the 16 processes of one kind, 4 on each host, each with
# its own runtime directory; waits for all and fails when one does.
# one.sh KIND: the one process doing all of it on SQLite.
slice=$((N / 16))
cat >"$W/sixteen.sh" <<SH
kind=\$1; r=\$((\$(cat "$W/\$kind.runs" 2>/dev/null || echo 0) + 1)); echo "\$r" >"$W/\$kind.runs"
pids=()
for h in 1 2 3 4; do
  for k in 1 2 3 4; do
    p=\$((4 * (h - 1) + k)); run="$W/run\$p"; mkdir -p "\$run"
    from=\$(((p - 1) * $slice + 1)); to=\$((p * $slice))
    case \$kind in
      chg) set -- "$BIN/QLChgPro" /nc /user=BENCH "/chg=Custom01,*,R\$r" "/log=$W/chg\$p.log" "/data=$W/srv" "\$from-\$to" ;;
      prn) set -- "$BIN/QLPrnPro" "\$from-\$to" /sum /user=BENCH "/data=$W/srv" "/o=$W/prn\$p.sum" ;;
      imp) set -- "$BIN/QLImpPro" "$W/imp\$p.txt" "$W/imp.def" /user=BENCH "/data=$W/srv" "/log=$W/imp\$p.log" ;;
    esac
    ip netns exec "${NET_NS[1]%-1}-\$h" env XDG_RUNTIME_DIR="\$run" TMPDIR="\$run" "\$@" </dev/null >"\$run/out" 2>&1 &
    pids+=(\$!)
  done
done
rc=0
for p in "\${pids[@]}"; do wait "\$p" || rc=1; done
exit \$rc
SH
cat >"$W/one.sh" <<SH
kind=\$1; r=\$((\$(cat "$W/\$kind.runs1" 2>/dev/null || echo 0) + 1)); echo "\$r" >"$W/\$kind.runs1"
case \$kind in
  chg) exec "$BIN/QLChgPro" /nc /user=BENCH "/chg=Custom01,*,R\$r" "/log=$W/chg.log" "/data=$W/lite" 1-$((16 * slice)) ;;
  prn) exec "$BIN/QLPrnPro" 1-$((16 * slice)) /sum /user=BENCH "/data=$W/lite" "/o=$W/prn.sum" ;;
  imp) exec "$BIN/QLImpPro" "$W/imp.txt" "$W/imp.def" /user=BENCH "/data=$W/lite" "/log=$W/imp.log" ;;
esac
SH

# where KIND: where the time of KIND goes: one more run of each side with
# the CPU it took (the programs', and the server's for their connections),
# and one more of the 16 with what their sessions on the server did
# (bench/pg_waits.bash); PREPARE (as for pair_bench) before each run.
where() {
  local kind=$1 prepare=$2
  eval "$prepare"
  cpu_line "$kind: 16 on 4 hosts" bash "$W/sixteen.sh" "$kind"
  eval "$prepare"
  cpu_line "$kind: 1 on SQLite" bash "$W/one.sh" "$kind"
  eval "$prepare"
  waits_line "$kind: 16 on 4 hosts, the server's sessions" bash "$W/sixteen.sh" "$kind"
}

part changes && pair_bench "QLChgPro $((16 * slice)) profiles: 16 on 4 hosts / 1 on SQLite" "$PAIRS" ':' \
  '[ "$(cat "$W"/chg[0-9]*.log | wc -l)" = '"$((16 * slice))"' ]' '[ "$(wc -l <"$W/chg.log")" = '"$((16 * slice))"' ]' \
  -- bash "$W/sixteen.sh" chg -- bash "$W/one.sh" chg
part changes && where chg ':'

part prints && pair_bench "QLPrnPro /sum $((16 * slice)) profiles: 16 on 4 hosts / 1 on SQLite" "$PAIRS" ':' \
  '[ "$(cat "$W"/prn[0-9]*.sum | grep -c "^ *[0-9]")" -ge '"$((16 * slice))"' ]' '[ "$(grep -c "^ *[0-9]" "$W/prn.sum")" -ge '"$((16 * slice))"' ]' \
  -- bash "$W/sixteen.sh" prn -- bash "$W/one.sh" prn
part prints && where prn ':'

if part imports; then
mkdir -p "$W/src"
awk -v n="$PART" -v s="$W/src" -v w="$W" 'BEGIN {
  for (p = 1; p <= 16; p++) for (i = 1; i <= n; i++) {
    f = s "/" p "-" i ".txt"
    text = "Document " i " of part " p " of the import bench\n"
    while (length(text) < 1024) text = text "words of document " i " "
    print text >f; close(f)
    printf "Bench document %d-%d,%s\n", p, i, f >(w "/imp" p ".txt")
    printf "Bench document %d-%d,%s\n", p, i, f >(w "/imp.txt")
  }
}'
printf 'type,"PLAIN"\ncreator,"BENCH"\nname,1\npath,2\n' >"$W/imp.def"
fresh='drop_dataset "$W/srv"; drop_dataset "$W/lite"; bench_dataset "$W/srv" "$SERVER" empty; bench_dataset "$W/lite" "" empty; sync'
pair_bench "QLImpPro $((16 * PART)) lines: 16 on 4 hosts / 1 on SQLite" "$PAIRS" "$fresh" \
  '[ "$(cat "$W"/imp[0-9]*.log | grep -c "^Profile")" = '"$((16 * PART))"' ]' '[ "$(grep -c "^Profile" "$W/imp.log")" = '"$((16 * PART))"' ]' \
  -- bash "$W/sixteen.sh" imp -- bash "$W/one.sh" imp
where imp "$fresh"
fi

pair_summary
printf '%s\n' "${CPU_LINES[@]}"
printf '%s\n' "${WAIT_LINES[@]}"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "$MIXED"
[ "$failures" = 0 ]
