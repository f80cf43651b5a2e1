#!/bin/bash
# QLAdmin create --postgresql on the tests' private server: a connection
# string that holds a password, or is not one, is refused and nothing is
# made; a server that cannot be reached leaves no dataset behind; a TCP
# login takes its password from the password file (PGPASSFILE) alone; the
# dataset made names its server and schema in dataset.pg, checks clean and
# works with every command; another dataset on the same server has a schema
# of its own.
. "$QL_SOURCE_DIR/tests/lib.sh"
if [ -z "$TEST_SERVER" ]; then
  echo "skipped: needs the private PostgreSQL server (the pg.e2e pass)"
  rm -rf "$T"
  exit 77
fi
STATE=$(dirname "${QL_TEST_POSTGRESQL#@}")
REAL=$REAL_BIN_DIR/QLAdmin
schemas() { psql "$TEST_SERVER" -X -qAt -c "SELECT nspname FROM pg_namespace WHERE nspname LIKE 'quillon\_%' ORDER BY 1"; }

# refused NAME CONNINFO MESSAGE: create is refused with MESSAGE and makes nothing.
refused() {
  run_real create "$T/$1" --postgresql "$2"
  expect_rc "$1: exit code" 1
  expect_grep "$1: message" "$3" "$T/err"
  [ ! -e "$T/$1" ] && ok "$1: no directory" || fail "$1: no directory" "$(ls -la "$T/$1")"
}
run_real() { "$REAL" "$@" </dev/null >"$T/out" 2>"$T/err"; rc=$?; }

refused password "$TEST_SERVER password=secret" "holds a password, which would be stored in the clear"
refused uri_password "postgresql://postgres:secret@localhost/postgres" "holds a password"
refused not_valid "host=x port" "The connection string is not valid"
refused two_lines "host=/tmp
dbname=x" "The connection string must be one line; nothing changed"
# (Other tests make datasets on the same server meanwhile: only schemas
# named for the refused directories count.)
made=$(schemas | grep -E '^quillon_(password|uri_password|not_valid|two_lines)_')
[ -z "$made" ] && ok "refusals make no schema" || fail "refusals make no schema" "$made"

# No server listens on port 1: the create fails as such, and no dataset is
# left in the directory (a later create there is not refused).
run_real create "$T/unreachable" --postgresql "host=127.0.0.1 port=1 dbname=postgres connect_timeout=5"
expect_rc "unreachable: exit code" 2
expect_grep "unreachable: message" "Cannot create the dataset on the server (connecting)" "$T/err"
[ ! -e "$T/unreachable/dataset.pg" ] && ok "unreachable: no dataset.pg" || fail "unreachable: no dataset.pg" "it exists"
run_real create "$T/unreachable" --postgresql "$TEST_SERVER"
expect_rc "unreachable: a create there afterwards" 0

# TCP: the server asks for the password; it comes from PGPASSFILE only.
read -r host port <"$STATE/tcp"
TCP="host=$host port=$port user=postgres dbname=postgres"
(unset PGPASSFILE; HOME=$T PGPASSFILE=$T/none "$REAL" create "$T/nopass" --postgresql "$TCP" \
  </dev/null >"$T/out" 2>"$T/err"); rc=$?
expect_rc "tcp without a password file" 2
expect_grep "tcp without a password file: message" "password" "$T/err"
PGPASSFILE=$STATE/pgpass "$REAL" create "$T/tcp" --postgresql "$TCP" --code TCP </dev/null >"$T/out" 2>"$T/err"
rc=$?
expect_rc "tcp with the password file" 0
expect_file "dataset.pg holds no password" "" <(grep -i "password\|$(cut -d: -f5 "$STATE/pgpass")" "$T/tcp/dataset.pg")
expect_grep "dataset.pg names the server" "server=$TCP" "$T/tcp/dataset.pg"
PGPASSFILE=$STATE/pgpass "$REAL" check "$T/tcp" >"$T/out" 2>&1
rc=$?
expect_rc "tcp dataset checks clean" 0
PGPASSFILE=$STATE/pgpass "$REAL" show "$T/tcp" >"$T/out" 2>&1
expect_grep "tcp dataset shows its code" "TCP" "$T/out"

# The dataset over the socket: its own schema, every table there, and the
# commands at work on it.
run_real create "$T/Legal-94" --postgresql "$TEST_SERVER"
expect_rc "create" 0
schema=$(sed -n 's/^schema=//p' "$T/Legal-94/dataset.pg")
case $schema in quillon_legal_94_????????) ok "schema named after the directory" ;;
  *) fail "schema named after the directory" "$schema" ;; esac
[ ! -e "$T/Legal-94/dataset.db" ] && ok "no dataset.db" || fail "no dataset.db" "it exists"
[ -d "$T/Legal-94/storage" ] && ok "storage root made" || fail "storage root made" "missing"
tables=$(dataset_sql "$T/Legal-94" "" "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()")
[ "$tables" -ge 15 ] && ok "tables made ($tables)" || fail "tables made" "$tables"
run_real create "$T/Legal-94" --postgresql "$TEST_SERVER"
expect_rc "create over it" 1
expect_grep "create over it: message" "holds a dataset already" "$T/err"
run_real create "$T/Legal-94"
expect_rc "create over it without --postgresql" 1
printf 'code,description,retention_days\nMEMO,Memo,0\n' >"$T/types.csv"
run_real load "$T/Legal-94" doctypes "$T/types.csv"
expect_rc "load" 0
run_real dump "$T/Legal-94" doctypes
expect_grep "dump" "MEMO,Memo" "$T/out"
run_real check "$T/Legal-94"
expect_rc "check" 0
# Two datasets never share tables.
run_real create "$T/other" --postgresql "$TEST_SERVER"
run_real dump "$T/other" doctypes
[ "$(grep -c MEMO "$T/out")" = 0 ] && ok "another dataset's own tables" || fail "another dataset's own tables" "$(cat "$T/out")"
[ "$(sed -n 's/^schema=//p' "$T/other/dataset.pg")" != "$schema" ] && ok "another schema" || fail "another schema" "same"

for d in "$T"/*/; do [ -e "$d/dataset.pg" ] && dataset_remove "$d"; done
finish
