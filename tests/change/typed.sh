#!/bin/bash
# QLChgPro without /chg: the changes are typed (answers from standard input).
# Refused field names and values are asked again, an unparsable date too,
# an empty date is accepted; the table is shown on a cleared screen and the
# answer to the confirmation decides.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

build() {
  new_dataset typed location_rule='docs/{docnum/1000}' <<CSV
DocNumber,name,type,application,author,daterevised,source
1,Old Report,MEMO,WORD,JSMITH,01/05/94,$(source_file 1)
2,Other,LETTER,WORD,MJONES,,$(source_file 2)
CSV
}

BANNER="
                       Quillon QLChgPro  Version 4.0-20
                 Quillon batch utilities for document datasets"

build
printf '%s\n' nosuch type note memo xyz letter daterevised 13/13/95 '' 2/1/95 '' y >"$T/answers"
STDIN=$T/answers run QLChgPro /data="$D" /log="$T/chg.log" 1-2
expect_rc "typed changes: exit code" 0
expect_out "typed changes: transcript" "$BANNER

Please enter the information to change.  Leave Field name blank when done.

Field name: nosuch
nosuch is not a valid field name.

Field name: type
From      : note
Document Type (note) is not valid.
From      : memo
  To      : xyz
Document Type (xyz) is not valid.
  To      : letter

Field name: daterevised
From      : 13/13/95
Invalid Date Format.  [13/13/95]
From      :
  To      : 2/1/95

Field name:
                     Quillon Change Profile Fields Utility

Field Name   From Value                       To Value
------------ -------------------------------- --------------------------------
type         MEMO                             LETTER
daterevised                                   02/01/95

    Confirm to make these changes. y
2 documents: 2 changed, 0 failed.
"
expect_text "typed changes: profiles" "1,LETTER,01/05/94
2,LETTER,02/01/95" "$(columns "$D" DocNumber type daterevised)"
expect_file "typed changes: success log" "Doc: 1 Field: type  Changed from: MEMO to LETTER
Doc: 2 Field: daterevised  Changed from:  to 02/01/95
" "$T/chg.log"

# N at the confirmation: nothing is changed, the run ends normally.
build
"$ADMIN" dump "$D" profiles >"$T/before.csv"
printf '%s\n' name Old New '' n >"$T/answers"
STDIN=$T/answers run QLChgPro /data="$D" /log="$T/chg.log" 1-2
expect_rc "declined: exit code" 0
"$ADMIN" dump "$D" profiles >"$T/after.csv"
cmp -s "$T/before.csv" "$T/after.csv" && ok "declined: nothing changed" || fail "declined: nothing changed" "$(diff "$T/before.csv" "$T/after.csv")"
expect_file "declined: empty log" "" "$T/chg.log"

# No change entered: the run stops before the table.
printf '\n' >"$T/answers"
STDIN=$T/answers run QLChgPro /data="$D" 1-2
expect_rc "nothing entered: exit code" 0
if grep -q "Field Name   From Value" "$T/out"; then fail "nothing entered: no table" "$(cat "$T/out")"; else ok "nothing entered: no table"; fi

# End of input while a value is asked: the run ends as a user abort.
printf '%s\n' name Old >"$T/answers"
STDIN=$T/answers run QLChgPro /data="$D" 1-2
expect_rc "input ends: user abort" 3
"$ADMIN" dump "$D" profiles >"$T/after.csv"
cmp -s "$T/before.csv" "$T/after.csv" && ok "input ends: nothing changed" || fail "input ends: nothing changed" "$(diff "$T/before.csv" "$T/after.csv")"

# A typed value too long or with a character that cannot be stored is asked
# again; the value typed next is the one used.
build
x81=$(printf 'x%.0s' $(seq 81))
printf '%s\n' name "$x81" Old "N$(printf '\377')w" New '' y >"$T/answers"
STDIN=$T/answers run QLChgPro /data="$D" /log="$T/chg.log" 1-2
expect_rc "unstorable typed values: exit code" 0
expect_grep "unstorable typed values: long From refused" "Value longer than 80 characters: ${x81:0:20}..." "$T/out"
expect_grep "unstorable typed values: odd byte refused" "Value holds a character that cannot be stored: N$(printf '\377')w" "$T/out"
expect_text "unstorable typed values: From and To asked twice" "2 2" \
  "$(grep -c '^From      :' "$T/out") $(grep -c '^  To      :' "$T/out")"
expect_file "unstorable typed values: the accepted ones applied" "Doc: 1 Field: name  Changed from: Old Report to New Report
" "$T/chg.log"

# Fifteen typed changes: no sixteenth field name is asked, so the next
# answer is the confirmation.
: >"$T/answers"
for i in $(seq 15); do printf 'name\nOld%s\nNew\n' "$i" >>"$T/answers"; done
printf 'y\n' >>"$T/answers"
STDIN=$T/answers run QLChgPro /data="$D" 1-2
expect_rc "fifteen typed: exit code" 0
expect_text "fifteen typed: fifteen field names asked" 15 "$(grep -c '^Field name:' "$T/out")"
expect_grep "fifteen typed: the last one shown" "name         Old15                            New" "$T/out"

finish
