#!/bin/bash
# /dry goes through every line with the same checks (the document file must
# be readable) and writes the logs as the run would, and changes nothing: no
# profile, file, counter or import mark; the run's exit code is the one the
# real run would have.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset dry
cat >"$T/def.txt" <<'DEF'
type,1,Y
creator,"JSMITH"
name,2
path,3
DEF
A=$(source_file a.txt)
cat >"$T/list.txt" <<LIST
MEMO,would be stored,$A
BOGUS,fails its check,$A
MEMO,file missing,$T/src/none.txt
MEMO,without a file,""
LIST
before=$("$ADMIN" dump "$D" profiles; sqlite3 "$D/dataset.db" 'SELECT * FROM counters' 2>&1)
run_import "$T/list.txt" "$T/def.txt" /dry /del /log="$T/ok.log" /err="$T/err.log" /fail="$T/fail.log"
expect_rc "a dry run with failing lines" 20
expect_grep "first line" "Dry run: nothing is changed." "$T/out"
expect_grep "count line" "4 lines: 2 would be imported, 2 failed." "$T/out"
expect_file "success log" "Dry run: nothing is changed.
Profile would be added for file $A.
Profile would be added.
" "$T/ok.log"
expect_file "error log" "Dry run: nothing is changed.
Document Type (BOGUS) is not valid.
Cannot read the document file $T/src/none.txt: No such file or directory
MEMO,file missing,$T/src/none.txt
" "$T/err.log"
expect_file "failure log, as the run would write it" "BOGUS,fails its check,$A
MEMO,file missing,$T/src/none.txt
" "$T/fail.log"
after=$("$ADMIN" dump "$D" profiles; sqlite3 "$D/dataset.db" 'SELECT * FROM counters' 2>&1)
expect_text "the dataset is as it was" "$before" "$after"
expect_text "nothing stored" "" "$(stored "$D")"
expect_text "the original stays under /del" "doc a.txt" "$(cat "$A")"
# No import mark was recorded: a resume starts at line 1.
run_import "$T/list.txt" "$T/def.txt" /dry /resume
expect_screen "no mark" "No earlier import of $T/list.txt is recorded: it is imported from line 1." "$T/out"
finish
