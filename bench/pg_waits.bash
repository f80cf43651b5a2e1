# What the programs' sessions on the benchmarks' server (bench/pg_server.bash)
# do while a command runs, sampled from pg_stat_activity every 10 ms.
# Sourced after pg_server.bash.
#
#   waits_line LABEL CMD...   runs CMD once (not timed against anything)
#                             and adds to WAIT_LINES the share of the
#                             samples in each state, most first:
#     running              the server works on a statement
#     client, in a group   a write group is open, the server waits for the
#                          program (its own work, the network)
#     client               no group open (between groups, reads outside
#                          them)
#     numbers, idle        the second connection, that draws document
#                          numbers, between its draws
#     TYPE:EVENT           the server waits for a lock (Lock:advisory,
#                          Lock:transactionid ...), a light-weight lock, its
#                          log (IO:WALWrite ...)
#   and how often the server flushed its log meanwhile.
WAIT_LINES=()
waits_line() {
  local label=$1 rc=0 sampler c0 c1
  shift
  c0=$(psql "$PG_UNIX" -X -A -t -c "SELECT wal_sync FROM pg_stat_wal")
  for _ in $(seq 30000); do
    echo "SELECT CASE WHEN state = 'idle' AND query LIKE 'UPDATE counters%' THEN 'numbers, idle'
      WHEN wait_event = 'ClientRead' OR state LIKE 'idle%'
      THEN CASE WHEN xact_start IS NULL THEN 'client' ELSE 'client, in a group' END
      WHEN wait_event IS NULL THEN 'running' ELSE wait_event_type || ':' || wait_event END
      FROM pg_stat_activity WHERE application_name = 'quillon'; SELECT pg_sleep(0.01);"
  done | psql "$PG_UNIX" -X -q -A -t >"$W/.waits" 2>/dev/null &
  sampler=$!
  "$@" </dev/null >/dev/null 2>&1 || rc=1
  kill "$sampler" 2>/dev/null
  wait "$sampler" 2>/dev/null || true
  c1=$(psql "$PG_UNIX" -X -A -t -c "SELECT wal_sync FROM pg_stat_wal")
  [ "$rc" = 0 ] || { echo "waits_line: failed: $*" >&2; return 1; }
  WAIT_LINES+=("$label: $(grep -v '^$' "$W/.waits" | sort | uniq -c | sort -rn |
    awk -v c0="$c0" -v c1="$c1" '{ n[NR] = $1; $1 = ""; s[NR] = substr($0, 2); t += n[NR] }
      END { for (i = 1; i <= NR; i++) printf "%s%.0f%% %s", (i > 1 ? ", " : ""), 100 * n[i] / t, s[i]
            printf "; %d flushes of the server'"'"'s log", c1 - c0 }')")
}
