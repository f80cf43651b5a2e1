#!/bin/bash
# What a script sees of QLChgPro: 0 when everything asked was done (passed
# over by rule is no failure), 20 when a document or a list item failed, 6
# when another copy runs (nothing done; the refusal in the transcript and on
# standard error); the count line at the end of the transcript; a malformed
# QuickSeek string reported with the engine's reason.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

new_dataset script <<CSV
DocNumber,name,type,application,author,InUse,source
1,Old one,MEMO,WORD,JSMITH,N,$(source_file 1)
2,Old two,MEMO,WORD,JSMITH,Y,$(source_file 2)
3,Other,LETTER,WORD,JSMITH,N,$(source_file 3)
CSV

# Document 2 is In Use: passed over by rule, so the run still did all it was asked.
run QLChgPro /data="$D" /nc /chg=name,Old,New 1-3
expect_rc "passed over is no failure: exit code" 0
expect_text "passed over is no failure: count line" \
  "3 documents: 1 changed, 1 unchanged, 1 passed over, 0 failed." "$(tail -n 1 "$T/out")"

# A number that names no document, a bad range and a malformed search: each
# is reported, the rest is done, and the run ends with 20.
run QLChgPro /data="$D" /nc /chg=name,New,Newer 1 9 3-2 "(old and)"
expect_rc "failures: exit code" 20
expect_grep "failures: the missing document" "Error reading profile for document 9." "$T/out"
expect_grep "failures: the bad range" "Invalid Range. 3-2" "$T/out"
expect_grep "failures: the search" "Error searching for (old and)" "$T/out"
expect_grep "failures: the engine's reason" \
  "  Error: (-3, -22) Invalid parameter - QuickSeek: \")\" where a word was expected" "$T/out"
expect_text "failures: count line" \
  "2 documents: 1 changed, 1 failed. 2 list items refused." \
  "$(tail -n 1 "$T/out")"

# Another copy running for this user: refused with 6, nothing done. The
# first copy waits at its first question.
hold_running QLChgPro /data="$D" 1-3
"$ADMIN" dump "$D" profiles >"$T/before.csv"
expect_second_copy "second copy" QLChgPro /data="$D" /nc /chg=name,Newer,Newest 1-3
"$ADMIN" dump "$D" profiles >"$T/after.csv"
if cmp -s "$T/before.csv" "$T/after.csv"; then ok "second copy: nothing done"; else fail "second copy: nothing done" "$(diff "$T/before.csv" "$T/after.csv")"; fi
release_running
expect_text "first copy: ended at the end of its input" 3 "$held_rc"

finish
