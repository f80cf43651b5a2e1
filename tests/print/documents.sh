#!/bin/bash
# Several documents: form feeds between pages, /ff, /nopro, summaries, the
# output file, the exit codes of a list that finds nothing and of usage
# errors.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/print/print_fixture.bash"
cd "$T" || exit 1

new_dataset ds
load_screen ds NUM 0 "0 0" "22 0" -
load ds users <<'CSV'
code,fullname,screen
JDOE,John Doe,NUM
CSV
load ds profiles <<'CSV'
DocNumber,type,author,application,name,datecreated
1,MEMO,JDOE,WORD,First document,01/05/94
2,MEMO,JDOE,WORD,Second document,01/06/94
CSV

page() {  # the page of document $1
  printf '\n'; title_row DS; row '%-22s%s' "Document Number" "$1"; blank_rows 22; printf '\n'
}

run QLPrnPro 1 2 /user=jdoe /data=ds /o=two.txt
expect_rc "two pages: exit code" 0
{ page 1; printf '\f'; page 2; } >two.expect
expect_same "two pages: one form feed between" two.expect two.txt

run QLPrnPro 1-2 /user=jdoe /data=ds /ff /o=ff.txt
{ page 1; printf '\f'; page 2; printf '\f'; } >ff.expect
expect_same "two pages: /ff adds one at the end" ff.expect ff.txt

# /nopro: one centred identification line a document.
run QLPrnPro 1 2 /user=jdoe /data=ds /nopro /o=nopro.txt
printf '%24s%s\n\f%24s%s\n' "" "Dataset: DS  Document Number: 1" "" "Dataset: DS  Document Number: 2" >nopro.expect
expect_same "nopro: identification lines" nopro.expect nopro.txt

# Summaries: no form feed between documents; /nopro and /add change nothing.
run QLPrnPro 1 2 /user=jdoe /data=ds /sum /nopro /add /o=sum.txt
expect_file "summary: no form feeds" "Doc #     Date Created  Author    Doc Type  App Code  Custom 01   Custom 02   
       1  01/05/94      JDOE      MEMO      WORD                  
    First document
       2  01/06/94      JDOE      MEMO      WORD                  
    Second document
" sum.txt

# /o naming an existing file: created anew.
printf 'old text that must go\n%.0s' {1..50} >old.txt
run QLPrnPro 2 /user=jdoe /data=ds /o=old.txt
page 2 >old.expect
expect_same "output file: emptied first" old.expect old.txt

# /o=CON in any case: the pages go to the screen.
for con in CON con Con; do
  run QLPrnPro 1 /user=jdoe /data=ds "/o=$con"
  expect_rc "/o=$con: exit code" 0
  expect_grep "/o=$con: page on the screen" "Document Number       1" "$T/out"
  [ ! -e "$con" ] && ok "/o=$con: no file" || fail "/o=$con: no file" "a file $con was made"
done

# A list that finds no document: exit code 255, nothing printed.
run QLPrnPro 500 /user=jdoe /data=ds /o=none.txt
expect_rc "nothing found: exit code" 255
expect_file "nothing found: empty output" "" none.txt
expect_grep "nothing found: reported" "Error reading profile for document 500." "$T/out"
run QLPrnPro 600-700 /user=jdoe /data=ds /SUMM /o=none.txt
expect_rc "empty range: exit code" 255

# The output file that cannot be created.
run QLPrnPro 1 /user=jdoe /data=ds /o=nodir/out.txt
expect_rc "output not created: exit code" 2
expect_grep "output not created: message" "Cannot open the output file: nodir/out.txt" "$T/out"
run QLPrnPro 1 /user=jdoe /data=ds /err=nodir/err.txt
expect_rc "error log not created: exit code" 2
expect_grep "error log not created: message" "Cannot open the error file: nodir/err.txt" "$T/out"

# /stat shows each document on the status line (live in tests/print/
# terminal.sh); the count line takes the status line's place at the end.
# /DEBUG turns it off and dumps the comment buffer before the comment.
run QLPrnPro 1 2 /user=jdoe /data=ds /stat /o=stat.txt
expect_text "/stat: the count line ends the status line" "2 documents: 2 printed, 0 failed." \
  "$(tail -n 1 "$T/out")"
if grep -q "Doc:  " "$T/out"; then fail "/stat: no status left over" "$(cat "$T/out")"; else ok "/stat: no status left over"; fi
run QLPrnPro 1 /user=jdoe /data=ds /stat /DEBUG /comm /o=debug.txt
if grep -q "Doc:  " "$T/out"; then fail "/DEBUG: no status line" "$(cat "$T/out")"; else ok "/DEBUG: no status line"; fi
expect_grep "/DEBUG: buffer length" "Buffer length: 0" "$T/out"

# A document that cannot be read goes to the error log; the run goes on.
run QLPrnPro 3 1 /user=jdoe /data=ds /nopro /err=err.txt /o=out.txt
expect_rc "error log: exit code (a document failed)" 20
expect_grep "error log: count line" "2 documents: 1 printed, 1 failed." "$T/out"
expect_file "error log: the unreadable document" "Error reading profile for document 3.
  Error: (-1, -101) Record not found
" err.txt
expect_grep "error log: the next document printed" "Dataset: DS  Document Number: 1" out.txt

# Usage errors.
run QLPrnPro /user=jdoe /data=ds
expect_rc "no list: exit code" 1
expect_grep "no list: message" "Required argument(s) missing." "$T/out"
expect_grep "no list: usage" "USAGE:  qlprnpro <Document Specification List>" "$T/out"
expect_grep "no list: usage after the pause" "/ff            (Append a Form Feed to the output)" "$T/out"
run QLPrnPro 1 /data=ds
expect_rc "no user: exit code" 1
expect_grep "no user: message" "The /USER switch is required but was not given." "$T/out"
run QLPrnPro 1 /user=jdoe /data=ds /?
expect_rc "help: exit code" 1
run QLPrnPro 1 /user=jdoe /data=ds /sum=1
expect_rc "flag with a value: exit code" 1

# Another copy running for this user (waiting in the read of its list, a
# named pipe): refused with exit code 6, nothing printed.
hold_running QLPrnPro "$T/held.in" /user=jdoe /data=ds /o=held.txt
expect_second_copy "second copy" QLPrnPro 1 /user=jdoe /data=ds /o=second.txt
if [ -e second.txt ]; then fail "second copy: no output file" "$(cat second.txt)"; else ok "second copy: no output file"; fi
release_running
expect_text "first copy: the list named nothing" 255 "$held_rc"
finish
