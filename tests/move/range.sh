#!/bin/bash
# A range moved with renumbering: profiles, comments, versions and every file
# arrive in the destination under new numbers and paths; nothing of them is
# left in the source; a version without a record is skipped silently;
# invalid codes are reported and the document is moved all the same (the
# last retriever only once the document was revised; not with /NoVal; the insertion's index step still names a type the destination
# lacks); the success log is appended to, one header per run; both
# datasets pass QLAdmin check.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/move/move_fixture.bash"

new_pair range <<CSV
DocNumber,name,type,application,author,creator,revisor,daterevised,security,Custom01,VersionNumber,Comment,source
101,Plain memo,MEMO,WORD,JSMITH,JSMITH,OLDTIMER,,LEGAL,ACME,1,Memo comment,$(source_file p101)
102,Letter with versions,LETTER,WORD,MJONES,MJONES,,,LEGAL,GLOBEX,3,Three versions,$(source_file p102)
103,Version 2 has no record,MEMO,WORD,JSMITH,JSMITH,,,LEGAL,,3,,$(source_file p103)
104,Bad codes,NOTE,CALC,OLDTIMER,OLDTIMER,OLDTIMER,03/04/94,SECRET,INITECH,1,,$(source_file p104)
105,Moved in a second run,MEMO,WORD,JSMITH,JSMITH,,,LEGAL,,1,,$(source_file p105)
CSV
load "$S" versions <<CSV
DocNumber,version,user,date,description,source
102,1,MJONES,01/05/94,Draft,$(source_file p102v1)
102,2,JSMITH,02/11/94,Reviewed,$(source_file p102v2)
102,3,MJONES,03/01/94,Sent,
103,1,JSMITH,04/01/94,First,$(source_file p103v1)
103,3,JSMITH,04/03/94,Third,
CSV
load "$D" profiles <<CSV
DocNumber,name,type,application,author,creator,security,source
1,Already here,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file d1)
2,Also here,LETTER,WORD,MJONES,MJONES,LEGAL,$(source_file d2)
CSV

run QLMove 101-104 /data="$S" /dest="$D" /log="$T/move.log" /err="$T/err.log"
expect_rc "range: exit code" 0
expect_out "range: transcript" "$BANNER
4 documents: 4 moved, 0 failed.
"
expect_file "range: error log, the invalid codes of 104" "Author of document 104 (OLDTIMER) not a valid user.
Creator of document 104 (OLDTIMER) not a valid user.
Last Retriever of document 104 (OLDTIMER) not a valid user.
Security code of document 104 (SECRET) not a valid group.
Document type of document 104 (NOTE) not a valid type.
Application code of document 104 (CALC) not a valid code.
Custom 1 code of document 104 not a valid code.
Document Type NOTE not found; document 6 not indexed.
" "$T/err.log"
expect_text "range: profiles in the destination" "1,Already here,MEMO,1,DST,1
2,Also here,LETTER,1,DST,2
3,Plain memo,MEMO,1,DST,3
4,Letter with versions,LETTER,3,DST,4
5,Version 2 has no record,MEMO,3,DST,5
6,Bad codes,NOTE,1,DST,6" "$(columns "$D" DocNumber name type VersionNumber homeDS HomeDocNumber)"
expect_text "range: paths in the destination" "3,D/MEMO/0/,00000003.001
4,D/LETTER/0/,00000004.003
5,D/MEMO/0/,00000005.003
6,D/NOTE/0/,00000006.001" \
  "$(columns "$D" DocNumber Location File | sed -n '3,$p' | sed "s|$D/storage|D|")"
expect_text "range: version records in the destination" "4,1,00000004.001,MJONES,01/05/94,Draft
4,2,00000004.002,JSMITH,02/11/94,Reviewed
4,3,00000004.003,MJONES,03/01/94,Sent
5,1,00000005.001,JSMITH,04/01/94,First
5,3,00000005.003,JSMITH,04/03/94,Third" "$(table "$D" versions)"
expect_text "range: comments in the destination" "3,Memo comment
4,Three versions" "$(table "$D" comments)"
expect_text "range: files in the destination" "LETTER/0/00000002.001: d2
LETTER/0/00000004.001: p102v1
LETTER/0/00000004.002: p102v2
LETTER/0/00000004.003: p102
MEMO/0/00000001.001: d1
MEMO/0/00000003.001: p101
MEMO/0/00000005.001: p103v1
MEMO/0/00000005.003: p103
NOTE/0/00000006.001: p104" "$(stored "$D")"
expect_text "range: the source keeps only 105" "105" "$(columns "$S" DocNumber)"
expect_text "range: no version or comment left in the source" "" \
  "$(table "$S" versions; table "$S" comments)"
expect_text "range: the source's files are gone with their profiles" "MEMO/0/00000105.001: p105" \
  "$(stored "$S")"
expect_clean "range: source check" "$S"
expect_clean "range: destination check" "$D"

# The second run appends its header and line; /NoVal checks nothing.
run QLMove 104 105 /data="$S" /dest="$D" /log="$T/move.log" /err="$T/err.log" /NoVal
expect_rc "second run: exit code" 20
expect_file "second run: the unreadable document and no code check" "Could not read profile for document 104
  Error: (-1, -101) Record not found
" "$T/err.log"
expect_file "success log: two runs, two headers" "
Date: $TODAY  Source: $S  Destination: $D

Old document number:      101     New document number:        3
Old document number:      102     New document number:        4
Old document number:      103     New document number:        5
Old document number:      104     New document number:        6

Date: $TODAY  Source: $S  Destination: $D

Old document number:      105     New document number:        7
" "$T/move.log"
expect_out "second run: transcript" "$BANNER
2 documents: 1 moved, 1 failed.
"
expect_text "second run: the source is empty" "" "$(columns "$S" DocNumber; stored "$S")"
expect_clean "second run: source check" "$S"
expect_clean "second run: destination check" "$D"

finish
