#!/bin/bash
# A private PostgreSQL server for the tests and benchmarks, in a scratch
# directory of its own: initdb there (as the unprivileged user postgres
# when run as root), listening on a Unix socket in that directory and on a
# loopback port (plus any further addresses given, for tests with network
# namespaces), stopped and removed again at the end.
#
#   server.bash start STATE [ADDRESS...]   start; STATE receives:
#       conninfo  the connection string over the Unix socket (trust)
#       tcp       host and port for TCP logins (user postgres, password)
#       pgpass    a password file for those logins (PGPASSFILE)
#       dir       the server's directory
#   server.bash stop STATE                 stop and remove it
#
# The tests' server writes without fsync; QL_PG_DURABLE=1 (the benchmarks)
# keeps the server's durable defaults.
#
# A server that cannot start says why on standard error and exits 1.
set -u
cmd=${1:?usage: server.bash start|stop STATE [ADDRESS...]}
state=${2:?usage: server.bash start|stop STATE [ADDRESS...]}
shift 2

fail() { echo "The private PostgreSQL server cannot start: $*" >&2; exit 1; }

bindir() {
  local d
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$d/initdb" ] && { echo "$d"; return; }
  done
  command -v pg_config >/dev/null 2>&1 && pg_config --bindir
}

# as CMD...: runs CMD as the server's owner.
if [ "$(id -u)" = 0 ]; then
  id postgres >/dev/null 2>&1 || fail "running as root, but there is no user postgres to run it"
  as() { runuser -u postgres -- "$@"; }
else
  as() { "$@"; }
fi

stop_server() {
  [ -f "$state/dir" ] || return 0
  local dir
  dir=$(cat "$state/dir")
  if [ -d "$dir/data" ]; then
    as "$(cat "$state/bindir")/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
      as "$(cat "$state/bindir")/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
  fi
  case "$dir" in /tmp/qlpg.*) rm -rf "$dir" ;; esac
  rm -f "$state/dir" "$state/conninfo" "$state/tcp" "$state/pgpass" "$state/bindir"
}

case "$cmd" in
stop)
  stop_server
  exit 0
  ;;
start) ;;
*) echo "usage: server.bash start|stop STATE [ADDRESS...]" >&2; exit 2 ;;
esac

mkdir -p "$state" || fail "cannot make $state"
stop_server  # a server left by an interrupted run
B=$(bindir)
[ -n "$B" ] && [ -x "$B/initdb" ] || fail "initdb is missing (the Debian package postgresql provides it)"
dir=$(mktemp -d /tmp/qlpg.XXXXXX) || fail "no scratch directory"
echo "$dir" >"$state/dir"
echo "$B" >"$state/bindir"
[ "$(id -u)" = 0 ] && chown postgres "$dir"
as "$B/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 --no-sync \
  >"$dir/initdb.log" 2>&1 || fail "initdb failed: $(tail -3 "$dir/initdb.log")"
# The socket in its private directory: only its owner (and root) reach it.
# TCP logins need the password.
{
  echo "local all all trust"
  echo "host all all 127.0.0.1/32 scram-sha-256"
  for a in "$@"; do echo "host all all ${a%/*}/${a#*/} scram-sha-256"; done
} | as tee "$dir/data/pg_hba.conf" >/dev/null
listen=127.0.0.1
for a in "$@"; do listen="$listen,${a%/*}"; done
durability="-c fsync=off -c full_page_writes=off"
[ "${QL_PG_DURABLE:-0}" = 1 ] && durability=""
started=0
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 40000))
  if as "$B/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
       -o "-k $dir -p $port -c listen_addresses='$listen' -c max_connections=300 \
           -c shared_buffers=128MB $durability \
           -c password_encryption=scram-sha-256" start >/dev/null 2>&1; then
    started=1
    break
  fi
  grep -q "Address already in use\|could not bind" "$dir/server.log" 2>/dev/null || break
  : >"$dir/server.log"
done
[ "$started" = 1 ] || fail "the server did not start: $(tail -5 "$dir/server.log" 2>/dev/null)"
password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
as "$B/psql" -h "$dir" -p "$port" -U postgres -d postgres -qAt \
  -c "ALTER ROLE postgres PASSWORD '$password'" >/dev/null || fail "cannot set the password"
echo "host=$dir port=$port user=postgres dbname=postgres" >"$state/conninfo"
echo "127.0.0.1 $port" >"$state/tcp"
(umask 077; echo "*:$port:*:postgres:$password" >"$state/pgpass")
echo "PostgreSQL $("$B/postgres" -V | awk '{print $3}') on $dir, port $port"
