#!/bin/bash
# Launchers side by side: two on two datasets at once each bill their own
# dataset exactly once; two on one dataset (into two files) never bill a
# record twice between them; a run while QLChgPro writes the dataset misses
# nothing that the next run would not bill.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/billing/billing_fixture.bash"

new_dataset one <<<"$(profiles 100)"
A=$D
new_dataset two <<<"$(profiles 100)"
B=$D
for d in "$A" "$B"; do
  change "$d" MJONES JSMITH MJONES 1-100
  history "$d" 0 100000
done

# at_once DATASET1 NAME1 DATASET2 NAME2: two launchers started together, the
# first billing DATASET1 into NAME1.csv (its output in NAME1.out and
# NAME1.err), the second likewise; their exit codes in r1 and r2.
at_once() {
  (cd "$T" && exec "$BILL" "/data=$1" "/o=$2.csv") >"$T/$2.out" 2>"$T/$2.err" &
  local p1=$!
  (cd "$T" && exec "$BILL" "/data=$3" "/o=$4.csv") >"$T/$4.out" 2>"$T/$4.err" &
  local p2=$!
  wait "$p1"; r1=$?
  wait "$p2"; r2=$?
}

# Two datasets, each into the file of its own, at once.
at_once "$A" a "$B" b
rc=$r1; expect_rc "dataset one: exit code" 0
rc=$r2; expect_rc "dataset two: exit code" 0
expect_file "dataset one: billed" "100100 activity records billed to $T/a.csv.
" "$T/a.out"
expect_file "dataset two: billed" "100100 activity records billed to $T/b.csv.
" "$T/b.out"
expect_once "dataset one: every record once" "$A" "$T/a.csv"
expect_once "dataset two: every record once" "$B" "$T/b.csv"

# One dataset, two launchers into two files at once: whichever records the
# billing first bills a batch; the other stops (6) or bills after it.
history "$A" 100000 100000
export QIBILL_BATCH_RECORDS=5000
at_once "$A" a1 "$A" a2
for r in "$r1" "$r2"; do
  case "$r" in 0|6) ok "one dataset, two launchers: exit code" ;;
    *) fail "one dataset, two launchers: exit code" "$r: $(cat "$T/a1.err" "$T/a2.err")" ;; esac
done
bill "/data=$A" /o=a3.csv
expect_rc "one dataset, after both: exit code" 0
expect_once "one dataset, two launchers: every record once" "$A" "$T/a.csv" "$T/a1.csv" "$T/a2.csv" \
  "$T/a3.csv"
unset QIBILL_BATCH_RECORDS

# Billing while QLChgPro changes documents of the same dataset.
history "$B" 100000 200000
(cd "$T" && exec "$BILL" "/data=$B" /o=b.csv) >"$T/b.out" 2>"$T/b.err" &
pb=$!
change "$B" MJONES JSMITH MJONES 1-100
change "$B" JSMITH MJONES JSMITH 1-100
wait "$pb"; rc=$?
expect_rc "billing beside QLChgPro: exit code" 0
bill "/data=$B" /o=b.csv
expect_rc "billing beside QLChgPro, the next run: exit code" 0
expect_whole "billing beside QLChgPro: complete lines" "$T/b.csv"
expect_once "billing beside QLChgPro: every record once" "$B" "$T/b.csv"

finish
