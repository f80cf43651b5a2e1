#!/bin/bash
# Kills at random moments during an import under /del, each run again with
# /resume (the short run of tests/import/kill_harness.bash; the long one is
# bench/import_kill.sh): after every kill the dataset checks clean, no line
# is imported twice and no original is gone without its document; at the end
# every line is imported exactly once.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"
. "$QL_SOURCE_DIR/tests/import/kill_harness.bash"

import_kill_rounds "${QL_KILLS:-6}" "${QL_KILL_LINES:-600}"
echo "kills: $IK_KILLS of $IK_ROUNDS rounds ($IK_ENDED ended on their own, $IK_PARTWAY part-way); strays noted: $IK_STRAYS;" \
  "lines twice: $IK_TWICE; originals gone without their document: $IK_LOST"
finish
