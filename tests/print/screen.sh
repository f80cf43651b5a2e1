#!/bin/bash
# Screens that show nothing, an item on the last main-screen row, and the
# user or screen that cannot be found.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/print/print_fixture.bash"
cd "$T" || exit 1

new_dataset ds
load_screen ds EMPTY 0 - - - 7 - - -
load_screen ds LOW 0 "0 23" "22 23" -
load ds users <<'CSV'
code,fullname,screen
JDOE,John Doe,EMPTY
LOW,Low Row,LOW
GONE,Screen Gone,NOSUCH
CSV
load ds profiles <<'CSV'
DocNumber,type,author,name
12,MEMO,JDOE,Report
CSV

# Every screen byte 0: the title row and 23 blank rows, then the empty line.
run QLPrnPro 12 /user=jdoe /data=ds /o=empty.txt
expect_rc "hidden: exit code" 0
{ printf '\n'; title_row DS; blank_rows 23; printf '\n'; } >main.expect
expect_same "hidden: only the title" main.expect empty.txt

# Row 23 of the main screen is page row 24: printed only with /add, after
# the empty line, beside the additional-information title.
run QLPrnPro 12 /user=low /data=ds /o=low.txt
expect_same "row 23: not without /add" main.expect low.txt
run QLPrnPro 12 /user=low /data=ds /add /o=lowadd.txt
{ printf '\n'; title_row DS; blank_rows 23; printf '\n'
  row '%-22s%-5s%s' "Document Number" 12 "Additional Information"
  blank_rows 11; } >add.expect
expect_same "row 23: page row 24 with /add" add.expect lowadd.txt

# A user that does not exist, and one whose screen does not.
run QLPrnPro 12 /user=nobody /data=ds /o=x.txt
expect_rc "unknown user: exit code" 1
expect_grep "unknown user: message" "Error in finding user NOBODY" "$T/out"
expect_grep "unknown user: engine error" "  Error: (-1, -101) Record not found" "$T/out"
run QLPrnPro 12 /user=gone /data=ds /err=err.txt
expect_rc "unknown screen: exit code" 1
expect_file "unknown screen: error log" "Error in finding screen NOSUCH
  Error: (-1, -101) Record not found
" err.txt
finish
