#!/bin/bash
# Closing the icon during a long run: SIGTERM, SIGINT and SIGHUP each stop
# the billing at a clean point, the launcher ends with 0, the file holds
# complete lines and the dataset records exactly those; the next run bills
# the rest, every record once.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/billing/billing_fixture.bash"
set -m  # background launchers get SIGINT like a foreground one would

new_dataset long <<<"$(profiles 100)"
change "$D" MJONES JSMITH MJONES 1-100
first=0
files=()
for sig in TERM INT HUP; do
  history "$D" "$first" 100000
  first=$((first + 100000))
  f="$T/$sig.csv"
  files+=("$f")
  (cd "$T" && exec "$BILL" "/data=$D" "/o=$f") >"$T/out" 2>"$T/err" &
  pid=$!
  # Lines are on their way: the run is in the middle of its work.
  for i in $(seq 1 1000); do [ -s "$f" ] && break; sleep 0.005; done
  kill -"$sig" "$pid"
  wait "$pid"
  rc=$?
  expect_rc "SIG$sig: exit code" 0
  expect_grep "SIG$sig: stopped before the end" "; billing stopped, the rest is billed next time." "$T/out"
  expect_whole "SIG$sig: complete lines" "$f"
  expect_text "SIG$sig: recorded as done, up to the file's end" "done $(stat -c %s "$f") $f" \
    "$(state "$D" | cut -d' ' -f1,3-)"
  bill "/data=$D" "/o=$f"
  expect_rc "SIG$sig: next run" 0
  expect_file "SIG$sig: next run has nothing to repair" "" "$T/err"
  expect_whole "SIG$sig: complete lines after the next run" "$f"
  expect_once "SIG$sig: every record once" "$D" "${files[@]}"
done

finish
