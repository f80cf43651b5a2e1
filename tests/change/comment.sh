#!/bin/bash
# Comment among the changes: the comment is read with its edit lock, changed
# (first occurrence), and written back - also where nothing applied, so the
# lock is always released; documents in use are passed over. Then the
# /debug trace of such a run.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

build() {
  new_dataset comment location_rule='docs/{docnum/1000}' <<CSV
DocNumber,name,type,application,author,InUse,Comment,source
1,Old one,MEMO,WORD,JSMITH,N,a draft of a draft,$(source_file 1)
2,Other,MEMO,WORD,JSMITH,N,nothing to see,$(source_file 2)
3,In use,MEMO,WORD,JSMITH,Y,draft in use,$(source_file 3)
CSV
}
comments() { "$ADMIN" dump "$D" comments | tail -n +2; }

build
run QLChgPro /data="$D" /nc /log="$T/chg.log" /chg=Comment,draft,final 1-3
expect_rc "comment change: exit code" 0
expect_text "comment change: comments" "1,a final of a draft
2,nothing to see
3,draft in use" "$(comments)"
# Both records of a document see the one comment buffer: no log line.
expect_file "comment change: nothing logged" "" "$T/chg.log"

# The locks were released: a second run changes the comments again.
run QLChgPro /data="$D" /nc /chg=Comment,draft,final /chg=Comment,see,read 1-3
expect_rc "second run: exit code" 0
expect_text "second run: comments" "1,a final of a final
2,nothing to read
3,draft in use" "$(comments)"
expect_clean "comment change: dataset consistent" "$D"

# /debug: the tracing lines of the switch, the table, the change, the
# update, the log and the comment.
build
run QLChgPro /debug /data="$D" /nc /log="$T/chg.log" /chg=name,Old,New /chg=Comment,draft,final 1
expect_rc "debug: exit code" 0
for line in "Field is: name" "From is: Old" "To   is: New" "Field is: Comment" \
    "In Use  selected: 0" "Comment selected: 1" \
    "ChgStrFld: cur: Old one from: Old to: New" \
    "ChgStrFld: cur: a draft of a draft from: draft to: final" \
    "Updating profile." \
    "     Original profile (may show up garbled if char sets differ):" \
    "     Modified profile (may show up garbled if char sets differ):" \
    "LogChg(): Field num: 5 len: 71" "Logging change to field: name" \
    "Writing Comment:  a final of a draft" "Comment written.  Err: 0"; do
  expect_grep "debug: $line" "$line" "$T/out"
done
# The dumps show the name bytes as they are and other bytes as <n>.
expect_grep "debug: dump of the new name" "New one<0><0>" "$T/out"
expect_file "debug: success log" "Doc: 1 Field: name  Changed from: Old one to New one
" "$T/chg.log"

finish
