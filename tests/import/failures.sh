#!/bin/bash
# Lines that fail, one of each kind, among lines that import: each failed
# line goes to the failure log whole (a line of 5000 characters too), its
# reasons to the error log, nothing of it is stored, and the run ends with
# exit code 20. Rerunning the failure log once the causes are fixed imports
# exactly the lines that failed.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset failures
cat >"$T/depts.txt" <<'TABLE'
"Accounts","MJONES"
"Legal","JSMITH"
TABLE
cat >"$T/def.txt" <<DEF
type,1,Y
creator,2
name,3
author,4,Y,$T/depts.txt
custom01,5,Y
custom03,6
datecreated,7
path,8
DEF
GOOD=$(source_file good.txt)
LATE=$(source_file late.txt)
LONGDIR=$T/src/$(printf 'd%.0s' {1..130})
mkdir -p "$LONGDIR"
printf 'long\n' >"$LONGDIR/f.txt"
LONGNAME=$(printf 'x%.0s' {1..4990})
{
  echo "MEMO,JSMITH,Good one,Legal,ACME,,,$GOOD"
  echo "MEMO,JSMITH,Too few fields"
  echo "MEMO,JSMITH,\"Unclosed quote,Legal,ACME,,,$GOOD"
  echo "BOGUS,JSMITH,Unknown type,Legal,ACME,,,$GOOD"
  echo "MEMO,NOBODY,Unknown creator,Legal,ACME,,,$GOOD"
  echo "MEMO,JSMITH,Bad custom date,Legal,ACME,13/45/99,,$GOOD"
  echo "MEMO,JSMITH,Bad date,Legal,ACME,,31/31/31,$GOOD"
  echo "MEMO,JSMITH,No translation,Research,ACME,,,$GOOD"
  echo "MEMO,JSMITH,Snowman ☃ here,Legal,ACME,,,$GOOD"
  echo "MEMO,JSMITH,Unknown client,Legal,NOSUCH,,,$GOOD"
  echo "MEMO,JSMITH,Missing file,Legal,ACME,,,$T/src/missing.txt"
  echo "MEMO,JSMITH,Path too long,Legal,ACME,,,$LONGDIR/f.txt"
  echo "MEMO,JSMITH,$LONGNAME,Legal,ACME,,,$GOOD"
  echo "MEMO,JSMITH,Last good one,Accounts,GLOBEX,,,$LATE"
} >"$T/list.txt"
run_import "$T/list.txt" "$T/def.txt" /log="$T/ok.log" /err="$T/err.log" /fail="$T/fail.log"
expect_rc "exit code: some lines failed" 20
expect_grep "count line" "14 lines: 2 imported, 12 failed." "$T/out"
# The missing file's line drew number 2 before its copy failed; a drawn
# number is not given back.
expect_file "success log" "Profile 1 added for file $GOOD.
Profile 3 added for file $LATE.
" "$T/ok.log"
expect_text "failure log: every failed line, whole and in order" \
  "$(sed -n '2,13p' "$T/list.txt")" "$(cat "$T/fail.log")"
expect_file "error log: the reasons" "MEMO,JSMITH,Too few fields,  Invalid formatted line in Text file.  Could not parse field 4.
MEMO,JSMITH,\"Unclosed quote,Legal,ACME,,,$GOOD,  Invalid formatted line in Text file.  Could not parse field 3.
Document Type (BOGUS) is not valid.
User code (NOBODY) is not valid.
Creator user (NOBODY) was invalid.  Could not initialize profile.
Could not find user NOBODY.
  Error: (-1, -101) Record not found
MEMO,JSMITH,Bad custom date,Legal,ACME,13/45/99,,$GOOD
Invalid Date Format.  [31/31/31]
MEMO,JSMITH,Bad date,Legal,ACME,,31/31/31,$GOOD
Translation Error: \"Research\" is not in table and no default is supplied
Value for field name holds a character that cannot be stored: Snowman ☃ here
MEMO,JSMITH,Snowman ☃ here,Legal,ACME,,,$GOOD
Custom 01 (NOSUCH) is not valid.
Error calling the Copy OAM.
     Source file: $T/src/missing.txt
     Dest.  file: $D/storage/MEMO/0/00000002.001
  Error: (-1, -108) File does not exist
The path $LONGDIR/f.txt is longer than 139 characters: the file cannot be named.
MEMO,JSMITH,Path too long,Legal,ACME,,,$LONGDIR/f.txt
Line 13 of the Text file is longer than 4095 characters.  Could not import it.
" "$T/err.log"
# A custom date's message is shown on the screen, as the field's packing does.
expect_grep "custom date on the screen" "Invalid date given for Custom 03 code.  13/45/99" "$T/out"
expect_text "profiles" "1,Good one,JSMITH
3,Last good one,MJONES" "$(profiles DocNumber name author)"
expect_text "stored files" "MEMO/0/00000001.001: doc good.txt
MEMO/0/00000003.001: doc late.txt" "$(stored "$D")"
expect_clean "QLAdmin check" "$D"

# The causes fixed: the type, the user, the client, the department, the
# missing file; the other lines are corrected in the failure log itself.
printf 'code,description,retention_days,retention_action,index,maxversions\nBOGUS,Was unknown,0,,N,0\n' | load "$D" doctypes
printf 'code,fullname\nNOBODY,Now known\n' | load "$D" users
printf 'field,value,qualifier,description\n1,NOSUCH,,Now a client\n' | load "$D" customlookups
printf '"Accounts","MJONES"\n"Legal","JSMITH"\n"Research","JSMITH"\n' >"$T/depts.txt"
printf 'doc missing\n' >"$T/src/missing.txt"
sed -i -e 's/^MEMO,JSMITH,Too few fields$/MEMO,JSMITH,Too few fields,Legal,ACME,,,""/' \
  -e 's/"Unclosed quote,/"Unclosed quote",/' -e 's|,13/45/99,|,12/31/99,|' -e 's|,31/31/31,|,12/31/31,|' \
  -e 's/Snowman ☃ here/Snowman here/' -e "s|$LONGDIR/f.txt|$T/src/good.txt|" \
  -e "s/$LONGNAME/A shorter name/" "$T/fail.log"
cp "$T/fail.log" "$T/retry.txt"
run_import "$T/retry.txt" "$T/def.txt" /log="$T/ok2.log" /err="$T/err2.log" /fail="$T/fail2.log"
expect_rc "the failure log rerun" 0
expect_grep "rerun count line" "12 lines: 12 imported, 0 failed." "$T/out"
expect_file "nothing fails the second time" "" "$T/fail2.log"
expect_text "exactly the failed lines are added" "4,Too few fields
5,Unclosed quote
6,Unknown type
7,Unknown creator
8,Bad custom date
9,Bad date
10,No translation
11,Snowman here
12,Unknown client
13,Missing file
14,Path too long
15,A shorter name" "$(profiles DocNumber name | sed -n '3,$p')"
expect_clean "QLAdmin check after the rerun" "$D"
finish
