#!/bin/bash
# QLFixLF without pairs: the engine rebuilds Location and File by the
# dataset's path rules. Files that are not at the new place yet move with
# UpdPro (older versions too); a copy already there with the old file's bytes
# (a run cut short) is taken and the move finished; a different file there
# stops the document; a file moved there by hand (nothing left at the old
# place) means only the profile is written; unchanged paths are neither
# written nor logged; External and In Use documents are passed over; a path
# that cannot be built is reported.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

new_dataset rebuild <<CSV
DocNumber,name,type,application,author,VersionNumber,InUse,status,Location,File,custom03,source
1,Two versions,MEMO,WORD,JSMITH,2,N,I,,,K1,$(source_file 1v2)
2,Already there,MEMO,WORD,JSMITH,1,N,I,,,K2,$(source_file 2)
3,In use,LETTER,WORD,JSMITH,1,Y,I,,,K3,$(source_file 3)
4,External,LETTER,WORD,JSMITH,1,N,E,/elsewhere/,ext.doc,K4,
5,No key,LETTER,WORD,JSMITH,1,N,I,,,,$(source_file 5)
6,Moved by hand,MEMO,WORD,JSMITH,1,N,I,,,K6,$(source_file 6)
7,Taken place,MEMO,WORD,JSMITH,1,N,I,,,K7,$(source_file 7)
CSV
printf 'DocNumber,version,user,date,description,source\n1,1,JSMITH,01/05/94,First,%s\n1,2,JSMITH,02/11/94,Second,\n' \
  "$(source_file 1v1)" >"$T/versions.csv"
admin load "$D" versions "$T/versions.csv"
S="$D/storage/"

# New rules: documents go below arch/<custom03>/ and keep their names.
admin set "$D" location_rule='arch/{custom03}' file_rule='{docnum:08}.{version:03}'
# Document 2's file was copied to its new place already, 6's moved there by
# hand; another file holds 7's new place.
mkdir -p "$S/arch/K2" "$S/arch/K6" "$S/arch/K7"
cp "$S/MEMO/0/00000002.001" "$S/arch/K2/00000002.001"
mv "$S/MEMO/0/00000006.001" "$S/arch/K6/00000006.001"
printf 'not doc 7\n' >"$S/arch/K7/00000007.001"

run QLFixLF /data="$D" /log="$T/fix.log" /err="$T/err.log" 1-7
expect_rc "rebuild: exit code (documents 5 and 7 failed)" 20
expect_grep "rebuild: count line" "7 documents: 3 corrected, 2 passed over, 2 failed." "$T/out"
expect_file "rebuild: success log" "Path for Document 1 rebuilt according to the control file.
  Old Profile path: ${S}MEMO/0/00000001.002
  New Profile path: ${S}arch/K1/00000001.002
Path for Document 2 rebuilt according to the control file.
  Old Profile path: ${S}MEMO/0/00000002.001
  New Profile path: ${S}arch/K2/00000002.001
Path for Document 6 rebuilt according to the control file.
  Old Profile path: ${S}MEMO/0/00000006.001
  New Profile path: ${S}arch/K6/00000006.001
" "$T/fix.log"
expect_grep "rebuild: a different file at the new place" "Error: File (${S}arch/K7/00000007.001) already exists in new location." "$T/err.log"
expect_grep "rebuild: ... stops that document" "Profile for Doc 7 not modified." "$T/err.log"
expect_grep "rebuild: path that cannot be built" "Unable to build new path for document 5." "$T/err.log"
expect_grep "rebuild: the engine's reason" "  Error: (-1, -22) " "$T/err.log"
expect_text "rebuild: paths" "1,S/arch/K1/,00000001.002
2,S/arch/K2/,00000002.001
3,S/LETTER/0/,00000003.001
4,/elsewhere/,ext.doc
5,S/LETTER/0/,00000005.001
6,S/arch/K6/,00000006.001
7,S/MEMO/0/,00000007.001" "$(columns "$D" DocNumber Location File | sed "s|$S|S/|")"
# 1 moved with its older version; 2's copy was taken and its old file
# removed; 7 and the stranger at its new place are as they were.
expect_text "rebuild: files" "LETTER/0/00000003.001: doc 3
LETTER/0/00000005.001: doc 5
MEMO/0/00000007.001: doc 7
arch/K1/00000001.001: doc 1v1
arch/K1/00000001.002: doc 1v2
arch/K2/00000002.001: doc 2
arch/K6/00000006.001: doc 6
arch/K7/00000007.001: not doc 7" "$(stored "$D")"
# The stranger is no file of the dataset: a note, not a problem.
expect_clean "rebuild: QLAdmin check agrees" "$D"

# A second run finds every path as the rules give it: nothing written or
# logged (document 5, which has no path, is left out).
activity=$("$ADMIN" dump "$D" activity | wc -l)
run QLFixLF /data="$D" /log="$T/fix.log" 1-4 6
expect_rc "second run: exit code" 0
expect_grep "second run: count line" "5 documents: 0 corrected, 3 already right, 2 passed over, 0 failed." "$T/out"
expect_file "second run: nothing logged" "" "$T/fix.log"
expect_text "second run: nothing written" "$activity" "$("$ADMIN" dump "$D" activity | wc -l)"

finish
