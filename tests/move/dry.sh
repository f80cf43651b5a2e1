#!/bin/bash
# /dry: every document goes through the same reads, refusals and checks,
# the lines a move would log are shown and logged (with the numbers the
# destination would draw), after "Dry run: nothing is changed."; and nothing
# is changed in either dataset. The real move afterwards logs the same.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/move/move_fixture.bash"

new_pair dry <<CSV
DocNumber,name,type,application,author,creator,security,InUse,VersionNumber,Comment,source
21,With versions,LETTER,WORD,JSMITH,JSMITH,LEGAL,N,2,Dry comment,$(source_file p21)
22,In use,MEMO,WORD,JSMITH,JSMITH,LEGAL,Y,1,,$(source_file p22)
23,Unknown author,MEMO,WORD,OLDTIMER,JSMITH,LEGAL,N,1,,$(source_file p23)
24,Taken place,MEMO,WORD,JSMITH,JSMITH,LEGAL,N,1,,$(source_file p24)
CSV
load "$S" versions <<CSV
DocNumber,version,user,date,description,source
21,1,JSMITH,01/05/94,Draft,$(source_file p21v1)
21,2,JSMITH,02/05/94,Sent,
CSV
load "$D" profiles <<CSV
DocNumber,name,type,application,author,creator,security,source
5,Resident,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file d5)
CSV
# Where 24's copy would go (the third number drawn), another file is.
mkdir -p "$D/storage/MEMO/0"
printf 'in the way\n' >"$D/storage/MEMO/0/00000008.001"

# Everything a dataset holds.
everything() {
  local t
  for t in profiles versions comments activity; do table "$1" "$t"; done
  sqlite3 "$1/dataset.db" "SELECT * FROM counters; SELECT name FROM sqlite_schema ORDER BY name;"
  stored "$1"
}
BEFORE_S=$(everything "$S")
BEFORE_D=$(everything "$D")

run QLMove 21-24 /data="$S" /dest="$D" /dry /log="$T/dry.log" /err="$T/dry.err"
expect_rc "dry: exit code" 20
expect_out "dry: transcript" "$BANNER
Dry run: nothing is changed.
4 documents: 2 would be moved, 1 passed over, 1 failed.
"
expect_file "dry: the error log" "Dry run: nothing is changed.
Doc 22 is in use.  Not moved!
Author of document 23 (OLDTIMER) not a valid user.
Error: File ($D/storage/MEMO/0/00000008.001) already exists.
     Document 24 not moved!
" "$T/dry.err"
expect_file "dry: the success log" "Dry run: nothing is changed.

Date: $TODAY  Source: $S  Destination: $D

Old document number:       21     New document number:        6
Old document number:       23     New document number:        7
" "$T/dry.log"
expect_text "dry: the source is unchanged" "$BEFORE_S" "$(everything "$S")"
expect_text "dry: the destination is unchanged" "$BEFORE_D" "$(everything "$D")"

run QLMove 21-24 /data="$S" /dest="$D" /log="$T/move.log" /err="$T/move.err"
expect_rc "the move: exit code" 20
expect_file "the move logs what the dry run did" "$(tail -n +2 "$T/dry.log")
" "$T/move.log"
expect_file "the move's errors" "$(tail -n +2 "$T/dry.err")
" "$T/move.err"
expect_text "the move: moved" "5,Resident,1
6,With versions,2
7,Unknown author,1" "$(columns "$D" DocNumber name VersionNumber)"
expect_clean "source check" "$S"
rm "$D/storage/MEMO/0/00000008.001"
expect_clean "destination check" "$D"

finish
