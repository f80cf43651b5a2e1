#!/bin/bash
# A load writes row by row inside one batch: rows without a DocNumber are
# numbered above every number the file gives (whatever their order), from a
# file or a pipe; a number the dataset holds or an earlier row gave is still
# told apart and refused with its line; a bad row or a broken file after
# thousands of good rows still loads nothing of the file.
. "$QL_SOURCE_DIR/tests/lib.sh"
QL="$QL_BIN_DIR/QLAdmin"
D="$T/d"
"$QL" create "$D" --code STREAM >/dev/null
printf 'DocNumber,name,type\n2,Already there,MEMO\n' | "$QL" load "$D" profiles - >/dev/null
names() { "$QL" dump "$D" profiles | awk -F, 'NR > 1 { print $1 "=" $7 }' | tr '\n' ' '; }
count() { sqlite3 "$D/dataset.db" "SELECT count(*) FROM profiles"; }

# Numberless rows before and after numbered ones, from a file, then the same
# kind of file through a pipe: the numbered rows keep their numbers, the
# others follow the highest number of the file.
cat >"$T/mixed.csv" <<'CSV'
DocNumber,name,type
,first without,MEMO
9,nine,MEMO
,second without,MEMO
5,five,MEMO
CSV
run QLAdmin load "$D" profiles "$T/mixed.csv"
expect_rc "mixed numbering from a file" 0
expect_text "numbered above the file's highest" "2=Already there 5=five 9=nine 10=first without 11=second without " "$(names)"
printf 'DocNumber,name,type\n,third without,MEMO\n40,forty,MEMO\n\n,fourth without,MEMO\n' >"$T/piped.csv"
STDIN="$T/piped.csv"
# A pipe (not a file on standard input): it is kept aside to be read twice.
"$QL_BIN_DIR/QLAdmin" load "$D" profiles - < <(cat "$T/piped.csv") >"$T/out" 2>"$T/err"
rc=$?
STDIN=/dev/null
expect_rc "mixed numbering from a pipe" 0
expect_grep "three records from the pipe" "-: 3 records loaded into profiles" "$T/out"
expect_text "numbered above the pipe's highest" "2=Already there 5=five 9=nine 10=first without 11=second without 40=forty 41=third without 42=fourth without " "$(names)"

# refuse NAME EXPECTED-ERROR [pipe]: $T/in.csv is refused with EXPECTED-ERROR and
# the profiles stay as they were.
refuse() {
  local before
  before=$("$QL" dump "$D" profiles)
  if [ "${3:-}" = pipe ]; then
    "$QL" load "$D" profiles - < <(cat "$T/in.csv") >"$T/out" 2>"$T/err"
    rc=$?
  else
    run QLAdmin load "$D" profiles "$T/in.csv"
  fi
  expect_rc "$1: exit code" 1
  expect_grep "$1: message" "$2" "$T/err"
  expect_grep "$1: nothing loaded" "nothing loaded" "$T/err"
  expect_text "$1: profiles unchanged" "$before" "$("$QL" dump "$D" profiles)"
}

printf 'DocNumber,name,type\n100,new,MEMO\n,without,MEMO\n9,taken,MEMO\n' >"$T/in.csv"
refuse "a number the dataset has" "line 4, column DocNumber: the value '9' is a document of the dataset already"
refuse "a number the dataset has, from a pipe" "line 4, column DocNumber: the value '9' is a document of the dataset already" pipe
printf 'DocNumber,name,type\n100,new,MEMO\n,without,MEMO\n101,other,MEMO\n"100",again,MEMO\n' >"$T/in.csv"
refuse "a number an earlier row gave" "line 5, column DocNumber: the value '100' repeats an earlier row"
refuse "a number an earlier row gave, from a pipe" "line 5, column DocNumber: the value '100' repeats an earlier row" pipe

# Thousands of good rows, then one bad one, or a quote left open.
awk 'BEGIN { print "DocNumber,name,type,datecreated"; for (i = 1000; i < 6000; i++) printf "%d,Doc %d,MEMO,01/02/94\n", i, i }' >"$T/good.csv"
{ cat "$T/good.csv"; echo '6000,Bad,MEMO,13/45/94'; } >"$T/in.csv"
refuse "a bad row after 5000 good ones" "line 5002, column datecreated: the value '13/45/94' is not a date"
{ cat "$T/good.csv"; printf '6000,"Open quote,MEMO,\n'; } >"$T/in.csv"
refuse "an open quote after 5000 good rows" "line 5002, column name: the quoted field is not closed"
[ "$(count)" = 8 ] && ok "no profile of the refused files" || fail "no profile of the refused files" "$(count) profiles"

# The good rows alone load, and a numberless row after them follows them.
{ cat "$T/good.csv"; echo ',After the good ones,MEMO,'; } >"$T/in.csv"
run QLAdmin load "$D" profiles "$T/in.csv"
expect_rc "5001 rows" 0
expect_grep "5001 rows counted" "5001 records loaded" "$T/out"
[ "$(sqlite3 "$D/dataset.db" "SELECT max(id) FROM profiles")" = 6000 ] && ok "numberless row after them" \
  || fail "numberless row after them" "$(sqlite3 "$D/dataset.db" "SELECT max(id) FROM profiles")"
finish
