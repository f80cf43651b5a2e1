#!/bin/bash
# The switches and refusals of QLMove: /NoRenum with and without a clash (no
# document of the destination is touched), /Upn (source code and number
# before the name, cut to 70 characters), in-use and archived documents
# passed over while a checked-out one moves, the destination asked for when
# /dest is missing (the question and the answer in the transcript), /DEBUG
# lines, files found at the new places (of a document, of an older version:
# then nothing of the document stays in the destination), a stored file
# linked out of the source's storage, the usage text.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/move/move_fixture.bash"

LONG=$(printf 'Budget %.0s' 1 2 3 4 5 6 7 8 9 10)  # 70 characters
new_pair switches <<CSV
DocNumber,name,type,application,author,creator,security,InUse,status,source
201,Keeps its number,MEMO,WORD,JSMITH,JSMITH,LEGAL,N,I,$(source_file p201)
202,File place taken,MEMO,WORD,JSMITH,JSMITH,LEGAL,N,I,$(source_file p202)
203,Number taken,LETTER,WORD,JSMITH,JSMITH,LEGAL,N,I,$(source_file p203)
1234,Budget,MEMO,WORD,JSMITH,JSMITH,LEGAL,N,I,$(source_file p1234)
1235,$LONG,MEMO,WORD,JSMITH,JSMITH,LEGAL,N,I,$(source_file p1235)
301,In use,MEMO,WORD,JSMITH,JSMITH,LEGAL,Y,I,$(source_file p301)
302,Archived,MEMO,WORD,JSMITH,JSMITH,LEGAL,N,A,$(source_file p302)
303,Checked out,MEMO,WORD,JSMITH,JSMITH,LEGAL,C,I,$(source_file p303)
CSV
# The destination's own 202 and 203: 202 where the source's 202 would go,
# 203 under another type (so only its number clashes).
load "$D" profiles <<CSV
DocNumber,name,type,application,author,creator,security,source
202,Theirs at the same place,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file theirs202)
203,Theirs by number,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file theirs203)
CSV

run QLMove 201-203 /data="$S" /dest="$D" /NoRenum /log="$T/norenum.log" /err="$T/norenum.err"
expect_rc "/NoRenum: exit code" 20
DS="$D/storage"
expect_file "/NoRenum: the clashes are reported" "Error: File ($DS/MEMO/0/00000202.001) already exists.
     Document 202 not moved!
Error trying to insert document 203 into the dataset.
  Error: (-1, -105) Primary key already exists
     Document 203 not moved!
" "$T/norenum.err"
expect_text "/NoRenum: 201 keeps its number, the destination's 202 and 203 are untouched" \
  "201,Keeps its number,D/MEMO/0/
202,Theirs at the same place,D/MEMO/0/
203,Theirs by number,D/MEMO/0/" "$(columns "$D" DocNumber name Location | sed "s|$DS|D|")"
expect_text "/NoRenum: the destination's files" "MEMO/0/00000201.001: p201
MEMO/0/00000202.001: theirs202
MEMO/0/00000203.001: theirs203" "$(stored "$D")"
expect_text "/NoRenum: 202 and 203 stay in the source" "202
203
301
302
303
1234
1235" "$(columns "$S" DocNumber)"
expect_clean "/NoRenum: source check" "$S"
expect_clean "/NoRenum: destination check" "$D"

run QLMove 1234 1235 /data="$S" /dest="$D" /Upn /log="$T/upn.log"
expect_rc "/Upn: exit code" 0
expect_text "/Upn: names in the destination, cut to 70 characters" "SRC:1234 Budget
$(printf 'SRC:1235 %s' "$LONG" | cut -c1-70)" "$(columns "$D" name | grep '^SRC:')"

run QLMove 301-303 /data="$S" /dest="$D" /stat /err="$T/refused.err"
expect_rc "refusals: passed over is not failed" 0
expect_file "refusals: in use and archived" "Doc 301 is in use.  Not moved!
Doc 302 is archived.  Not moved!
" "$T/refused.err"
expect_out "refusals: transcript" "$BANNER
3 documents: 1 moved, 2 passed over, 0 failed.
"
expect_text "refusals: the checked-out document moved" "Checked out,C" \
  "$(columns "$D" name InUse | grep '^Checked out')"
expect_text "refusals: the refused ones stay" "301
302" "$(columns "$S" DocNumber | grep '^30')"

# Without /dest the destination is asked for, once, before the logs open.
new_pair prompt <<CSV
DocNumber,name,type,application,author,creator,security,source
7,Asked for,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file p7)
CSV
printf '%s\n' "$D" >"$T/answer"
STDIN=$T/answer run QLMove 7 /data="$S" /DEBUG
expect_rc "prompt: exit code" 0
expect_out "prompt: the question and the answer in the transcript" "$BANNER
Destination dataset path: $D


Source: $S/storage/MEMO/0/00000007.001
Dest: $D/storage/MEMO/0/00000001.001
Source doc: 7  Dest Doc: 1
1 document: 1 moved, 0 failed.
"
expect_text "prompt: moved" "1,Asked for" "$(columns "$D" DocNumber name)"

# Left at the new places: an identical copy (as a move cut short leaves it)
# is taken; another file refuses the document. A stored file that is a link
# out of the source's storage is not read.
new_pair leftover <<CSV
DocNumber,name,type,application,author,creator,security,VersionNumber,source
11,Left copy taken,MEMO,WORD,JSMITH,JSMITH,LEGAL,1,$(source_file p11)
12,Other file there,MEMO,WORD,JSMITH,JSMITH,LEGAL,1,$(source_file p12)
13,Link out,MEMO,WORD,JSMITH,JSMITH,LEGAL,1,$(source_file p13)
14,Version place taken,MEMO,WORD,JSMITH,JSMITH,LEGAL,2,$(source_file p14)
CSV
load "$S" versions <<CSV
DocNumber,version,user,date,description,source
14,1,JSMITH,01/05/94,First,$(source_file p14v1)
14,2,JSMITH,01/06/94,Second,
CSV
mkdir -p "$D/storage/MEMO/0"
cp "$SHORT/files/p11.txt" "$D/storage/MEMO/0/00000001.001"
printf 'not p12\n' >"$D/storage/MEMO/0/00000002.001"
# Where the first version of 14's copy (the fourth number drawn) goes.
printf 'not p14v1\n' >"$D/storage/MEMO/0/00000004.001"
printf 'secret\n' >"$SHORT/outside.txt"
ln -sf "$SHORT/outside.txt" "$S/storage/MEMO/0/00000013.001"
run QLMove 11-14 /data="$S" /dest="$D" /err="$T/leftover.err"
expect_rc "leftovers: exit code" 20
expect_file "leftovers: the other file and the link refused" "Error: File ($D/storage/MEMO/0/00000002.001) already exists.
     Document 12 not moved!
Error calling the Copy OAM.
     Source file: $S/storage/MEMO/0/00000013.001
     Dest.  file: $D/storage/MEMO/0/00000003.001
  Error: (-1, -5) User may not directly access file
     Document 13 not moved!
Error: file ($D/storage/MEMO/0/00000004.001) already exists in destination location.
     Document 14 not moved!
" "$T/leftover.err"
expect_text "leftovers: the identical copy taken, nothing of 14 kept" "1,Left copy taken" \
  "$(columns "$D" DocNumber name; table "$D" versions | grep -v '^1,')"
expect_text "leftovers: the destination's files" "MEMO/0/00000001.001: p11
MEMO/0/00000002.001: not p12
MEMO/0/00000004.001: not p14v1" "$(stored "$D")"
expect_text "leftovers: 12, 13 and 14 stay in the source" "12
13
14" "$(columns "$S" DocNumber)"
expect_clean "leftovers: destination check" "$D"

run QLMove /?
expect_rc "usage: exit code" 1
expect_out "usage: text" "$BANNER

  Quillon utility to Move profiles and documents between datasets.
        For use with Quillon 4.0 for Windows.

     USAGE:  qlmove <Document Specification List>

         Optional switches:
             /data=<Source dataset path>
             /strdir=<Quillon String Directory>
             /user=<Quillon user code>
             /dest=<Destination dataset path>
             /err=<Error log filename>
             /Log=<Success log filename>
             /NoRenum  (Don't Renumber profile number)
             /NoVal    (Don't Validate codes in profiles)
             /Upn      (Insert the source dataset id & doc. # into title)
             /Stat     (Status Display)
             /dry      (Show what would be moved, change nothing)
"

finish
