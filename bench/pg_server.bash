# The private PostgreSQL server of the benchmarks (tests/pg/server.bash),
# sourced by the bench/pg_*.sh scripts, with the datasets they compare.
# Needs $W (a scratch directory) and $SRC (the source tree); the datasets
# need $BIN and $N too.
#
#   bench_server_start [ADDRESS...]   starts it; PG_UNIX (the connection
#                                     string over its Unix socket), PG_PORT,
#                                     PG_DIR and PGPASSFILE set
#   bench_server_stop                 stops it (safe to call twice)
#
# The tests' server runs without fsync; the benchmarks' server syncs as a
# real one would (fsync, full page writes), so that it does the same work
# for its durability as SQLite does for its own.

bench_server_start() {
  bash "$SRC/tests/pg/server.bash" start "$W/pgstate" "$@" >"$W/pgstate.out" 2>&1 || {
    cat "$W/pgstate.out" >&2
    return 1
  }
  PG_UNIX=$(cat "$W/pgstate/conninfo")
  PG_DIR=$(cat "$W/pgstate/dir")
  read -r _ PG_PORT <"$W/pgstate/tcp"
  export PGPASSFILE=$W/pgstate/pgpass
  # Started again with the same settings but for the two that skip syncs.
  local listen=127.0.0.1 a
  for a in "$@"; do listen="$listen,${a%/*}"; done
  local as=()
  [ "$(id -u)" = 0 ] && as=(runuser -u postgres --)
  "${as[@]}" "$(cat "$W/pgstate/bindir")/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
    -o "-k $PG_DIR -p $PG_PORT -c listen_addresses='$listen' -c max_connections=300 -c shared_buffers=128MB" \
    restart >/dev/null || { echo "the server does not start again with fsync" >&2; return 1; }
  [ "$(psql "$PG_UNIX" -X -Atc "SHOW fsync")" = on ] || { echo "the server does not sync" >&2; return 1; }
  echo "$(head -1 "$W/pgstate.out"), fsync on" >&2
}

bench_server_stop() {
  [ -d "$W/pgstate" ] && bash "$SRC/tests/pg/server.bash" stop "$W/pgstate" >/dev/null 2>&1
  return 0
}

# pg_sql DIR QUERY: one value from the dataset's schema on the server.
pg_sql() {
  local server schema
  server=$(sed -n 's/^server=//p' "$1/dataset.pg")
  schema=$(sed -n 's/^schema=//p' "$1/dataset.pg")
  psql "$server" -X -q -t -A -v ON_ERROR_STOP=1 -c "SET search_path TO \"$schema\"" -c "$2"
}

# server_cpu: the CPU seconds (user + system) of the server's ended
# processes (the backends of the connections closed so far). A backend ends
# a moment after its client: first wait until no other client is connected
# (the query asking is one) and the server has reaped them.
server_cpu() {
  local pm i
  pm=$(head -1 "$PG_DIR/data/postmaster.pid")
  for i in $(seq 100); do
    [ "$(psql "$PG_UNIX" -X -Atc "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'")" = 1 ] && break
    sleep 0.05
  done
  sleep 0.2
  sed 's/^.*) //' "/proc/$pm/stat" | awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15) / hz }'
}

# cpu_line LABEL CMD...: runs CMD once (not timed against anything) and
# says the CPU seconds it took, its own and its children's, and the
# server's for its connections: where the time of a run goes.
cpu_line() {
  local label=$1 s0 s1
  shift
  s0=$(server_cpu)
  /usr/bin/time -f '%e %U %S' -o "$W/.cpu" "$@" </dev/null >/dev/null 2>&1 || { echo "cpu_line: failed: $*" >&2; return 1; }
  s1=$(server_cpu)
  read -r wall u s <"$W/.cpu"
  CPU_LINES+=("$(awk -v l="$label" -v w="$wall" -v u="$u" -v s="$s" -v a="$s0" -v b="$s1" \
    'BEGIN { printf "%s: %.2f s wall; CPU %.2f s in the programs, %.2f s in the server", l, w, u + s, b - a }')")
}
CPU_LINES=()

# bench_dataset DIR [CONNINFO] [empty]: the user BENCH, the type PLAIN (not
# indexed) and, unless empty, $N profiles (bench/datasets.bash' profiles_csv),
# on the server when a connection string is given.
bench_dataset() {
  "$BIN/QLAdmin" create "$1" ${2:+--postgresql "$2"} >/dev/null
  printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$1" users - >/dev/null
  printf 'code,description,retention_days,retention_action,index,maxversions\nPLAIN,Not indexed,0,,N,0\n' |
    "$BIN/QLAdmin" load "$1" doctypes - >/dev/null
  if [ "${3:-}" != empty ]; then
    profiles_csv "$N" "$W/profiles.csv"
    "$BIN/QLAdmin" load "$1" profiles "$W/profiles.csv" >/dev/null
  fi
}
# drop_dataset DIR: gone, with its schema on the server.
drop_dataset() {
  [ -e "$1/dataset.pg" ] && pg_sql "$1" "DROP SCHEMA \"$(sed -n 's/^schema=//p' "$1/dataset.pg")\" CASCADE" >/dev/null 2>&1
  rm -rf "$1"
}
