#!/bin/bash
# Loading Internal documents whose type and application are indexed queues
# them (IndexQueueDate) and indexes them; others are left out. QLAdmin index
# rebuilds the index from the profiles, dropping entries of documents that
# are gone.
. "$QL_SOURCE_DIR/tests/lib.sh"
F="$QL_SOURCE_DIR/tests/admin/fixtures"
QL="$QL_BIN_DIR/QLAdmin"
D="$T/d"
"$QL" create "$D" --code IDX >/dev/null
for t in doctypes applications; do "$QL" load "$D" $t "$F/$t.csv" >/dev/null; done
entries() {
  dataset_sql "$D" "SELECT group_concat(rowid, ' ') FROM (SELECT rowid FROM doc_text ORDER BY rowid)" \
    "SELECT string_agg(doc::text, ' ' ORDER BY doc) FROM doc_text"
}

# MEMO and WORD are indexed; LETTER and NOTEPAD are not; 13 is Archived.
cat >"$T/p.csv" <<CSV
DocNumber,name,type,application,status,source
11,Indexed memo,MEMO,WORD,,$F/files/budget-v1.txt
12,Second memo,MEMO,WORD,,$F/files/budget-v2.txt
13,Archived memo,MEMO,WORD,A,$F/files/letter.txt
14,Memo in notepad,MEMO,NOTEPAD,,$F/files/letter.txt
15,Letter in word,LETTER,WORD,,$F/files/letter.txt
CSV
run QLAdmin load "$D" profiles "$T/p.csv"
expect_rc "load" 0
[ "$(entries)" = "11 12" ] && ok "only indexed documents in the index" || fail "only indexed documents in the index" "$(entries)"
"$QL" dump "$D" profiles | awk -F, '{print $1 "," $NF}' >"$T/queued"
expect_file "IndexQueueDate set for the indexed ones" "DocNumber,IndexQueueDate
11,$(date +%m/%d/%y)
12,$(date +%m/%d/%y)
13,
14,
15,
" "$T/queued"

# Document 11 disappears behind the engine's back (row and file), leaving
# its index entry behind.
dataset_sql "$D" "DELETE FROM profiles WHERE substr(rec,1,4)=x'0b000000'"
find "$D/storage" -name '00000011.*' -delete
run QLAdmin check "$D"
expect_rc "stale entry found" 3
expect_grep "stale entry named" "Text index entry 11 has no profile" "$T/out"
run QLAdmin index "$D"
expect_rc "index" 0
expect_out "index reports its count" "text index rebuilt: 1 document indexed
"
[ "$(entries)" = "12" ] && ok "rebuilt index" || fail "rebuilt index" "$(entries)"
run QLAdmin check "$D"
expect_rc "clean after the rebuild" 0

finish
