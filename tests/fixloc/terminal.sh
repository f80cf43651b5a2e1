#!/bin/bash
# QLFixLF on a real terminal (an 80 x 25 tmux pane): /noval without a value
# clears the screen, shows the banner again and asks for the pair (an empty
# line asked again, a typed Backspace works); /stat shows the walk on the
# status line during a rebuild, the exit handler blanks it; an interrupt
# while the program waits ends it with exit code 3 and its logs closed; the
# "   Exiting ..." box; the terminal is given back every time.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
. "$QL_SOURCE_DIR/tests/print/tmux_pane.bash"
trap 'pane_cleanup; rm -rf "$SHORT"' EXIT
cd "$T" || exit 1

BANNER="
                        Quillon QLFixLF  Version 4.0-20
                 Quillon batch utilities for document datasets"

# Hand-made Locations below the storage root (texts in the Windows form).
P="$SHORT/pairs/storage/"
new_dataset pairs <<CSV
DocNumber,name,type,application,author,Location,File,source
1,First,MEMO,WORD,JSMITH,${P}F:\\DOCS\\LEGAL\\,a.doc,
2,Second,MEMO,WORD,JSMITH,${P}F:\\OTHER\\,b.doc,
CSV
locations() { columns "$D" DocNumber Location | sed "s|$P|S/|"; }

# The prompted pair: "From Value: " on an emptied screen under the banner,
# an empty line asks again, "F:\DOCX" Backspace "S" gives "F:\DOCS".
start QLFixLF /noval "'/data=$D'" "'/log=$T/pair.log'" 1-2
wait_for "pair: From asked" "From Value:" || exit 1
expect_text "pair: banner shown once, then the question" "$BANNER

From Value:" "$(screen | sed -n 1,5p)"
keys Enter
for i in $(seq 100); do [ "$(screen | grep -c '^From Value:')" = 2 ] && break; sleep 0.1; done
keys 'F:\DOCX' BSpace 'S' Enter
wait_for "pair: To asked" "To Value:" || exit 1
keys 'G:\DOCS' Enter
wait_for "pair: exit box" "Exiting ..." || exit 1
expect_text "pair: the answers as typed" "$BANNER

From Value:

From Value: F:\\DOCS
To Value: G:\\DOCS" "$(screen | sed -n 1,8p)"
expect_box "pair: exit box drawn" qlfixlf
keys Enter
finished "pair" 0
expect_text "pair: Locations" '1,S/G:\DOCS\LEGAL\
2,S/F:\OTHER\' "$(locations)"
expect_text "pair: success log" 'Doc Number: 1
  Old Profile Loc: S/F:\DOCS\LEGAL\
  New Profile Loc: S/G:\DOCS\LEGAL\' "$(sed "s|$P|S/|" "$T/pair.log")"

# An interrupt at the prompted pair: exit code 3 before any log is made
# (the pair is asked while the switches are read, before the start-up).
start QLFixLF /noval "'/data=$D'" "'/log=$T/never.log'" 1-2
wait_for "interrupt at the pair: From asked" "From Value:" || exit 1
keys 'H:'
keys C-c
finished "interrupt at the pair" 3
[ ! -e "$T/never.log" ] && ok "interrupt at the pair: no log" || fail "interrupt at the pair: no log" "$(ls -l "$T/never.log")"
expect_text "interrupt at the pair: nothing changed" '1,S/G:\DOCS\LEGAL\
2,S/F:\OTHER\' "$(locations)"

# A rebuild under new path rules with /stat. The list comes from a named
# pipe, so the walk waits after document 1 with its status line showing.
new_dataset rebuild <<CSV
DocNumber,name,type,application,author,custom03,source
1,One,MEMO,WORD,JSMITH,K1,$(source_file 1)
2,Two,MEMO,WORD,JSMITH,K2,$(source_file 2)
3,Three,MEMO,WORD,JSMITH,K3,$(source_file 3)
CSV
admin set "$D" location_rule='arch/{custom03}'
S="$D/storage/"
list_open "$T/list"
start QLFixLF /stat "'/data=$D'" "'/log=$T/stat.log'" "'/err=$T/stat.err'" list
list_feed 1
# Document 1's file moved: the mover's status line stands on row 4.
wait_for "stat: status line during the rebuild" "Moving file: 00000001.001" || exit 1
expect_text "stat: status line in place" "$BANNER
Moving file: 00000001.001" "$(screen | sed -n 1,4p)"
list_feed 2
list_close
wait_for "stat: exit box" "Exiting ..." || exit 1
expect_text "stat: the count line in the status line's place at the end" \
  "2 documents: 2 corrected, 0 failed." "$(screen | sed -n 4p)"
keys Enter
finished "stat" 0
expect_file "stat: success log" "Path for Document 1 rebuilt according to the control file.
  Old Profile path: ${S}MEMO/0/00000001.001
  New Profile path: ${S}arch/K1/00000001.001
Path for Document 2 rebuilt according to the control file.
  Old Profile path: ${S}MEMO/0/00000002.001
  New Profile path: ${S}arch/K2/00000002.001
" "$T/stat.log"
expect_file "stat: error log empty" "" "$T/stat.err"

# An interrupt while the walk waits at "Would you like to exit? [Y/N] ":
# exit code 3, what was done before stays done and logged, the logs closed.
# (Document 3 was not in the list of the run above: it is still in MEMO/0.)
admin set "$D" location_rule='new/{custom03}'
list_open "$T/list"
start QLFixLF /stat "'/data=$D'" "'/log=$T/int.log'" "'/err=$T/int.err'" list
list_feed 1
wait_for "interrupt: document 1 done" "Moving file: 00000001.001" || exit 1
keys x
feed_until_question '00000000%s.001'
wait_for "interrupt: question asked" "Would you like to exit? [Y/N]" || exit 1
keys C-c
finished "interrupt" 3
list_close
expect_grep "interrupt: document 1 logged" "  New Profile path: ${S}new/K1/00000001.001" "$T/int.log"
if grep -q "Document 3 " "$T/int.log"; then fail "interrupt: document 3 untouched" "$(cat "$T/int.log")"; else ok "interrupt: document 3 untouched"; fi
expect_file "interrupt: error log empty" "" "$T/int.err"
expect_text "interrupt: document 3 not moved" "${S}MEMO/0/" "$(columns "$D" DocNumber Location | sed -n 's/^3,//p')"
expect_clean "interrupt: dataset and files agree" "$D"

pane_finish
