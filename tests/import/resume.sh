#!/bin/bash
# Imports that resume. A run stopped part-way (a commit that fails loses the
# open group and ends the run with exit code 7) is finished by the same
# command with /resume: the lines done are skipped (said on the screen and in
# the success log), the failed ones among them go to the failure log again,
# the next line's document joins the compound of the line before the stop,
# and every line is imported exactly once. /resume on a finished import
# imports nothing; on a file that changed since its import stopped it is
# refused (exit code 17); without an earlier import it starts at line 1.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset resume group_writes=10
cat >"$T/def.txt" <<'DEF'
type,1,Y
creator,"JSMITH"
name,2
path,3
Compound,4
DEF
{
  for i in $(seq 1 30); do
    if [ "$i" = 2 ] || [ "$i" = 25 ]; then t=BOGUS; else t=MEMO; fi
    printf '%s,line %s,%s,ALL\n' "$t" "$i" "$(source_file "$i.txt")"
  done
} >"$T/list.txt"
IMP=(run_import "$T/list.txt" "$T/def.txt" /log="$T/ok.log" /err="$T/err.log" /fail="$T/fail.log")

# The third commit fails (the first is the run's start): the run stops.
QL_FAULT=CommitGroup:3:-1:-107 "${IMP[@]}"
expect_rc "the stopped run" 7
expect_grep "it says why" "Error committing changes to the dataset." "$T/err.log"
done_before=$(grep -c '' "$T/ok.log")
stored_before=$("$ADMIN" dump "$D" profiles | grep -c '^[0-9]')
expect_text "the success log holds what is stored" "$stored_before" "$done_before"
[ "$stored_before" -gt 0 ] && [ "$stored_before" -lt 28 ] && ok "stopped part-way" \
  || fail "stopped part-way" "$stored_before documents stored"

"${IMP[@]}" /resume
expect_rc "the resumed run (line 2 and 25 failed)" 20
line=$(sed -n 's/^Resuming the import of .* at line \([0-9]*\): .*/\1/p' "$T/out")
expect_screen "the screen says where it resumes" \
  "Resuming the import of $T/list.txt at line $line: lines 1 to $((line - 1)) were done by an earlier run (1 of them failed)." "$T/out"
expect_grep "so does the success log" "Resuming the import of $T/list.txt at line $line" "$T/ok.log"
expect_grep "count line" "30 lines: $((30 - line)) imported, $((line - 2)) imported before, 2 failed." "$T/out"
expect_text "every line imported exactly once" "$(seq 1 30 | grep -vx -e 2 -e 25 | sed 's/^/line /')" \
  "$(profiles name | sort -t' ' -k2n)"
expect_text "one compound across the stop" "1" "$(profiles CompoundNumber | sort -u)"
expect_text "the failure log: line 2 from the earlier run, line 25 from this one" \
  "$(sed -n '2p;25p' "$T/list.txt")" "$(cat "$T/fail.log")"
expect_text "the success log: every stored document once" \
  "$(profiles DocNumber | sed 's/^/Profile /; s/$/ added/')" \
  "$(grep '^Profile ' "$T/ok.log" | sed 's/ for file .*//')"
expect_clean "QLAdmin check" "$D"

# Once finished, /resume imports nothing and says so.
"${IMP[@]}" /resume
expect_rc "a finished import resumed: its failed lines are still failed" 20
expect_screen "nothing left" \
  "The import of $T/list.txt was finished by an earlier run: all 30 lines were done (2 of them failed)." "$T/out"
expect_grep "count line of a finished import" "30 lines: 0 imported, 28 imported before, 2 failed." "$T/out"
expect_text "no document twice" "28" "$(profiles DocNumber | grep -c '')"

# A file changed while its import stood part-way cannot be resumed.
new_dataset resume2 group_writes=10
QL_FAULT=CommitGroup:3:-1:-107 "${IMP[@]}"
expect_rc "stopped again" 7
printf 'MEMO,line 31,%s,ALL\n' "$(source_file 31.txt)" >>"$T/list.txt"
"${IMP[@]}" /resume
expect_rc "a changed file is not resumed" 17
expect_grep "why" "$T/list.txt has changed since its import stopped after line" "$T/err.log"
expect_grep "what to do" "Run the import without /resume to import the file from line 1." "$T/err.log"
# Without /resume it is imported from line 1, once the strays of the
# stopped run are cleaned: its lost group's copies stand where the next
# documents go, and a copy never replaces a file.
stored=$(profiles DocNumber | grep -c '')
admin clean "$D" --min-age 0
"${IMP[@]}"
expect_rc "imported from line 1" 20
expect_text "all lines again" "$((stored + 29))" "$(profiles DocNumber | grep -c '')"

# No earlier import: /resume starts at line 1.
new_dataset resume3
printf 'MEMO,alone,"",""\n' >"$T/one.txt"
run_import "$T/one.txt" "$T/def.txt" /resume
expect_rc "first run with /resume" 0
expect_screen "it says so" "No earlier import of $T/one.txt is recorded: it is imported from line 1." "$T/out"
finish
