#!/bin/bash
# A fault at every engine call of a move: the new number, the paths, the
# file checks, the copies, the insert, the comment, each version record and
# copy, the move record, the sync, the source deletion, every read, open and
# close. After each, the document (three versions, a comment) is whole in
# exactly one dataset, the destination's own document is untouched, the exit
# code says whether the document moved (0) or not (20; 7, 8 or 9 when the
# run ended early), and both datasets pass QLAdmin check.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/move/move_fixture.bash"

new_pair faults <<CSV
DocNumber,name,type,application,author,creator,security,Custom01,VersionNumber,Comment,source
501,Faulted,LETTER,WORD,JSMITH,JSMITH,LEGAL,ACME,3,Whole,$(source_file p501)
CSV
load "$S" versions <<CSV
DocNumber,version,user,date,description,source
501,1,JSMITH,01/05/94,Draft,$(source_file p501v1)
501,2,MJONES,02/11/94,Reviewed,$(source_file p501v2)
501,3,JSMITH,03/01/94,Sent,
CSV
load "$D" profiles <<CSV
DocNumber,name,type,application,author,creator,security,Comment,source
1,Resident,MEMO,WORD,JSMITH,JSMITH,LEGAL,Theirs,$(source_file d1)
CSV
# Every row starts from these copies (a Location names its dataset's
# directory, so the copies go back to the same places).
cp -a "$S" "$SHORT/template-src"
cp -a "$D" "$SHORT/template-dst"
restore() {
  rm -rf "$S" "$D"
  cp -a "$SHORT/template-src" "$S"
  cp -a "$SHORT/template-dst" "$D"
}

# The document and everything of it in a dataset.
state() {
  columns "$1" DocNumber name VersionNumber homeDS
  table "$1" versions | cut -d, -f1-3
  table "$1" comments
  stored "$1"
}

BEFORE_SRC=$(state "$S")
BEFORE_DST=$(state "$D")
run QLMove 501 /data="$S" /dest="$D" /err="$T/err.log"
expect_rc "without a fault: moved" 0
AFTER_SRC=$(state "$S")
AFTER_DST=$(state "$D")
expect_text "without a fault: the source is empty" "" "$AFTER_SRC"
expect_text "without a fault: the destination" "1,Resident,1,DST
2,Faulted,3,DST
2,1,00000002.001
2,2,00000002.002
2,3,00000002.003
1,Theirs
2,Whole
LETTER/0/00000002.001: p501v1
LETTER/0/00000002.002: p501v2
LETTER/0/00000002.003: p501
MEMO/0/00000001.001: d1" "$AFTER_DST"

# fault_row OP N: the move with the Nth call of OP failing.
fault_row() {
  local row="$1:$2" src dst where
  restore
  QL_FAULT="$1:$2:-1:-7" run QLMove 501 /data="$S" /dest="$D" /err="$T/err.log"
  src=$(state "$S")
  dst=$(state "$D")
  if [ "$src" = "$BEFORE_SRC" ] && [ "$dst" = "$BEFORE_DST" ]; then
    where=source
  elif [ "$src" = "$AFTER_SRC" ] && [ "$dst" = "$AFTER_DST" ]; then
    where=destination
  else
    fail "$row: whole in one dataset" "source:
$src
destination:
$dst
errors: $(cat "$T/err.log" "$T/out")"
    return
  fi
  ok "$row: whole in the $where"
  case "$where:$rc" in
    source:20 | destination:0 | *:7 | *:8 | *:9) ok "$row: exit code $rc" ;;
    *) fail "$row: exit code" "$rc with the document in the $where ($(cat "$T/err.log"))" ;;
  esac
  "$ADMIN" check "$S" >"$T/check.out" 2>&1 || fail "$row: source check" "$(cat "$T/check.out")"
  "$ADMIN" check "$D" >"$T/check.out" 2>&1 || fail "$row: destination check" "$(cat "$T/check.out")"
}

# Each operation with the number of its calls in this move (a few more do no
# harm: such a row is a move without a fault).
for spec in EngNewDocNumber:2 EngBuildDocPath:4 EngCallOam:12 EngInsert:5 EngGetComment:4 \
            EngAddComment:2 EngPutMoveRecord:3 EngFindMoveRecord:2 EngDatasetId:2 EngDelete:3 \
            EngSyncCommit:2 EngIndexText:3 QL_update:3 EngGetEqual:30 EngGetGreater:3 \
            EngReadControl:3 EngCommit:4 EngOpenDataset:12 EngCloseDataset:12; do
  for n in $(seq 1 "${spec#*:}"); do fault_row "${spec%:*}" "$n"; done
done

finish
