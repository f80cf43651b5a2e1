#!/bin/bash
# Kills at random moments during file-moving QLChgPro and QLFixLF runs (the
# short run of tests/crash/kill_harness.bash; bench/crash_kill.sh is the long
# one): after each kill no profile names a missing file, every success-log
# line is in the dataset, and a rerun finishes the job.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
. "$QL_SOURCE_DIR/tests/crash/kill_harness.bash"

kill_rounds "${QL_KILLS:-8}" "${QL_KILL_DOCS:-1000}"
echo "kills: $KH_KILLS of $((KH_CHG + KH_FIX)) rounds ($KH_MISSED ended before the kill);" \
  "missing files: $KH_MISSING; success-log lines: $KH_LINES, not in the dataset: $KH_BAD_LINES;" \
  "reruns finished: $KH_RERUNS; strays noted: $KH_STRAYS, cleaned: $KH_CLEANED"
finish
