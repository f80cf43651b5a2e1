#!/bin/bash
# Many machines on one dataset: four hosts (network namespaces on one
# bridge), four processes on each (two QLChgPro runs on overlapping lists,
# one QLImpPro, one QLPrnPro; tests/pg_hosts/load.bash), against one
# private PostgreSQL server reached over TCP at the bridge's address and one
# storage directory. Checks: no change a process logged is lost (conflicts
# reported as -110 and passed over), every import whole with each document
# number once, every summary whole, no lost connection, no deadlock (on the
# server, or a process still running after the limit), QLAdmin check clean.
# Skipped (77) where namespaces cannot be made (not root, no iproute2).
# bench/pg_hosts_bench.sh runs the same load, larger and timed.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/pg_hosts/netns.bash"
. "$QL_SOURCE_DIR/tests/pg_hosts/load.bash"

HOSTS=4 ROUNDS=5 PROFILES=3000 LINES=300 LIMIT=400
BIN=$QL_BIN_DIR
W=$T
STATE=$T/pg

cleanup() {
  load_stop
  bash "$QL_SOURCE_DIR/tests/pg/server.bash" stop "$STATE" >/dev/null 2>&1
  hosts_down
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if ! hosts_up "$HOSTS"; then
  echo "skipped: the hosts cannot be made here: $NET_WHY"
  rm -rf "$T"
  exit 77
fi
bash "$QL_SOURCE_DIR/tests/pg/server.bash" start "$STATE" "$NET_BRIDGE_ADDR/24" >"$T/server.out" 2>&1 || {
  cat "$T/server.out" >&2
  exit 1
}
read -r _ PORT <"$STATE/tcp"
export PGPASSFILE=$STATE/pgpass
SERVER="host=$NET_BRIDGE_ADDR port=$PORT user=postgres dbname=postgres"
load_dataset "$T/ds" "$SERVER" "$PROFILES" || exit 1
# Each host reaches the server from an address of its own (a namespace has
# no other way out than its link to the bridge).
for h in $(seq "$HOSTS"); do
  seen=$(host_run "$h" psql "$SERVER" -X -Atc "SELECT host(inet_client_addr())" 2>&1)
  expect_text "host $h connects from its own address" "${NET_BRIDGE_ADDR%.1}.$((10 + h))" "$seen"
done

load_run "$T/ds" "$HOSTS" "$ROUNDS" "$PROFILES" "$LINES" "$LIMIT"
load_check "$T/ds" "$HOSTS" "$PROFILES" "$LINES"
LOG="$(cat "$STATE/dir")/server.log"
if grep -q "deadlock detected" "$LOG"; then fail "no deadlock on the server" "$(grep -A3 "deadlock detected" "$LOG" | head -12)"; else
  ok "no deadlock on the server"; fi
echo "$LOAD_CHANGES changes logged, $LOAD_CONFLICTS conflicts reported (-110)"
# (before finish removes $T, where the server's state is)
cleanup
finish
