#!/bin/bash
# QLAdmin set changes the control record and the engine settings (show and
# the raw record agree), refuses bad values and unknown names without
# setting anything, and a new date format changes how dumps write dates.
. "$QL_SOURCE_DIR/tests/lib.sh"
QL="$QL_BIN_DIR/QLAdmin"
D="$T/d"

"$QL" create "$D" --code TESTDS >/dev/null
run QLAdmin show "$D"
expect_rc "show" 0
for line in code=TESTDS dateformat=0MM/DD/YY security=group versions=yes custom01.type=text \
            custom16.required=no custom16.validated=no custom16.qualifier=0 custom16.alias=0 \
            "location_rule={type}/{docnum/1000}" "file_rule={docnum:08}.{version:03}" commit=group; do
  expect_grep "default $line" "$line" "$T/out"
done
printf 'DocNumber,name,type,datecreated,status,Location,File\n5,Dated,MEMO,01/05/94,E,/x/,y\n' >"$T/p.csv"
"$QL" load "$D" profiles "$T/p.csv" >/dev/null

run QLAdmin set "$D" dateformat=DD-MMM-YYYY security=list versions=no code=newcode \
  custom05.type=date custom05.required=yes custom05.validated=yes custom05.qualifier=3 \
  custom05.alias=7 custom06.type=number custom07.type=none "location_rule={application}/{docnum/100}" \
  commit=operation synchronous=FULL
expect_rc "set" 0
run QLAdmin show "$D"
for line in code=NEWCODE dateformat=DD-MMM-YYYY security=list versions=no custom05.type=date \
            custom05.required=yes custom05.validated=yes custom05.qualifier=3 custom05.alias=7 \
            custom06.type=number custom07.type=none custom04.type=text \
            "location_rule={application}/{docnum/100}" commit=operation synchronous=FULL; do
  expect_grep "shows $line" "$line" "$T/out"
done

# The control record itself, byte for byte (offsets from 0: security mode
# 18, dataset code 22, DateFormat 31, masks 144/148, type letters 151 + n,
# qualifier 168 + n, alias 185 + n, versions flag 222).
raw() {
  dataset_sql "$D" "SELECT hex(substr(rec, $1 + 1, $2)) FROM control" \
    "SELECT upper(encode(substr(rec, $1 + 1, $2), 'hex')) FROM control"
}
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
[ "$(raw 18 2)" = "$(hex L)00" ] && ok "raw security mode" || fail "raw security mode" "$(raw 18 2)"
[ "$(raw 22 8)" = "$(hex NEWCODE)00" ] && ok "raw dataset code" || fail "raw dataset code" "$(raw 22 8)"
[ "$(raw 31 12)" = "$(hex DD-MMM-YYYY)00" ] && ok "raw date format" || fail "raw date format" "$(raw 31 12)"
[ "$(raw 144 4)" = "10000000" ] && ok "raw validated mask" || fail "raw validated mask" "$(raw 144 4)"
[ "$(raw 148 4)" = "10000000" ] && ok "raw required mask" || fail "raw required mask" "$(raw 148 4)"
[ "$(raw 156 3)" = "$(hex D)$(hex N)00" ] && ok "raw type letters 5-7" || fail "raw type letters 5-7" "$(raw 156 3)"
[ "$(raw 173 1)" = "03" ] && ok "raw qualifier" || fail "raw qualifier" "$(raw 173 1)"
[ "$(raw 190 1)" = "07" ] && ok "raw alias" || fail "raw alias" "$(raw 190 1)"
[ "$(raw 222 2)" = "$(hex N)00" ] && ok "raw versions flag" || fail "raw versions flag" "$(raw 222 2)"

# Dates are written in the new format (blank-padded: no leading 0).
run QLAdmin dump "$D" profiles
expect_grep "dump in the new date format" '," 5-Jan-1994",' "$T/out"

# Refusals: nothing of the call is set.
"$QL" show "$D" >"$T/before"
refuse_set() {
  local name=$1 expected=$2; shift 2
  run QLAdmin set "$D" "$@"
  expect_rc "$name: exit code" 1
  expect_grep "$name: message" "$expected" "$T/err"
  "$QL" show "$D" >"$T/after"
  cmp -s "$T/before" "$T/after" && ok "$name: nothing set" || fail "$name: nothing set" "$(diff "$T/before" "$T/after")"
}
refuse_set "bad yes/no" "versions: the value 'maybe' is not yes or no" versions=yes versions=maybe
refuse_set "unknown name" "colour is not a setting" versions=yes colour=red
refuse_set "not an assignment" "versions is not NAME=VALUE" code=OTHER versions
refuse_set "qualifier names itself" "custom03.qualifier: the value '3' names the field itself" custom03.qualifier=3
refuse_set "custom field 17" "custom17.type is not a setting" custom17.type=text
refuse_set "bad custom type" "is not text, number, date or none" custom01.type=colour
refuse_set "date format without a year" "dateformat: the value 'DD/MM' has no Y" dateformat=DD/MM
# Without separators or padding two numbers run together: 9 January 1999
# would be written " 1 999" and read back as another date.
refuse_set "date format that misreads its dates" \
  "dateformat: the value 'MMDDYY' does not read back the dates it writes (9 Jan 1999 gives ' 1 999')" \
  dateformat=MMDDYY
refuse_set "bad security mode" "is not list, group or none" security=some
refuse_set "bad code" "is not a dataset code" code=WAY-TOO-LONG
refuse_set "engine refuses a setting" "commit: the value 'sometimes' is refused" versions=yes commit=sometimes
refuse_set "path rule refused by the engine" "location_rule: the value '/abs' is refused" "location_rule=/abs"

finish
