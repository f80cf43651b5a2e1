#!/bin/bash
# The launcher and its library: BillStart gets the arguments joined by
# single blanks; closing the icon (SIGTERM, SIGINT, SIGHUP) or the library's
# own end calls BillEnd exactly once and ends the launcher with the
# library's result, and a second closing signal ends it at once; a library
# or call that cannot be loaded is named on standard error with exit code
# 1. The launcher prints nothing of its own.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/billing/billing_fixture.bash"
set -m  # background launchers get SIGINT like a foreground one would

export RECORDER_LOG="$T/calls"
RECORDER="$QL_BIN_DIR/../tests/libql-test-billrecorder.so"

# started: wait until the library was started.
started() {
  local i
  for i in $(seq 1 500); do
    grep -q '^start' "$RECORDER_LOG" 2>/dev/null && return 0
    sleep 0.01
  done
  return 1
}

# The library ends its work on its own, with its result.
for status in 0 10; do
  rm -f "$RECORDER_LOG"
  RECORDER_END=20 RECORDER_STATUS=$status QIBILL_LIBRARY="$RECORDER" bill /data=x "/o=a  b" ""
  expect_rc "library ends with $status: exit code" "$status"
  expect_file "library ends with $status: calls" "start /data=x /o=a  b 
end
" "$RECORDER_LOG"
  expect_file "library ends with $status: nothing printed" "" "$T/out"
  expect_file "library ends with $status: no errors" "" "$T/err"
done

# Closing the icon, by each of the three signals.
for sig in TERM INT HUP; do
  rm -f "$RECORDER_LOG"
  QIBILL_LIBRARY="$RECORDER" "$BILL" /x >"$T/out" 2>"$T/err" &
  pid=$!
  started || fail "SIG$sig: start" "the library was not started"
  kill -"$sig" "$pid"
  wait "$pid"
  rc=$?
  expect_rc "SIG$sig: exit code" 0
  expect_file "SIG$sig: BillEnd once" "start /x
end
" "$RECORDER_LOG"
done

# A second closing signal while BillEnd waits ends the launcher at once.
rm -f "$RECORDER_LOG"
RECORDER_SLOW_END=60000 QIBILL_LIBRARY="$RECORDER" "$BILL" >"$T/out" 2>"$T/err" &
pid=$!
started || fail "second signal: start" "the library was not started"
kill -TERM "$pid"
for i in $(seq 1 500); do grep -q '^end' "$RECORDER_LOG" && break; sleep 0.01; done
kill -INT "$pid"
wait "$pid"
rc=$?
expect_rc "second signal: exit code" 3
expect_file "second signal: BillEnd was called once" "start 
end
" "$RECORDER_LOG"

# A SIGUSR1 from another process is not the library's end.
rm -f "$RECORDER_LOG"
QIBILL_LIBRARY="$RECORDER" "$BILL" >"$T/out" 2>"$T/err" &
pid=$!
started || fail "SIGUSR1: start" "the library was not started"
kill -USR1 "$pid"
sleep 0.2
expect_file "foreign SIGUSR1: still running" "start 
" "$RECORDER_LOG"
kill -TERM "$pid"
wait "$pid"
rc=$?
expect_rc "foreign SIGUSR1: exit code after SIGTERM" 0
expect_file "foreign SIGUSR1: BillEnd once" "start 
end
" "$RECORDER_LOG"

# Libraries that cannot be loaded.
QIBILL_LIBRARY="$T/none.so" bill /data=x
expect_rc "missing library: exit code" 1
expect_file "missing library: message" \
  "QIWINBILL: Cannot load the billing library $T/none.so: $T/none.so: cannot open shared object file: No such file or directory
" "$T/err"
expect_file "missing library: nothing on standard output" "" "$T/out"
QIBILL_LIBRARY=libsqlite3.so.0 bill
expect_rc "library without the calls: exit code" 1
expect_file "library without the calls: message" \
  "QIWINBILL: The billing library libsqlite3.so.0 has no BillStart call.
" "$T/err"

# The launcher alone: no library beside it, none on the library path.
mkdir -p "$T/alone"
cp "$BILL" "$T/alone/QIWINBILL"
(cd "$T" && env -u LD_LIBRARY_PATH "$T/alone/QIWINBILL" /data=x) >"$T/out" 2>"$T/err"
rc=$?
expect_rc "no library anywhere: exit code" 1
expect_file "no library anywhere: message" \
  "QIWINBILL: Cannot load the billing library libqibill.so: libqibill.so: cannot open shared object file: No such file or directory
" "$T/err"

# Found on the library path, and beside the program (with the datapath file
# and the strings file there too, as the suite's programs find them).
new_dataset found <<<"$(profiles 3)"
change "$D" MJONES JSMITH MJONES 1-3
(cd "$T" && LD_LIBRARY_PATH="$QL_BIN_DIR" "$T/alone/QIWINBILL" "/data=$D" "/strdir=$QL_BIN_DIR" /o=path.csv) >"$T/out" 2>"$T/err"
rc=$?
expect_rc "library from the library path: exit code" 0
expect_out "library from the library path: billed" "3 activity records billed to $T/path.csv.
"
mkdir -p "$T/bin" "$T/work"
cp "$BILL" "$QL_BIN_DIR/libqibill.so" "$QL_BIN_DIR/QUILLON.CTX" "$T/bin/"
printf '%s\n' "$D" >"$T/bin/datapath"
change "$D" JSMITH MJONES JSMITH 1-3
(cd "$T/work" && env -u QIBILL_LIBRARY PATH=/usr/bin:/bin "$T/bin/QIWINBILL") >"$T/out" 2>"$T/err"
rc=$?
expect_rc "library, datapath and strings beside the program: exit code" 0
expect_out "library, datapath and strings beside the program: billed" \
  "3 activity records billed to $T/work/billing.csv.
"
expect_once "each record once" "$D" "$T/path.csv" "$T/work/billing.csv"
rm "$T/bin/datapath"
(cd "$T/work" && "$T/bin/QIWINBILL") >"$T/out" 2>"$T/err"
rc=$?
expect_rc "no datapath: exit code" 8
expect_file "no datapath: message" "/data switch was not specified and could not find the file 'datapath'
 in the directory $T/bin/
" "$T/err"

finish
