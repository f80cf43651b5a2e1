#!/bin/bash
# load then dump gives the same file back, for every table: the fixtures are
# written in the form a dump writes (key order, codes upper case, every
# column), so each dump must equal its fixture byte for byte.
. "$QL_SOURCE_DIR/tests/lib.sh"
F="$QL_SOURCE_DIR/tests/admin/fixtures"
# Location (storage root + path rule) must fit 68 characters: the datasets
# live in a short directory, whatever the length of the build directory's path.
S=$(mktemp -d /tmp/qla.XXXXXX)
trap 'rm -rf "$S"' EXIT
D="$S/d"

run QLAdmin create "$D" --code TESTDS
expect_rc "create" 0
run QLAdmin set "$D" custom01.type=text custom01.validated=yes custom02.type=number \
  custom02.qualifier=1 custom03.type=date
expect_rc "set custom fields" 0

# The profiles name their storage directory, which lies in this run's scratch dir.
sed "s#@DS@#$D#g" "$F/profiles.csv" >"$T/profiles.csv"

for table in groups users doctypes applications customlookups screenaccess workstations \
             datasets screens profiles versions comments activity; do
  src="$F/$table.csv"
  [ "$table" = profiles ] && src="$T/profiles.csv"
  run QLAdmin load "$D" "$table" "$src"
  expect_rc "load $table" 0
  expect_grep "load $table message" "loaded into $table" "$T/out"
done

for table in groups users doctypes applications customlookups screenaccess workstations \
             datasets screens profiles versions comments activity; do
  src="$F/$table.csv"
  [ "$table" = profiles ] && src="$T/profiles.csv"
  run QLAdmin dump "$D" "$table"
  expect_rc "dump $table" 0
  expect_file "round trip $table" "$(cat "$src")
" "$T/out"
done

# A dump loads into a fresh dataset and dumps the same again. Its profiles
# name the first dataset's stored files, so the second one keeps its
# documents there too (a stored document's Location lies in its storage).
D2="$S/d2"
run QLAdmin create "$D2" --code TESTDS
run QLAdmin set "$D2" custom01.type=text custom02.type=number custom02.qualifier=1 custom03.type=date \
  "storage_root=$D/storage"
for table in groups users doctypes applications customlookups screens profiles versions comments; do
  QL=$QL_BIN_DIR/QLAdmin
  "$QL" dump "$D" "$table" >"$T/first.csv"
  run QLAdmin load "$D2" "$table" "$T/first.csv"
  expect_rc "reload $table" 0
  run QLAdmin dump "$D2" "$table"
  expect_file "second round trip $table" "$(cat "$T/first.csv")
" "$T/out"
done

# A file on standard input; CRLF line ends are read as LF.
printf 'code,description\r\nSTDIN,"From standard\r\ninput"\r\n' >"$T/crlf.csv"
STDIN="$T/crlf.csv" run QLAdmin load "$D" groups -
expect_rc "load from standard input" 0
run QLAdmin dump "$D" groups
expect_grep "CRLF file loaded" 'STDIN,"From standard' "$T/out"
expect_grep "CRLF inside a field is a line end" 'input"' "$T/out"
grep -q $'\r' "$T/out" && fail "no CR in the dump" "$(od -c "$T/out" | head)" || ok "no CR in the dump"

# A value that holds a CRLF (loaded from a file with LF rows, as a dump is)
# dumps and loads back unchanged.
printf 'code,description\nCRLF,"two\r\nlines"\n' >"$T/crlfvalue.csv"
run QLAdmin load "$D" groups "$T/crlfvalue.csv"
expect_rc "value with a CRLF: load" 0
"$QL_BIN_DIR/QLAdmin" dump "$D" groups >"$T/first.csv"
expect_grep "value with a CRLF: dumped with its CR" $'CRLF,"two\r' "$T/first.csv"
run QLAdmin load "$D2" groups "$T/first.csv"
run QLAdmin dump "$D2" groups
expect_file "value with a CRLF: loads back unchanged" "$(cat "$T/first.csv")
" "$T/out"

# Users loaded without a screen get DEFAULT.
printf 'code,fullname\nNEWBIE,New User\n' >"$T/newbie.csv"
run QLAdmin load "$D" users "$T/newbie.csv"
run QLAdmin dump "$D" users
expect_grep "user without screen gets DEFAULT" "NEWBIE,New User,DEFAULT," "$T/out"

# Codes are stored upper case; a two-digit year outside 1970-2069 keeps four digits.
printf 'code,description\nlower,Lower case\n' >"$T/lower.csv"
run QLAdmin load "$D" groups "$T/lower.csv"
run QLAdmin dump "$D" groups
expect_grep "codes upper-cased" "LOWER,Lower case" "$T/out"
run QLAdmin dump "$D" profiles
expect_grep "1965 keeps its century" ",12/31/1965," "$T/out"
expect_grep "2069 written with two digits" ",06/30/69," "$T/out"

finish
