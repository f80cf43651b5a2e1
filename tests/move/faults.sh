#!/bin/bash
# A fault at every engine call of a move (counted in a clean run with
# QL_FAULT_TRACE): the new number, the paths, the file checks, the copies,
# the insert, the comment, each version record and copy, the move record,
# the sync, the source deletion, every read, open, close and commit. After each, the document (three versions, a comment) is whole in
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
# The calls of a clean move (QL_FAULT_TRACE counts every call by name).
QL_FAULT_TRACE="$T/trace" run QLMove 501 /data="$S" /dest="$D" /err="$T/err.log"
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
  "$ADMIN" check "$S" >"$T/check.out" 2>&1 || fail "$row: source check" "$(cat "$T/check.out")"
  "$ADMIN" check "$D" >"$T/check.out" 2>&1 || fail "$row: destination check" "$(cat "$T/check.out")"
  # A copy whose group was undone is a stray (named by nothing, noted by
  # check): clean removes such files, never a named one.
  admin clean "$S" --min-age 0
  admin clean "$D" --min-age 0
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
  # 5, 7, 8, 9: a string, a commit or close, an open, the control record
  # failed and ended the run.
  case "$where:$rc" in
    source:20 | destination:0 | *:5 | *:7 | *:8 | *:9) ok "$row: exit code $rc" ;;
    *) fail "$row: exit code" "$rc with the document in the $where ($(cat "$T/err.log"))" ;;
  esac
}

# Every call of the clean move fails in turn (EngCallOam's calls are also
# counted under EngCallOam.<operation>: the same calls, left out here).
rows=0
while read -r op n; do
  case $op in *.*) continue ;; esac
  for i in $(seq 1 "$n"); do fault_row "$op" "$i"; rows=$((rows + 1)); done
done <"$T/trace"
[ "$rows" -gt 50 ] && ok "$rows faulted calls" || fail "faulted calls" "only $rows in $(cat "$T/trace")"

finish
