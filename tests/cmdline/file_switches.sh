#!/usr/bin/env bash
# A file-name switch (/log, /err, /o, /data, /strdir) whose value does not
# fit its buffer is refused with the usage text and exit code 1, in every
# program: a cut name would put the log into another file.
. "$QL_SOURCE_DIR/tests/lib.sh"

cd "$T" || exit 1
name=$(printf 'l%.0s' $(seq 150))
long="$T/$name.log"  # cut to 139 bytes it would name another file in $T

refused() {  # refused CASE SWITCH PROGRAM ARGS...
  local what=$1 switch=$2; shift 2
  run "$@"
  expect_rc "$what: rc" 1
  tr -d '\n' <"$T/out" >"$T/joined"
  expect_grep "$what: message" "The value of the /$switch switch is too long (at most 139 characters)." "$T/joined"
  if [ -z "$(find "$T" -mindepth 1 -maxdepth 1 ! -name out ! -name err ! -name joined ! -name 'quillon-*.lock' -print -quit)" ]; then
    ok "$what: no file made"
  else
    fail "$what: no file made" "$(ls "$T")"
  fi
}

refused "QLChgPro /log" LOG QLChgPro "/log=$long" /nc /chg=type,A,B 1
refused "QLChgPro /err" ERR QLChgPro "/err=$long" /nc /chg=type,A,B 1
refused "QLFixLF /log" LOG QLFixLF "/log=$long" 1
refused "QLFixLF /data" DATA QLFixLF "/data=$long" 1
refused "QLPrnPro /o" O QLPrnPro "/o=$long" /user=ADMIN 1
refused "QLPrnPro /err" ERR QLPrnPro "/err=$long" /user=ADMIN 1
expect_grep "QLPrnPro: the usage text follows" "/o=" "$T/joined"

# The same value in a response file is refused whole (exit code 2), not cut
# to 139 characters first.
printf '/log=%s\n' "$long" >"$T/args.rsp"
run QLChgPro "^$T/args.rsp" /nc /chg=type,A,B 1
expect_rc "response file: rc" 2
expect_grep "response file: message" 'ERROR: Command line too complex!  A response file word is over 139 characters.' "$T/out"
rm -f "$T/args.rsp"

finish
