#!/bin/bash
# QLChgPro /chg changes by value kind, one fresh dataset per case: each row
# gives the switches, the profiles afterwards (DocNumber, name, type, author,
# daterevised, InUse, Location) and the success log.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

# Five documents; 4 is In Use, 5 is External. The path rule does not depend
# on any field changed here, so no file moves.
build() {
  new_dataset values location_rule='docs/{docnum/1000}' <<CSV
DocNumber,name,type,application,author,daterevised,InUse,status,Location,File,source
1,Old Report,MEMO,WORD,JSMITH,01/05/94,N,I,,,$(source_file 1)
2,Old Old,MEMO,WORD,JSMITH,,N,I,,,$(source_file 2)
3,,LETTER,WORD,MJONES,,N,I,,,$(source_file 3)
4,In use memo,MEMO,WORD,JSMITH,,Y,I,,,$(source_file 4)
5,External memo,MEMO,WORD,JSMITH,,N,E,/elsewhere/,ext.doc,
CSV
}

# check_case NAME "SWITCHES" EXPECTED_PROFILES EXPECTED_LOG
check_case() {
  local name=$1 switches=$2 profiles=$3 log=$4
  build
  # shellcheck disable=SC2086
  run QLChgPro /data="$D" /nc /log="$T/chg.log" $switches 1-10
  expect_rc "$name: exit code" 0
  expect_text "$name: profiles" "$profiles" "$(columns "$D" DocNumber name type author daterevised InUse Location | sed "s|$D/storage/|S/|")"
  expect_file "$name: success log" "$log" "$T/chg.log"
  expect_clean "$name: dataset consistent" "$D"
}

check_case "type MEMO -> LETTER typed in lower case" "/chg=type,memo,letter" \
"1,Old Report,LETTER,JSMITH,01/05/94,N,S/docs/0/
2,Old Old,LETTER,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,LETTER,JSMITH,,N,/elsewhere/" \
"Doc: 1 Field: type  Changed from: MEMO to LETTER
Doc: 2 Field: type  Changed from: MEMO to LETTER
Doc: 5 Field: type  Changed from: MEMO to LETTER
"
expect_grep "upper-cased in the change table" "type         MEMO                             LETTER" "$T/out"

check_case "name Old -> New, first occurrence only" "/chg=name,Old,New" \
"1,New Report,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,New Old,MEMO,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" \
"Doc: 1 Field: name  Changed from: Old Report to New Report
Doc: 2 Field: name  Changed from: Old Old to New Old
"

check_case "name * sets every name (In Use passed over)" "/chg=name,*,NewTitle" \
"1,NewTitle,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,NewTitle,MEMO,JSMITH,,N,S/docs/0/
3,NewTitle,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,NewTitle,MEMO,JSMITH,,N,/elsewhere/" \
"Doc: 1 Field: name  Changed from: Old Report to NewTitle
Doc: 2 Field: name  Changed from: Old Old to NewTitle
Doc: 3 Field: name  Changed from:  to NewTitle
Doc: 5 Field: name  Changed from: External memo to NewTitle
"

check_case "name with an empty From sets only empty names" "/chg=name,,NewTitle" \
"1,Old Report,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,Old Old,MEMO,JSMITH,,N,S/docs/0/
3,NewTitle,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" \
"Doc: 3 Field: name  Changed from:  to NewTitle
"

check_case "daterevised with an empty From fills only missing dates" "/chg=daterevised,,2/1/95" \
"1,Old Report,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,Old Old,MEMO,JSMITH,02/01/95,N,S/docs/0/
3,,LETTER,MJONES,02/01/95,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,02/01/95,N,/elsewhere/" \
"Doc: 2 Field: daterevised  Changed from:  to 02/01/95
Doc: 3 Field: daterevised  Changed from:  to 02/01/95
Doc: 5 Field: daterevised  Changed from:  to 02/01/95
"
expect_grep "date shown in the dataset's format" "daterevised                                   02/01/95" "$T/out"

check_case "daterevised by value" "/chg=daterevised,1/5/1994,12/31/99" \
"1,Old Report,MEMO,JSMITH,12/31/99,N,S/docs/0/
2,Old Old,MEMO,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" \
"Doc: 1 Field: daterevised  Changed from: 01/05/94 to 12/31/99
"

check_case "InUse among the changes reaches documents in use" "/chg=InUse,y,N /chg=name,In,Out" \
"1,Old Report,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,Old Old,MEMO,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,Out use memo,MEMO,JSMITH,,N,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" \
"Doc: 4 Field: name  Changed from: In use memo to Out use memo
Doc: 4 Field: InUse  Changed from: Y to N
"

check_case "Location only on External profiles, other changes everywhere" \
  "/chg=Location,*,/moved/ /chg=author,JSMITH,MJONES" \
"1,Old Report,MEMO,MJONES,01/05/94,N,S/docs/0/
2,Old Old,MEMO,MJONES,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,MJONES,,N,/moved/" \
"Doc: 1 Field: author  Changed from: JSMITH to MJONES
Doc: 2 Field: author  Changed from: JSMITH to MJONES
Doc: 5 Field: author  Changed from: JSMITH to MJONES
Doc: 5 Field: Location  Changed from: /elsewhere/ to /moved/
"

check_case "author * skips the From check, To is a user" "/noval /chg=author,*,MJONES" \
"1,Old Report,MEMO,MJONES,01/05/94,N,S/docs/0/
2,Old Old,MEMO,MJONES,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,MJONES,,N,/elsewhere/" \
"Doc: 1 Field: author  Changed from: JSMITH to MJONES
Doc: 2 Field: author  Changed from: JSMITH to MJONES
Doc: 5 Field: author  Changed from: JSMITH to MJONES
"

check_case "/noval lets an unknown From through; it matches nothing" "/noval /chg=type,NOTE,LETTER" \
"1,Old Report,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,Old Old,MEMO,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" ""

check_case "later changes see earlier ones" "/chg=name,Old,Older /chg=name,Older,Oldest" \
"1,Oldest Report,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,Oldest Old,MEMO,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" \
"Doc: 1 Field: name  Changed from: Old Report to Oldest Report
Doc: 2 Field: name  Changed from: Old Old to Oldest Old
"

check_case "an empty To date is a valid \"no date\"" "/chg=daterevised,*," \
"1,Old Report,MEMO,JSMITH,,N,S/docs/0/
2,Old Old,MEMO,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" \
"Doc: 1 Field: daterevised  Changed from: 01/05/94 to 
"

check_case "only a field name on a text field: empty names rewritten, nothing logged" "/chg=name" \
"1,Old Report,MEMO,JSMITH,01/05/94,N,S/docs/0/
2,Old Old,MEMO,JSMITH,,N,S/docs/0/
3,,LETTER,MJONES,,N,S/docs/0/
4,In use memo,MEMO,JSMITH,,Y,S/docs/0/
5,External memo,MEMO,JSMITH,,N,/elsewhere/" ""
# An entry that applies writes the profile even when nothing changed.
expect_text "only a field name: the empty-named profile was written" "3,Profile changed" \
  "$("$ADMIN" dump "$D" activity | tail -n +2 | cut -d, -f1,4 | sort -u)"

finish
