#!/bin/bash
# QLAdmin --help, help [COMMAND] and COMMAND --help: the command list on
# standard output with exit code 0, each command's usage and description,
# refusals with exit code 1 on standard error.
. "$QL_SOURCE_DIR/tests/lib.sh"

run QLAdmin --help
expect_rc "--help" 0
expect_grep "--help usage line" "usage: QLAdmin [--strings FILE] COMMAND ARGS..." "$T/out"
expect_grep "--help lists create" "  QLAdmin create DIR [--code CODE] [--postgresql CONNINFO]  " "$T/out"
expect_grep "--help lists help" "  QLAdmin help [COMMAND]  " "$T/out"
cp "$T/out" "$T/help"
run QLAdmin help
expect_rc "help" 0
cmp -s "$T/out" "$T/help" && ok "help is --help" || fail "help is --help" "$(diff "$T/help" "$T/out")"

# Every command of the list has its usage line and a description.
commands=$(sed -n 's/^  QLAdmin \([a-z]*\).*/\1/p' "$T/help")
[ "$(wc -w <<<"$commands")" -ge 9 ] && ok "command list" || fail "command list" "$commands"
for c in $commands; do
  run QLAdmin help "$c"
  expect_rc "help $c" 0
  line=$(grep "^  QLAdmin $c[ ]" "$T/help" | sed 's/^  QLAdmin \(.*[^ ]\)  .*/\1/; s/^  QLAdmin \([^ ]*\)$/\1/')
  expect_grep "help $c usage" "usage: QLAdmin $line" "$T/out"
  [ "$(wc -l <"$T/out")" -ge 3 ] && ok "help $c describes it" || fail "help $c describes it" "$(cat "$T/out")"
  cp "$T/out" "$T/one"
  run QLAdmin "$c" --help
  expect_rc "$c --help" 0
  cmp -s "$T/out" "$T/one" && ok "$c --help is help $c" || fail "$c --help is help $c" "$(cat "$T/out")"
done

run QLAdmin help create
expect_out "help create" "usage: QLAdmin create DIR [--code CODE] [--postgresql CONNINFO]

Creates the directory DIR (with its parents) and a new dataset in it: the control
record (dataset code CODE, by default the letters and digits of the directory's
name), the default path rules, the screen definition DEFAULT and the security
group PUBLIC. A directory that holds a dataset already is refused.
With --postgresql the tables live on a PostgreSQL server, in a schema of their
own: CONNINFO is a libpq connection string (host=... dbname=... user=...) without
a password (the password file PGPASSFILE or ~/.pgpass and the server's own
authentication apply). DIR keeps the file dataset.pg, which names the server and
the schema, and the storage root; on many machines DIR is a directory they all
mount.
"

# Refusals: on standard error, exit code 1, nothing on standard output.
for args in "help nosuch" "help create load" "nosuch" "" "--nosuch"; do
  run QLAdmin $args
  expect_rc "QLAdmin $args" 1
  [ ! -s "$T/out" ] && ok "QLAdmin $args: nothing on standard output" \
    || fail "QLAdmin $args: nothing on standard output" "$(cat "$T/out")"
  expect_grep "QLAdmin $args: the list on standard error" "usage: QLAdmin [--strings FILE] COMMAND ARGS..." "$T/err"
done
run QLAdmin help nosuch
expect_grep "unknown command named" "QLAdmin: unknown command nosuch" "$T/err"
finish
