#!/bin/bash
# Document Specification Lists from a real command line over a small dataset
# made with QLAdmin: item classification (12a, list.txt, 12-30, 0012, a
# search split over three arguments), work lists, compound documents,
# ranges, the status filter and its reports, stops and NoDocuments.
. "$QL_SOURCE_DIR/tests/lib.sh"
F="$FIXTURES/doclist/fixtures"
D="$T/d"
"$ADMIN" create "$D" --code T1 >/dev/null || { echo "create failed"; exit 1; }
for table in doctypes applications users profiles; do
  "$QL_BIN_DIR/QLAdmin" load "$D" $table "$F/$table.csv" >/dev/null || { echo "load $table failed"; exit 1; }
done
cd "$T" || exit 1
printf 'Doc 12 page 3\n\n20\n' > list.txt

run ql-test-doclist /data="$D" /user=jones 12a list.txt 12-30 0012 '(smith' and 'jones)'
expect_rc "classification run" 0
expect_out "each item read by its kind" "Cannot open the Document List file: 12a
profile 12 smith and jones meeting
Error reading profile for document 0.
  Error: (-1, -101) Record not found
profile 20 smith alone
profile 12 smith and jones meeting
profile 20 smith alone
profile 30 jones with smith
profile 12 smith and jones meeting
profile 12 smith and jones meeting
profile 30 jones with smith
result 0
"

# The fix-location filter with reports: External and In Use are refused.
run ql-test-doclist /data="$D" /user=jones /flags=1AD wl cd61 10-
expect_out "work list, compound, open range, refusals" "profile 30 jones with smith
profile 12 smith and jones meeting
profile 60 compound head
profile 61 compound part
profile 12 smith and jones meeting
profile 20 smith alone
profile 30 jones with smith
 Document 40 is External.  It can't be processed by this utility.
 Document 50 is In Use.  It can't be processed by this utility.
profile 60 compound head
profile 61 compound part
result 0
"

# All refused (silently, without LF_REPORT_REFUSED): NoDocuments.
run ql-test-doclist /data="$D" /flags=0AD 40 50
expect_out "all refused" "result 512
"

# A stop ends a range and the walk, but a work list hands over every entry;
# its result is that of its last document.
run ql-test-doclist /data="$D" /user=jones /expand /stop=30 wl 20- 5
expect_out "work list goes on, range stops" "doc 30
doc 12
doc 20
doc 30
result 1
"
run ql-test-doclist /data="$D" /user=jones /expand /stop=12 wl 20- 5
expect_out "work list's last result stops the walk" "doc 30
doc 12
result 1
"
run ql-test-doclist /data="$D" /expand /stop=30 20- 5
expect_out "range stops at the routine's result" "doc 20
doc 30
result 1
"

# Search errors: unbalanced stops the walk (200); a user without a record
# skips WL; a bad range is reported and skipped.
run ql-test-doclist /data="$D" /expand 12 '(smith' and
expect_out "unbalanced search" "doc 12
ERROR: QuickSeek string missing close parentheses.  (smith and
result 200
"
run ql-test-doclist /data="$D" /expand wl 200-100 20
expect_out "no such user, bad range" "Error in finding user
  Error: (-1, -101) Record not found
Invalid Range. 200-100
doc 20
result 0
"

# Items that would select every document when read loosely (1--5, -0) or
# another document (4294967296 as 4294967295) select nothing and are
# reported; the walk goes on with the next item.
printf '12\n4294967296\n20\n' > big.txt
run ql-test-doclist /data="$D" /expand 1--5 -0 1-2-3 4294967296 cd4294967308 big.txt 30
expect_out "items that name no document" "Invalid Range. 1--5
Invalid Range. -0
Invalid Range. 1-2-3
Invalid Document Number. 4294967296
Invalid Document Number. cd4294967308
doc 12
Invalid Document Number. 4294967296
doc 20
doc 30
result 0
"

# /stat shows each document number on the status line.
run ql-test-doclist /data="$D" /flags=0FF 12
expect_grep "status line" "Doc:       12" "$T/out"
finish
