#!/bin/bash
# Summary mode: the heading line and two lines a document; a 9-digit
# document number widens the first column only; /comm adds the comment.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/print/print_fixture.bash"
# Location (absolute storage root + rule) must fit 68 characters, also for
# the 9-digit document: the dataset lives in a short directory.
S=$(mktemp -d /tmp/qlp.XXXXXX)
trap 'rm -rf "$S"' EXIT
cd "$S" || exit 1

new_dataset ds custom02.type=number
load ds users <<'CSV'
code,fullname
JDOE,John Doe
CSV
load ds profiles <<'CSV'
DocNumber,type,author,application,name,datecreated,Custom01,Custom02
7,MEMO,JDOE,WORD,Seventh,01/05/94,ABCDEFGHIJ,-42
123456789,LETTER,ASMITH,SHEET,Nine digits,12/31/99,X,123456
CSV
load ds comments <<'CSV'
DocNumber,text
7,A short comment
CSV

summary() {  # number date author type application custom1 custom2 name
  printf '%8s  %-12s  %-8s  %-8s  %-8s  %-10s  %s\n    %s\n' "$@"
}
{
  echo "Doc #     Date Created  Author    Doc Type  App Code  Custom 01   Custom 02   "
  summary 7 01/05/94 JDOE MEMO WORD ABCDEFGHIJ -42 Seventh
  summary 123456789 12/31/99 ASMITH LETTER SHEET X 123456 "Nine digits"
} >sum.expect
run QLPrnPro 1- /user=jdoe /data=ds /sum /o=sum.txt
expect_rc "summary: exit code" 0
expect_same "summary: nine digits widen the first column" sum.expect sum.txt

{
  echo "Doc #     Date Created  Author    Doc Type  App Code  Custom 01   Custom 02   "
  summary 7 01/05/94 JDOE MEMO WORD ABCDEFGHIJ -42 Seventh
  printf '\n%35s%s\n\n%s\n' "" "Comment" "A short comment"
} >comm.expect
run QLPrnPro 7 /user=jdoe /data=ds /SUMM /comm /vers /act /o=comm.txt
expect_same "summary: /comm after it, /vers and /act ignored" comm.expect comm.txt

# /stat with the summaries on the screen: the walk's "Doc: n" status line is
# blanked before each summary, so no summary line starts behind it (it would
# break at column 80 and push the rest of the screen down).
run QLPrnPro 1- /user=jdoe /data=ds /sum /stat
expect_rc "summary on the screen with /stat: exit code" 0
# The count line follows the last summary on a line of its own.
{ sed 's/ *$//' sum.expect; echo "2 documents: 2 printed, 0 failed."; } >screen.expect
if sed -n '4,$p' "$T/out" | sed 's/ *$//' | diff -u screen.expect - >"$T/diff"; then
  ok "summary on the screen with /stat: lines whole"
else
  fail "summary on the screen with /stat: lines whole" "$(cat -A "$T/diff")"
fi
finish
