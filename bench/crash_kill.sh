#!/bin/bash
# The long run of the kill harness (tests/crash/kill_harness.bash): KILLS
# SIGKILLs (default 500) at random moments during file-moving QLChgPro and
# QLFixLF runs over DOCS documents with two versions each (default 3000),
# each followed by QLAdmin check, the success-log check, a rerun that must
# finish the job and QLAdmin clean. Prints the counts; exit code 0 only when
# every check held.
#   bash bench/crash_kill.sh [BUILD_DIR] [KILLS] [DOCS] [SEED]
set -u
BUILD=${1:-build}
export QL_BIN_DIR QL_SOURCE_DIR
QL_BIN_DIR=$(cd "$BUILD/bin" && pwd)
QL_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
. "$QL_SOURCE_DIR/tests/crash/kill_harness.bash"

kill_rounds "${2:-500}" "${3:-3000}" "${4:-$$}"
echo "documents:                 ${3:-3000} (two stored versions each)"
echo "rounds:                    $((KH_CHG + KH_FIX)) ($KH_CHG QLChgPro type changes, $KH_FIX QLFixLF rebuilds)"
echo "kills:                     $KH_KILLS (runs that ended before the kill: $KH_MISSED)"
echo "kill window:               ${KH_WINDOW} s"
echo "missing files found:       $KH_MISSING"
echo "success-log lines checked: $KH_LINES, not in the dataset: $KH_BAD_LINES"
echo "reruns that finished:      $KH_RERUNS"
echo "stray-file notes:          $KH_STRAYS, files cleaned: $KH_CLEANED"
echo "checks:                    $cases, failed: $failures"
finish
