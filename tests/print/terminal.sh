#!/bin/bash
# QLPrnPro on a real terminal (an 80 x 25 tmux pane): the usage text waits
# at "Press a key to continue....." in its middle; a page printed to the
# screen scrolls, its rows whole (78 columns, none broken at column 80);
# summaries with /stat on the screen keep their lines whole; the
# "   Exiting ..." box; exit codes 0, 1, 255, and 3 for a key during the walk
# answered with y (the output file then closed with what was printed); an
# interrupt at a wait ends with 3; the terminal is given back every time.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/print/print_fixture.bash"
. "$QL_SOURCE_DIR/tests/print/tmux_pane.bash"
cd "$T" || exit 1

new_dataset ds
load_screen ds NUM 0 "0 0" "22 0" - 7 "0 2" "22 2" -
load ds users <<'CSV'
code,fullname,screen
JDOE,John Doe,NUM
CSV
load ds profiles <<'CSV'
DocNumber,type,author,application,name,datecreated
1,MEMO,JDOE,WORD,First document,01/05/94
2,MEMO,JDOE,WORD,Second document,01/06/94
3,LETTER,JDOE,WORD,Third document,01/07/94
CSV
BANNER="
                       Quillon QLPrnPro  Version 4.0-13
                 Quillon batch utilities for document datasets"

# The usage text: its first part, the wait, then the rest after a key.
start QLPrnPro "'/?'"
wait_for "usage: waits for a key" "Press a key to continue....." || exit 1
expect_text "usage: first part" "$BANNER

  Quillon utility to Print a profile to a file.
        For use with Quillon 4.0 for Windows.

     USAGE:  qlprnpro <Document Specification List>

         Required switches:
             /user=<user code>

         Optional switches:
             /data=<Quillon dataset path>
             /err=<Error file name>
             /o=<Output file>
             /strdir=<Quillon strings directory>
Press a key to continue....." "$(screen | sed -n 1,18p)"
keys x
wait_for "usage: exit box" "Exiting ..." || exit 1
expect_text "usage: the rest in place of the wait line" "             /add           (Print the additional information screen)
             /comm          (Print Full Comment)
             /vers          (Print Version History)
             /act           (Print Activity Log)
             /nopro         (No Profile and Additional Info)
             /sum           (2-line Summary Display)
             /stat          (Show Status Display)
             /ff            (Append a Form Feed to the output)" "$(screen | sed -n '/^             \/add /,$p')"
expect_box "usage: exit box drawn" qlprnpro
keys Enter
finished "usage" 1

# One page on the screen: banner (3 rows) + "\n" + 24 page rows + "\n" is
# more than 25 rows, so the top scrolls away; the final screen (printed
# back after the end) is the last 24 rows written, none broken, the count
# line last.
run QLPrnPro 1 /user=jdoe /data=ds /o=page.txt
{ printf '%s\n' "$BANNER"; cat page.txt; echo "1 document: 1 printed, 0 failed."; } |
  sed 's/ *$//' | tail -n 24 >page.expect
start QLPrnPro 1 /user=jdoe /data=ds
wait_for "page: exit box" "Exiting ..." || exit 1
expect_box "page: exit box drawn" qlprnpro
keys Enter
finished "page" 0
# After the end the final screen stands in the normal scroll-back.
expect_text "page: rows whole, scrolled" "$(cat page.expect)" "$(screen | sed -n 1,24p)"

# Two documents on the screen: the form feed between them is a blank cell on the
# screen and never reaches the terminal as a control byte, so the final
# screen in the scroll-back keeps every row in its place.
run QLPrnPro 1 2 /user=jdoe /data=ds /nopro /comm /ff /o=pages.txt
# The count line goes on a row of its own after the last form feed.
{ printf '%s\n' "$BANNER"; tr '\f' ' ' <pages.txt; echo; echo "2 documents: 2 printed, 0 failed."; } |
  sed 's/ *$//' | tail -n 24 >pages.expect
start QLPrnPro 1 2 /user=jdoe /data=ds /nopro /comm /ff
wait_for "pages: exit box" "Exiting ..." || exit 1
keys Enter
finished "pages" 0
expect_text "pages: form feed leaves the rows in place" "$(cat pages.expect)" "$(screen | sed -n 1,24p)"

# Summaries on the screen with /stat: each line whole, no "Doc: n" before it.
start QLPrnPro 1-3 /user=jdoe /data=ds /sum /stat
wait_for "summary: exit box" "Exiting ..." || exit 1
keys Enter
finished "summary" 0
expect_text "summary: lines whole" "$BANNER
Doc #     Date Created  Author    Doc Type  App Code  Custom 01   Custom 02
       1  01/05/94      JDOE      MEMO      WORD
    First document
       2  01/06/94      JDOE      MEMO      WORD
    Second document
       3  01/07/94      JDOE      LETTER    WORD
    Third document" "$(screen | sed -n 1,10p)"

# A list that finds nothing: the message, the box, exit code 255.
start QLPrnPro 500 /user=jdoe /data=ds
wait_for "nothing found: exit box" "Exiting ..." || exit 1
expect_text "nothing found: message" "Error reading profile for document 500.
  Error: (-1, -101) Record not found" "$(screen | sed -n 4,5p)"
keys Enter
finished "nothing found" 255

# A key during the walk and y at the question: exit code 3, the output file
# closed with what was printed before. The list comes from a named pipe, so
# the walk waits between documents 1 and 2 until the key is typed.
list_open "$T/list"
start QLPrnPro list /user=jdoe /data=ds /sum /stat /o=abort.txt
list_feed 1
wait_for "abort: document 1 on the status line" "Doc:        1" || exit 1
keys x
feed_until_question 'Doc:        %s'
wait_for "abort: question asked" "Would you like to exit? [Y/N]" || exit 1
keys y
wait_for "abort: answer shown" "Would you like to exit? [Y/N]  Yes" || exit 1
wait_for "abort: exit box" "Exiting ..." || exit 1
keys Enter
finished "abort" 3
list_close
if head -n 3 abort.txt | diff -u - <(printf '%s\n' \
    "Doc #     Date Created  Author    Doc Type  App Code  Custom 01   Custom 02   " \
    "       1  01/05/94      JDOE      MEMO      WORD                  " \
    "    First document") >"$T/diff"; then
  ok "abort: output file closed with the first summary"
else
  fail "abort: output file closed with the first summary" "$(cat -A "$T/diff")"
fi

# An interrupt (Ctrl+C) while the usage text waits: exit code 3, no box.
start QLPrnPro "'/?'"
wait_for "interrupt: waits for a key" "Press a key to continue....." || exit 1
keys C-c
finished "interrupt" 3

pane_finish
