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

# Failures per document go to the error log and the walk goes on.
# A comment that cannot be read (locked elsewhere): the document is skipped.
build
QL_FAULT="EngGetComment:1:-1:-16" run QLChgPro /data="$D" /nc /err="$T/err.log" /chg=Comment,draft,final /chg=name,O,0 1-3
expect_rc "comment read fails: exit code (a document failed)" 20
expect_file "comment read fails: error log" " Error getting comment for profile 1.
  Error: (-1, -16) Comment in use
" "$T/err.log"
expect_text "comment read fails: document 1 skipped" "1,Old one,a draft of a draft
2,0ther,nothing to see" "$(columns "$D" DocNumber name Comment | head -2)"

# A failed profile update: nothing logged for it, the comment is written back.
build
QL_FAULT="QL_update:1:-1:-110" run QLChgPro /data="$D" /nc /log="$T/chg.log" /err="$T/err.log" /chg=Comment,draft,final /chg=name,O,0 1-2
expect_rc "update fails: exit code (a document failed)" 20
expect_file "update fails: error log" "Error trying to update document 1
  Error: (-1, -110) Record changed by another user
" "$T/err.log"
expect_file "update fails: only document 2 logged" "Doc: 2 Field: name  Changed from: Other to 0ther
" "$T/chg.log"
expect_text "update fails: comment still written back" "1,Old one,a final of a draft
2,0ther,nothing to see" "$(columns "$D" DocNumber name Comment | head -2)"

# A comment that cannot be written back is reported; the profile change stays.
build
QL_FAULT="EngAddComment:1:-1:-18" run QLChgPro /data="$D" /nc /log="$T/chg.log" /err="$T/err.log" /chg=Comment,draft,final /chg=name,O,0 1
expect_rc "comment write fails: exit code (a document failed)" 20
expect_file "comment write fails: error log" "Error Writing comment for profile 1
  Error: (-1, -18) Tried to put wrong comment
" "$T/err.log"
expect_text "comment write fails: profile changed, comment kept" "1,0ld one,a draft of a draft" \
  "$(columns "$D" DocNumber name Comment | head -1)"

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
