#!/bin/bash
# The long run of the import's kill harness (tests/import/kill_harness.bash):
# KILLS SIGKILLs (default 60) that find it running, at random moments
# during an import of LINES lines with document files under /del (default
# 3000), each followed by QLAdmin check, the checks that no line is
# imported twice and that every original that is gone has its document, and
# a run with /resume; at the end every line is imported exactly once and
# every original is gone. Prints the counts; exit code 0 only when every
# check held.
#   bash bench/import_kill.sh [BUILD_DIR] [KILLS] [LINES] [SEED]
set -u
BUILD=${1:-build}
export QL_BIN_DIR QL_SOURCE_DIR
QL_BIN_DIR=$(cd "$BUILD/bin" && pwd)
QL_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"
. "$QL_SOURCE_DIR/tests/import/kill_harness.bash"

import_kill_rounds "${2:-60}" "${3:-3000}" "${4:-$$}"
echo "lines:                     $IK_LINES (a document file each, /del, compounds of three)"
echo "rounds:                    $IK_ROUNDS (each killed run is run again with /resume)"
echo "kills:                     $IK_KILLS (runs that ended before the kill: $IK_ENDED)"
echo "kills part-way:            $IK_PARTWAY (some lines stored, some not)"
echo "kill window:               ${IK_WINDOW} s"
echo "lines imported twice:      $IK_TWICE rounds"
echo "originals gone unstored:   $IK_LOST rounds"
echo "stray-file notes:          $IK_STRAYS"
echo "checks:                    $cases, failed: $failures"
finish
