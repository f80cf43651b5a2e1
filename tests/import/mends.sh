#!/bin/bash
# The faults mended in the import, each where it would show:
#  - a line longer than 4095 characters whose tail looks like a line of its
#    own fails as one line (its tail is not imported);
#  - a document stored although its comment could not be written is in the
#    success log, not in the failure log, and the error log names it (a
#    rerun of the failure log would store it twice);
#  - a value with a character that has no Windows-1252 form fails its line
#    instead of being stored with "?" in its place;
#  - a value longer than its field is cut at a character boundary.
# (/del after the commit: del.sh; the failure log rerun: failures.sh.)
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset mends
printf 'type,1\ncreator,2\nname,3\nComment,"About "-3\n' >"$T/def.txt"
PAD=$(printf 'x%.0s' {1..4100})
{
  echo "MEMO,JSMITH,before"
  echo "MEMO,JSMITH,padded ${PAD:0:4076}MEMO,JSMITH,tail"
  echo "MEMO,JSMITH,after"
} >"$T/long.txt"
run_import "$T/long.txt" "$T/def.txt" /fail="$T/fail.log" /err="$T/err.log"
expect_rc "long line" 20
expect_text "the tail is no document" "1,before
2,after" "$(profiles DocNumber name)"
expect_file "the whole line in the failure log" "$(sed -n 2p "$T/long.txt")
" "$T/fail.log"

new_dataset mends
A=$(source_file a.txt)
printf 'MEMO,JSMITH,with a comment\n' >"$T/c.txt"
QL_FAULT=EngAddComment:1:-1:-16 run_import "$T/c.txt" "$T/def.txt" /log="$T/ok.log" /err="$T/err.log" /fail="$T/fail.log"
expect_rc "comment not written: a step failed" 20
expect_file "stored: in the success log" "Profile 1 added.
" "$T/ok.log"
expect_file "not in the failure log" "" "$T/fail.log"
expect_file "the error log names the document and what failed" "Error adding comment for profile 1.
  Error: (-1, -16) Comment in use
Profile 1 was added, but a later step failed (above): the line is not written to the failure log.
" "$T/err.log"
expect_text "the profile is there once" "1,with a comment" "$(profiles DocNumber name)"

new_dataset mends
printf 'MEMO,JSMITH,Price in ₹ rupees\nMEMO,JSMITH,Price in € euros\n' >"$T/ch.txt"
run_import "$T/ch.txt" "$T/def.txt" /err="$T/err.log"
expect_rc "no Windows-1252 form" 20
expect_text "only the storable value is stored" "1,Price in € euros" "$(profiles DocNumber name)"
expect_file "the refusal" "Value for field name holds a character that cannot be stored: Price in ₹ rupees
MEMO,JSMITH,Price in ₹ rupees
" "$T/err.log"

new_dataset mends
LONG=$(printf 'ü%.0s' {1..75})
printf 'MEMO,JSMITH,%s\n' "$LONG" >"$T/cut.txt"
run_import "$T/cut.txt" "$T/def.txt"
expect_rc "over-long name" 0
expect_text "cut to 70 characters, each whole" "$(printf 'ü%.0s' {1..70})" "$(profiles name)"
finish
