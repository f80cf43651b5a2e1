#!/bin/bash
# Run after run: the first bills every activity record, the second nothing,
# the third exactly the records made since; lines carry the document's
# client and matter by their field kinds (empty once the document is gone)
# and CSV quoting where a value needs it.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/billing/billing_fixture.bash"

new_dataset runs custom03.type=number custom04.type=date <<'CSV'
DocNumber,name,type,application,author,Custom01,Custom02,custom03,custom04
1,One,MEMO,WORD,JSMITH,ACME,M-1,42,12/24/26
2,Two,MEMO,WORD,JSMITH,"BIG, INC","SAY ""HI""",-7,
3,Three,MEMO,WORD,JSMITH,,,0,01/02/03
CSV
change "$D" MJONES JSMITH MJONES 1-3

bill "/data=$D"
expect_rc "first run" 0
expect_out "first run says what it billed" "3 activity records billed to $T/billing.csv.
"
expect_file "first run writes nothing on standard error" "" "$T/err"
expect_whole "first file" "$T/billing.csv"
# The lines, with the times the dataset recorded.
times=($(activity "$D" | cut -d, -f1))
expect_file "first lines" "time,user,document,client,matter,activity
${times[0]},MJONES,1,ACME,M-1,Profile changed
${times[1]},MJONES,2,\"BIG, INC\",\"SAY \"\"HI\"\"\",Profile changed
${times[2]},MJONES,3,,,Profile changed
" "$T/billing.csv"
expect_text "the dataset records the position and the size" \
  "done 3 $(stat -c %s "$T/billing.csv") $T/billing.csv" "$(state "$D")"

cp "$T/billing.csv" "$T/first.csv"
bill "/data=$D"
expect_rc "second run" 0
expect_out "second run has nothing to bill" "Nothing to bill.
"
expect_file "second run leaves the file as it was" "$(cat "$T/first.csv")
" "$T/billing.csv"

# New activity: documents 2, 1 and 3 changed again; then document 3's
# profile goes (taken out of the store here: no program of the suite
# deletes profiles yet), while its activity stays as history.
change "$D" JSMITH MJONES JSMITH 2
change "$D" JSMITH MJONES JSMITH 1
change "$D" JSMITH MJONES JSMITH 3
sqlite3 "$D/dataset.db" "DELETE FROM profiles WHERE id = 3"
bill "/data=$D" /client=3 /matter=4 /o=billing.csv
expect_rc "third run" 0
expect_out "third run bills the three new records" "3 activity records billed to $T/billing.csv.
"
expect_whole "third file" "$T/billing.csv"
expect_file "third run appends below the first lines, in stored order, by field kind" \
  "$(cat "$T/first.csv")
$(activity "$D" | awk -F, '$3 == 2 && $2 == "JSMITH" { print $1 }'),JSMITH,2,-7,,Profile changed
$(activity "$D" | awk -F, '$3 == 1 && $2 == "JSMITH" { print $1 }'),JSMITH,1,42,2026-12-24,Profile changed
$(activity "$D" | awk -F, '$3 == 3 && $2 == "JSMITH" { print $1 }'),JSMITH,3,,,Profile changed
" "$T/billing.csv"
expect_once "every record billed once" "$D" "$T/billing.csv"

# A new file for the next period: the old one is taken away after a finished
# run; the next run begins a new file with its header.
mv "$T/billing.csv" "$T/period1.csv"
change "$D" MJONES JSMITH MJONES 1-2
bill "/data=$D"
expect_rc "run after the file was taken away" 0
expect_whole "new file" "$T/billing.csv"
expect_text "new file holds only the new records" "3" "$(wc -l <"$T/billing.csv")"
expect_once "every record billed once over both files" "$D" "$T/period1.csv" "$T/billing.csv"
# Another file name: the same.
change "$D" JSMITH MJONES JSMITH 1
bill "/data=$D" "/o=$T/other.csv"
expect_rc "run into another file" 0
expect_once "once over three files" "$D" "$T/period1.csv" "$T/billing.csv" "$T/other.csv"

finish
