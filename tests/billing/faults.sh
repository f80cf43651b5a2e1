#!/bin/bash
# Every way a run can fail or be refused, with what it leaves: an engine
# call that fails (QL_FAULT) at each step of a batch, an interrupted batch
# whose file is gone or was written by something else, a file another run
# holds, and bad command lines, datasets and files. Afterwards a run bills
# every record exactly once, or the refusal has billed nothing.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/billing/billing_fixture.bash"

new_dataset faults <<<"$(profiles 100)"
change "$D" MJONES JSMITH MJONES 1-100
history "$D" 0 3000
F="$T/billing.csv"

# The record of the finished batch cannot be stored (as if the run were
# killed between the file's sync and the record): the next run cuts the
# file back and bills those lines again.
QL_FAULT="EngPutProgramState:2:-1:-107" bill "/data=$D"
expect_rc "record of the batch fails: exit code" 7
expect_file "record of the batch fails: message" "ERROR: The dataset could not record what was billed.
  Error: (-1, -107) I/O error
" "$T/err"
expect_text "record of the batch fails: the dataset says a batch was being written" \
  "writing 0 0 67108864 $F" "$(state "$D")"
expect_text "record of the batch fails: the lines are in the file" 3101 "$(wc -l <"$F")"
size=$(stat -c %s "$F")
bill "/data=$D"
expect_rc "after a lost record: exit code" 0
expect_file "after a lost record: the cut is said" \
  "The last billing run was interrupted: the $size bytes it wrote to $F without recording them were removed and are billed again.
" "$T/err"
expect_whole "after a lost record: complete lines" "$F"
expect_once "after a lost record: every record once" "$D" "$F"

# The record that a batch begins cannot be stored: nothing is written.
cp "$F" "$T/before.csv"
history "$D" 3000 100
QL_FAULT="EngPutProgramState:1:-1:-107" bill "/data=$D"
expect_rc "record of a new batch fails: exit code" 7
expect_file "record of a new batch fails: file as it was" "$(cat "$T/before.csv")
" "$F"
# Reading fails half-way (the third chunk of 512 records): what was read is
# billed and recorded, the rest comes next time.
history "$D" 3100 2000
QL_FAULT="EngReadStoredActivity:3:-1:-107" bill "/data=$D"
expect_rc "reading fails half-way: exit code" 9
expect_file "reading fails half-way: message" "ERROR: Can't read the activity records.
  Error: (-1, -107) I/O error
" "$T/err"
expect_text "reading fails half-way: the records read are billed" "$(($(wc -l <"$T/before.csv") + 1024))" \
  "$(wc -l <"$F")"
expect_text "reading fails half-way: recorded as done" "done" "$(state "$D" | cut -d' ' -f1)"
QL_FAULT="EngGetEqual:2:-1:-107" bill "/data=$D"
expect_rc "a profile cannot be read: exit code" 9
expect_grep "a profile cannot be read: message" "ERROR: Can't read the profile of document" "$T/err"
bill "/data=$D"
expect_rc "after the read failures: exit code" 0
expect_whole "after the read failures: complete lines" "$F"
expect_once "after the read failures: every record once" "$D" "$F"

# An interrupted batch's file that is gone: refused (its lines may be
# wherever it went); created empty, those records are billed again.
new_dataset gone <<<"$(profiles 10)"
change "$D" MJONES JSMITH MJONES 1-10
G="$T/gone.csv"
QL_FAULT="EngPutProgramState:2:-1:-107" bill "/data=$D" "/o=$G"
expect_rc "interrupted, then the file goes: first run" 7
mv "$G" "$T/elsewhere.csv"
bill "/data=$D" "/o=$G"
expect_rc "interrupted, file gone: exit code" 10
expect_file "interrupted, file gone: message" \
  "The last billing run was interrupted while it wrote $G, and that file is gone: the lines it holds after byte 0 are not recorded as billed. Put the file back and run again; if it is lost for good, create it empty to bill those records again. Nothing was billed.
" "$T/err"
bill "/data=$D" "/o=$T/other.csv"
expect_rc "interrupted, file gone, another file asked for: refused too" 10
[ ! -e "$T/other.csv" ] && ok "interrupted, file gone: the other file is not made" ||
  fail "interrupted, file gone: the other file is not made" "it was"
: >"$G"
bill "/data=$D" "/o=$G"
expect_rc "interrupted, file created empty: exit code" 0
expect_once "interrupted, file created empty: every record once" "$D" "$G"

# An interrupted batch's file with more after the batch's start than the
# batch could write: refused, the file left alone.
change "$D" JSMITH MJONES JSMITH 1-10
QL_FAULT="EngPutProgramState:2:-1:-107" bill "/data=$D" "/o=$G"
expect_rc "interrupted again: first run" 7
truncate -s +64M "$G"
size=$(stat -c %s "$G")
bill "/data=$D" "/o=$G"
expect_rc "interrupted, file grew beyond the batch: exit code" 10
expect_grep "interrupted, file grew beyond the batch: message" \
  "Something else wrote to the file, so it is not cut back. Nothing was billed." "$T/err"
expect_text "interrupted, file grew beyond the batch: file left alone" "$size" "$(stat -c %s "$G")"

# A file another run holds: refused, nothing billed or recorded.
new_dataset held <<<"$(profiles 10)"
change "$D" MJONES JSMITH MJONES 1-10
H="$T/held.csv"
: >"$H"
(exec 9>>"$H" && flock 9 && exec sleep 30) &
holder=$!
for i in $(seq 1 200); do flock -n "$H" true || break; sleep 0.01; done
bill "/data=$D" "/o=$H"
expect_rc "file held by another run: exit code" 6
expect_file "file held by another run: message" \
  "The billing file $H is being written by another billing run.
" "$T/err"
expect_text "file held by another run: nothing recorded" "" "$(state "$D")"
kill "$holder"
wait "$holder" 2>/dev/null
bill "/data=$D" "/o=$H"
expect_rc "file free again: exit code" 0
expect_once "file free again: every record once" "$D" "$H"

# Bad command lines, datasets and files: nothing billed.
new_dataset cases <<<"$(profiles 10)"
change "$D" MJONES JSMITH MJONES 1-10
mkdir "$T/dir.csv"
while IFS='|' read -r name args code message; do
  eval "bill $args"
  expect_rc "$name: exit code" "$code"
  expect_file "$name: message" "$(eval "echo -e \"$message\"")
" "$T/err"
done <<'CASES'
unknown switch|/data=$D /bogus|1|Unknown switch. (BOGUS)
value with a blank|"/data=$D" "/o=a b.csv"|1|Unexpected argument: b.csv (values cannot hold blanks)
bad field number|/data=$D /client=17|1|/CLIENT takes a custom field number from 1 to 16, not 17.
no dataset there|/data=$T/nothing|8|ERROR: trying to open dataset $T/nothing\n       QL string file was $QL_BIN_DIR/QUILLON.CTX.\n  Error: (-1, -108) File does not exist
unknown user|/data=$D /user=NOBODY|8|ERROR: trying to open dataset $D\n       QL string file was $QL_BIN_DIR/QUILLON.CTX.\n       User name was NOBODY.\n  Error: (-1, -101) Record not found
no strings file|/data=$D /strdir=$T/nowhere|5|ERROR: Couldn't find QL strings file ($T/nowhere/QUILLON.CTX).
file in a missing directory|/data=$D /o=$T/no/such.csv|2|Cannot open the billing file $T/no/such.csv: No such file or directory
file that is a directory|/data=$D /o=$T/dir.csv|2|Cannot open the billing file $T/dir.csv: Is a directory
CASES
expect_text "nothing was recorded as billed" "" "$(state "$D")"

# A record the library did not write: refused.
bill "/data=$D" "/o=$T/cases.csv"
expect_rc "before the foreign record: exit code" 0
sqlite3 "$D/dataset.db" "UPDATE program_state SET value = 'up to 7' WHERE name = 'billing'"
bill "/data=$D" "/o=$T/cases.csv"
expect_rc "foreign record: exit code" 9
expect_file "foreign record: message" "ERROR: The dataset's billing record is not one this library wrote: up to 7
" "$T/err"

finish
