#!/bin/bash
# SIGKILL at random moments, 60 times, each followed by a run to the end:
# every activity record is billed exactly once and every line is complete
# (counted after every rerun, compared record by record after every tenth),
# whenever the kill came (before, inside or between batches, between the
# file's sync and the dataset's record). New activity comes before each
# kill, from QLChgPro and as loaded history; batches are kept small so that
# a run has many of them.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/billing/billing_fixture.bash"

export QIBILL_BATCH_RECORDS=400
KILLS=60
BLOCK=4000
new_dataset kill <<<"$(profiles 500)"
F="$T/billing.csv"

ms() { echo $(($(date +%s%N) / 1000000)); }
# How long a run of one block takes here: the kills fall within that.
history "$D" 0 "$BLOCK"
first=$BLOCK
start=$(ms)
bill "/data=$D" "/o=$F"
span=$(( ($(ms) - start) * 13 / 10 + 1 ))
expect_rc "calibrating run" 0

interrupted=0
from=JSMITH to=MJONES
for k in $(seq 1 "$KILLS"); do
  change "$D" "$to" "$from" "$to" 1-500
  t=$from from=$to to=$t
  history "$D" "$first" "$BLOCK"
  first=$((first + BLOCK))
  "$BILL" "/data=$D" "/o=$F" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v ms=$((RANDOM % span)) 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  case "$(state "$D")" in writing*) interrupted=$((interrupted + 1)) ;; esac
  bill "/data=$D" "/o=$F"
  [ "$rc" = 0 ] || fail "kill $k: rerun" "exit code $rc: $(cat "$T/err")"
  expect_count "kill $k: as many lines as records" "$D" "$F"
  if [ $((k % 10)) = 0 ]; then
    expect_whole "kill $k: complete lines" "$F"
    expect_once "kill $k: every record once" "$D" "$F"
  fi
done
echo "$KILLS kills, $interrupted of them inside a batch"
[ "$interrupted" -gt 0 ] && ok "some kills fell inside a batch" ||
  fail "some kills fell inside a batch" "none did: the kills missed the runs"
expect_clean "the dataset is sound" "$D"

finish
