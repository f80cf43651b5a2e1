#!/bin/bash
# /del removes each original once its document is committed: the originals
# of stored documents go, those of failed lines, of a line without a path
# and of an External document (not copied: the file is the document) stay.
# When the commit fails, the group's documents are lost and their originals
# stay too (exit code 7).
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset del
cat >"$T/def.txt" <<'DEF'
type,1,Y
creator,"JSMITH"
name,2
status,3
path,4
DEF
A=$(source_file a.txt) B=$(source_file b.txt) C=$(source_file c.txt) E=$(source_file e.txt)
cat >"$T/list.txt" <<LIST
MEMO,stored,I,$A
BOGUS,fails,I,$B
MEMO,external,E,$E
MEMO,no path,I,""
LETTER,stored too,I,$C
LIST
run_import "$T/list.txt" "$T/def.txt" /del /log="$T/ok.log" /fail="$T/fail.log"
expect_rc "exit code" 20
expect_text "the originals of stored copies are gone" "b.txt
e.txt" "$(ls "$T/src")"
expect_text "their copies are in storage" "LETTER/0/00000004.001: doc c.txt
MEMO/0/00000001.001: doc a.txt" "$(stored "$D")"
expect_clean "QLAdmin check" "$D"

# A commit that fails takes the group's documents with it; their originals
# stay, for a rerun.
new_dataset del2
A=$(source_file a.txt) C=$(source_file c.txt)
printf 'MEMO,one,I,%s\nLETTER,two,I,%s\n' "$A" "$C" >"$T/list2.txt"
QL_FAULT=CommitGroup:2:-1:-107 run_import "$T/list2.txt" "$T/def.txt" /del /log="$T/ok.log"
expect_rc "the commit failed" 7
expect_text "nothing stored" "" "$(profiles DocNumber)"
expect_text "both originals kept" "a.txt
b.txt
c.txt
e.txt" "$(ls "$T/src")"
expect_file "no success line for lost work" "" "$T/ok.log"
run_import "$T/list2.txt" "$T/def.txt" /del /log="$T/ok.log"
expect_rc "the rerun" 0
expect_text "now the originals are gone" "b.txt
e.txt" "$(ls "$T/src")"
expect_clean "QLAdmin check after the rerun" "$D"

# Originals go only once their copies and the commit are on disk: when
# that cannot be made sure, they stay and the run says so.
new_dataset del3
A=$(source_file a.txt) C=$(source_file c.txt)
printf 'MEMO,one,I,%s\nLETTER,two,I,%s\n' "$A" "$C" >"$T/list3.txt"
QL_FAULT=EngSyncCommit:1:-1:-107 run_import "$T/list3.txt" "$T/def.txt" /del /log="$T/ok.log"
expect_text "not made durable: both documents stored" "one
two" "$(profiles name)"
expect_text "not made durable: the originals kept" "a.txt
b.txt
c.txt
e.txt" "$(ls "$T/src")"
expect_grep "not made durable: said" "Error making the copies durable: 2 original file(s) not removed." "$T/out"
finish
