#!/bin/bash
# A type change under a path rule that depends on the type: UpdPro moves the
# document file and its older versions' files to the new Location, the
# success log names the type and the Location, and QLAdmin check agrees.
# The Archived document's file moves with it. A document whose new place is
# taken already is left as it was.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

new_dataset move <<CSV
DocNumber,name,type,application,author,VersionNumber,source
1,Two versions,MEMO,WORD,JSMITH,2,$(source_file 1v2)
2,One version,MEMO,WORD,JSMITH,1,$(source_file 2)
3,Blocked,MEMO,WORD,JSMITH,1,$(source_file 3)
4,A letter,LETTER,WORD,JSMITH,1,$(source_file 4)
CSV
printf 'DocNumber,name,type,application,author,status,source\n5,Archived,MEMO,WORD,JSMITH,A,%s\n' \
  "$(source_file 5)" | admin load "$D" profiles -
printf 'DocNumber,version,user,date,description,source\n1,1,JSMITH,01/05/94,First,%s\n1,2,JSMITH,02/11/94,Second,\n' \
  "$(source_file 1v1)" >"$T/versions.csv"
admin load "$D" versions "$T/versions.csv"
# Something else already sits where document 3 would go.
mkdir -p "$D/storage/LETTER/0"
printf 'not ours\n' >"$D/storage/LETTER/0/00000003.001"

run QLChgPro /data="$D" /nc /stat /log="$T/chg.log" /err="$T/err.log" /chg=type,MEMO,LETTER 1-5
# Document 3 failed: the run says so with exit code 20 and its count line.
expect_rc "exit code: one document failed" 20
expect_grep "count line" "5 documents: 3 changed, 1 unchanged, 1 failed." "$T/out"
S="$D/storage/"
expect_file "success log" "Doc: 1 Field: type  Changed from: MEMO to LETTER
Doc: 1 Field: Location  Changed from: ${S}MEMO/0/ to ${S}LETTER/0/
Doc: 2 Field: type  Changed from: MEMO to LETTER
Doc: 2 Field: Location  Changed from: ${S}MEMO/0/ to ${S}LETTER/0/
Doc: 5 Field: type  Changed from: MEMO to LETTER
Doc: 5 Field: Location  Changed from: ${S}MEMO/0/ to ${S}LETTER/0/
" "$T/chg.log"
expect_file "error log" "Error: File (${S}LETTER/0/00000003.001) already exists in new location.
     Document 3 not moved!
" "$T/err.log"
expect_text "profiles" "1,LETTER,S/LETTER/0/,00000001.002
2,LETTER,S/LETTER/0/,00000002.001
3,MEMO,S/MEMO/0/,00000003.001
4,LETTER,S/LETTER/0/,00000004.001
5,LETTER,S/LETTER/0/,00000005.001" \
  "$(columns "$D" DocNumber type Location File | sed "s|$S|S/|")"
expect_text "files moved, the blocked one and the stranger kept" "LETTER/0/00000001.001: doc 1v1
LETTER/0/00000001.002: doc 1v2
LETTER/0/00000002.001: doc 2
LETTER/0/00000003.001: not ours
LETTER/0/00000004.001: doc 4
LETTER/0/00000005.001: doc 5
MEMO/0/00000003.001: doc 3" "$(stored "$D")"
expect_text "version records unchanged" "DocNumber,version,file
1,1,00000001.001
1,2,00000001.002" "$("$ADMIN" dump "$D" versions | cut -d, -f1-3)"
# The stranger is not the dataset's: without it the dataset is consistent.
rm "$D/storage/LETTER/0/00000003.001"
expect_clean "QLAdmin check agrees" "$D"

finish
