#!/bin/bash
# A plain import: document files copied into storage, comments, custom
# fields of each kind, code values upper-cased, the creator's screen
# defaults under the template, author and application defaults, a line
# without a path (a profile without a stored file, which QLAdmin check and
# a later type change take as valid), /stat, the three logs and the count
# line; the dataset checks clean.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset plain
cat >"$T/def.txt" <<'DEF'
type,1,Y
creator,2,Y
name,3
Comment,"Imported: "-3~4
custom01,5,Y
custom02,6
custom03,7
path,8
DEF
A=$(source_file a.txt "the budget")
B=$(source_file b.txt "a letter")
cat >"$T/list.txt" <<LIST
MEMO,JSMITH,Budget memo,second line,acme,42,01/05/94,$A
letter,MJONES,"Letter, to Globex",,GLOBEX,7,,$B
REPORT,ABAKER,No file yet,,,,,""
LIST
run_import "$T/list.txt" "$T/def.txt" /stat /log="$T/ok.log" /err="$T/err.log" /fail="$T/fail.log"
expect_rc "exit code" 0
expect_file "success log" "Profile 1 added for file $A.
Profile 2 added for file $B.
Profile 3 added.
" "$T/ok.log"
expect_file "error log" "" "$T/err.log"
expect_file "failure log" "" "$T/fail.log"
expect_grep "count line" "3 lines: 3 imported, 0 failed." "$T/out"
# JSMITH and MJONES have the DEFAULT screen (an empty default profile);
# ABAKER's CLERK screen gives security, application and custom 1. Author
# defaults to the creator, the application to WP.
expect_text "profiles" "1,MEMO,JSMITH,JSMITH,PUBLIC,WP,Budget memo,ACME,42,01/05/94
2,LETTER,MJONES,MJONES,PUBLIC,WP,\"Letter, to Globex\",GLOBEX,7,
3,REPORT,ABAKER,ABAKER,PUBLIC,WORD,No file yet,GLOBEX,," \
  "$(profiles DocNumber type creator author security application name Custom01 Custom02 custom03)"
expect_text "comments" "DocNumber,text
1,\"Imported: Budget memo
second line\"
2,\"Imported: Letter, to Globex
\"
3,\"Imported: No file yet
\"" "$("$ADMIN" dump "$D" comments)"
expect_text "stored files" "LETTER/0/00000002.001: a letter
MEMO/0/00000001.001: the budget" "$(stored "$D")"
expect_text "originals kept without /del" "the budget" "$(cat "$A")"
expect_clean "QLAdmin check: the document without a file is valid" "$D"

# The document without a stored file changes type like any other: its path
# is rebuilt, nothing is moved, and it stays valid.
run QLChgPro /data="$D" /nc /chg=type,REPORT,MEMO 3
expect_rc "type change of the document without a file" 0
expect_text "its new path" "3,MEMO,S/MEMO/0/,00000003.001" \
  "$(profiles DocNumber type Location File | sed "s|$D/storage/|S/|" | grep '^3,')"
expect_clean "QLAdmin check after the change" "$D"

finish
