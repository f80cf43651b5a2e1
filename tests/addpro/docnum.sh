#!/bin/bash
# /docnum gives the first file's document the number (one that no
# document has, below the number the dataset would give next); the other
# files get new numbers; the number is used up by the first file, added or
# not.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset docnum
printf 'DocNumber,name,type,application,author,source\n10,Ten,MEMO,WORD,JSMITH,%s\n' \
  "$(source_file 10)" | load "$D" profiles
infile a.txt
infile b.txt
infile c.txt

addpro /user=jsmith /type=memo /app=word /docnum=5 /log="$T/ok.log" "$IN/*.txt"
expect_rc "three files: exit code" 0
# Checking the number drew 11 from the dataset: the others get 12 and 13.
expect_file "three files: the first one numbered" "Document 5 ($IN/a.txt) successfully added
Document 12 ($IN/b.txt) successfully added
Document 13 ($IN/c.txt) successfully added
" "$T/ok.log"
expect_text "three files: the profiles" "5,5,MEMO/0/,00000005.001
10,10,MEMO/0/,00000010.001
12,12,MEMO/0/,00000012.001
13,13,MEMO/0/,00000013.001" \
  "$(columns "$D" DocNumber HomeDocNumber Location File | sed "s|$D/storage/||")"
expect_clean "three files: QLAdmin check" "$D"

# The first file not added: its message names the number, which is then
# gone; the next file gets a new number.
wpfile 51 d.wp type=memo
addpro /user=jsmith /type=!WPTYPE /app=word /docnum=6 /log="$T/ok.log" /err="$T/err.log" \
  "$IN/a.txt" "$IN/d.wp"
expect_rc "first file refused: exit code 20" 20
expect_grep "first file refused: the number in its message" "Document 6 $IN/a.txt not added." \
  "$T/err.log"
expect_text "first file refused: no document 6" "" "$(columns "$D" DocNumber | grep -x 6)"
# (Checking the number drew 14.)
expect_file "first file refused: the next one gets a new number" \
  "Document 15 ($IN/d.wp) successfully added
" "$T/ok.log"
expect_clean "first file refused: QLAdmin check" "$D"

finish
