#!/bin/bash
# A move that is run again finishes and never duplicates. A failed source
# deletion takes the copy out of the destination again; when that fails too
# the document is in both datasets (as after a crash at that moment), and
# the same command again only deletes it from the source and logs it as
# moved. A copy left incomplete
# (its version step failed and so did the clean-up) is deleted and made
# again. A document changed in the source since its copy was made is copied
# again, and the earlier copy stays; one changed while it is moved stays in
# the source. A run that ends early finishes the moves it began before its
# count line.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/move/move_fixture.bash"

new_pair rerun <<CSV
DocNumber,name,type,application,author,creator,security,VersionNumber,Comment,source
401,Delete failed,MEMO,WORD,JSMITH,JSMITH,LEGAL,1,Kept,$(source_file p401)
402,Half copied,LETTER,WORD,JSMITH,JSMITH,LEGAL,2,,$(source_file p402)
403,Changed meanwhile,MEMO,WORD,JSMITH,JSMITH,LEGAL,1,,$(source_file p403)
CSV
load "$S" versions <<CSV
DocNumber,version,user,date,description,source
402,1,JSMITH,01/05/94,Draft,$(source_file p402v1)
402,2,JSMITH,02/11/94,Sent,
CSV

# 401: the source deletion fails; the copy is taken out again.
QL_FAULT=EngDelete:1:-1:-7 run QLMove 401 /data="$S" /dest="$D" /err="$T/err.log"
expect_rc "failed deletion: exit code" 20
expect_file "failed deletion: reported" "Error while trying to delete document 401.
  Error: (-1, -7) Database error
     Document 401 not moved!
" "$T/err.log"
expect_text "failed deletion: only in the source" "401,Delete failed" \
  "$(columns "$S" DocNumber name | grep ^401; columns "$D" DocNumber name)"
# ... and now so does that: the document is in both datasets, as after a
# crash between the destination's commit and the source's deletion.
QL_FAULT=EngDelete:1:-1:-7,EngDelete:2:-1:-7 run QLMove 401 /data="$S" /dest="$D" \
  /log="$T/move.log" /err="$T/err.log"
expect_rc "in both: exit code" 20
expect_text "in both: the copy is the second one drawn" "401,Delete failed
2,Delete failed" "$(columns "$S" DocNumber name | grep ^401; columns "$D" DocNumber name)"
run QLMove 401 /data="$S" /dest="$D" /log="$T/move.log" /err="$T/err.log"
expect_rc "in both, again: exit code" 0
expect_text "in both, again: one copy with its comment" "2,Delete failed
2,Kept" "$(columns "$D" DocNumber name; table "$D" comments)"
expect_text "in both, again: gone from the source" "" "$(columns "$S" DocNumber | grep ^401)"
expect_file "in both, again: logged as moved" "
Date: $TODAY  Source: $S  Destination: $D


Date: $TODAY  Source: $S  Destination: $D

Old document number:      401     New document number:        2
" "$T/move.log"

# 402: the version record's insert fails, and so does the clean-up.
QL_FAULT=EngInsert:2:-1:-7,EngDelete:1:-1:-7 run QLMove 402 /data="$S" /dest="$D" /err="$T/err.log"
expect_rc "half copy: exit code" 20
expect_file "half copy: reported" "Error adding version 1 of doc 3 into destination dataset.
  Error: (-1, -7) Database error
     Document 402 not moved!
" "$T/err.log"
expect_text "half copy: left in the destination" "2
3" "$(columns "$D" DocNumber)"
run QLMove 402 /data="$S" /dest="$D" /err="$T/err.log"
expect_rc "half copy, again: exit code" 0
expect_text "half copy, again: made anew, the half one gone" "2,Delete failed,1
4,Half copied,2" "$(columns "$D" DocNumber name VersionNumber)"
expect_text "half copy, again: the versions" "4,1,00000004.001
4,2,00000004.002" "$(table "$D" versions | cut -d, -f1-3)"
expect_text "half copy, again: the files" "LETTER/0/00000004.001: p402v1
LETTER/0/00000004.002: p402
MEMO/0/00000002.001: p401" "$(stored "$D")"

# 403: in both datasets, then changed in the source.
QL_FAULT=EngDelete:1:-1:-7,EngDelete:2:-1:-7 run QLMove 403 /data="$S" /dest="$D" /err="$T/err.log"
expect_rc "changed: first run" 20
run QLChgPro 403 /data="$S" /nc /chg=name,*,Changed
expect_rc "changed: the change" 0
run QLMove 403 /data="$S" /dest="$D" /err="$T/err.log"
expect_rc "changed: exit code" 0
expect_file "changed: noted" "Doc 403 has changed since an earlier run copied it to document 5; it is copied again.
" "$T/err.log"
expect_text "changed: both copies in the destination" "5,Changed meanwhile
6,Changed" "$(columns "$D" DocNumber name | grep -v '^[24],')"
expect_text "changed: the source is empty" "" "$(columns "$S" DocNumber; stored "$S")"
expect_clean "source check" "$S"
expect_clean "destination check" "$D"

# A document changed in the source while it is being moved (after its copy,
# before its deletion) stays there, and its copy is taken out again. The
# list comes through a pipe, so that the change happens between the two
# documents it names.
new_pair meanwhile <<CSV
DocNumber,name,type,application,author,creator,security,source
701,Changed meanwhile,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file p701)
702,Not changed,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file p702)
CSV
mkfifo "$T/list"
"$QL_BIN_DIR/QLMove" "$T/list" /data="$S" /dest="$D" /err="$T/meanwhile.err" </dev/null \
  >"$T/meanwhile.out" 2>&1 &
mover=$!
exec 3>"$T/list"
echo 701 >&3
# The copy of 701 is in the destination once its profile is there.
for _ in $(seq 1 200); do
  [ -n "$(columns "$D" DocNumber 2>/dev/null)" ] && break
  sleep 0.05
done
run QLChgPro 701 /data="$S" /nc /chg=name,*,Edited
expect_rc "meanwhile: the change" 0
echo 702 >&3
exec 3>&-
wait $mover
rc=$?
expect_rc "meanwhile: exit code" 20
expect_file "meanwhile: reported" "Document 701 changed in the source while it was moved; it stays there.
     Document 701 not moved!
" "$T/meanwhile.err"
expect_text "meanwhile: 701 stays as changed, 702 moved" "701,Edited
2,Not changed" "$(columns "$S" DocNumber name; columns "$D" DocNumber name)"
expect_clean "meanwhile: source check" "$S"
expect_clean "meanwhile: destination check" "$D"

# A run that ends early (the destination does not open for the third
# document) still finishes the moves it began: the first two are deleted
# from the source and logged, and the count line says so.
new_pair early <<CSV
DocNumber,name,type,application,author,creator,security,source
601,First,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file p601)
602,Second,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file p602)
603,Third,MEMO,WORD,JSMITH,JSMITH,LEGAL,$(source_file p603)
CSV
QL_FAULT=EngOpenDataset:6:-1:-7 run QLMove 601-603 /data="$S" /dest="$D" /log="$T/early.log"
expect_rc "ended early: exit code" 8
expect_grep "ended early: the count line" "2 documents: 2 moved, 0 failed." "$T/out"
expect_text "ended early: the two are moved" "1,First
2,Second" "$(columns "$D" DocNumber name)"
expect_text "ended early: the third stays" "603" "$(columns "$S" DocNumber)"
expect_text "ended early: logged" "Old document number:      601     New document number:        1
Old document number:      602     New document number:        2" "$(grep '^Old' "$T/early.log")"
run QLMove 601-603 /data="$S" /dest="$D" /log="$T/early.log"
expect_rc "ended early, again: exit code" 0
expect_text "ended early, again: all three moved once" "1,First
2,Second
3,Third" "$(columns "$D" DocNumber name)"
expect_clean "ended early: source check" "$S"
expect_clean "ended early: destination check" "$D"

finish
