#!/bin/bash
# Refused input: a bad row names its line and column and loads nothing of
# its file (not even the good rows before it); create refuses an existing
# dataset; unknown tables, columns and commands are refused.
. "$QL_SOURCE_DIR/tests/lib.sh"
F="$QL_SOURCE_DIR/tests/admin/fixtures"
D="$T/d"
QL="$QL_BIN_DIR/QLAdmin"

run QLAdmin create "$D" --code TESTDS
expect_rc "create" 0
run QLAdmin create "$D"
expect_rc "create over an existing dataset" 1
expect_grep "create names the dataset" "holds a dataset already" "$T/err"
run QLAdmin create "$T/x" --code "TOO-LONG-CODE"
expect_rc "create with a bad code" 1
[ ! -e "$T/x/dataset.db" ] && ok "bad code creates nothing" || fail "bad code creates nothing" "dataset.db exists"

"$QL" set "$D" custom02.type=number custom03.type=date custom02.qualifier=1
for t in groups users doctypes applications; do "$QL" load "$D" $t "$F/$t.csv" >/dev/null; done
echo "memo text" >"$T/memo.txt"

# refuse NAME TABLE EXPECTED-ERROR: loads $T/in.csv, which must be refused
# with EXPECTED-ERROR while the table's dump stays as it was.
refuse() {
  local name=$1 table=$2 expected=$3
  "$QL" dump "$D" "$table" >"$T/before.csv"
  run QLAdmin load "$D" "$table" "$T/in.csv"
  expect_rc "$name: exit code" 1
  expect_grep "$name: message" "$expected" "$T/err"
  expect_grep "$name: nothing loaded" "nothing loaded" "$T/err"
  "$QL" dump "$D" "$table" >"$T/after.csv"
  if cmp -s "$T/before.csv" "$T/after.csv"; then ok "$name: table unchanged"
  else fail "$name: table unchanged" "$(diff "$T/before.csv" "$T/after.csv")"; fi
}

printf 'code,description,retention_days\nNEW1,Good row,10\nNEW2,Bad row,ten\n' >"$T/in.csv"
refuse "bad number after a good row" doctypes "line 3, column retention_days: the value 'ten' is not a number"

printf 'code,description,retention_days\nNEW1,Too big,70000\n' >"$T/in.csv"
refuse "number out of range" doctypes "line 2, column retention_days: the value '70000' is larger than 65535"

printf 'code,description\nTOOLONGCODE,Nine characters\n' >"$T/in.csv"
refuse "code too long" groups "line 2, column code: the value 'TOOLONGCODE' is longer than 8 characters"

printf 'code,description\nA,one\nB,two\na,again\n' >"$T/in.csv"
refuse "key repeated in the file" groups "line 4, column code: the value 'a' repeats the key of an earlier row"

printf 'code,colour\nA,red\n' >"$T/in.csv"
refuse "unknown column" groups "line 1, column colour: not a column of table groups"

printf 'description\nno code\n' >"$T/in.csv"
refuse "required column missing" groups "line 1, column code: required column missing"

printf 'code,description\nA,one\nB,"open quote\n' >"$T/in.csv"
refuse "unclosed quote" groups "line 3, column description: the quoted field is not closed"

printf 'code,description\nA,"one"x\n' >"$T/in.csv"
refuse "text after a closing quote" groups "line 2, column description: text after the closing quote"

printf 'code,description\nA,one\nB,tw\000o\n' >"$T/in.csv"
refuse "NUL byte in a field" groups "line 3, column description: a NUL byte (not a text file?)"

printf 'code,description\nA,one,extra\n' >"$T/in.csv"
refuse "too many fields" groups "line 2: 3 fields, but the header names 2 columns"

printf 'code,fullname,worklist\nU1,User,1 2 x\n' >"$T/in.csv"
refuse "bad work list" users "line 2, column worklist: the value '1 2 x' holds 'x', which is not a number"

printf 'code,index\nAPP,YES\n' >"$T/in.csv"
refuse "letter field with a word" applications "line 2, column index: the value 'YES' is not one character"

printf 'field,value,qualifier,description\n17,X,,bad field\n' >"$T/in.csv"
refuse "custom field number" customlookups "line 2, column field: the value '17' is not a custom field number 1-16"

printf 'field,value,qualifier,description\n2,12x,,not a number\n' >"$T/in.csv"
refuse "custom number value" customlookups "line 2, column value: the value '12x' is not a number"

printf 'field,value,qualifier,description\n3,13/45/94,,bad date\n' >"$T/in.csv"
refuse "custom date value" customlookups "line 2, column value: the value '13/45/94' is not a date in the format 0MM/DD/YY"

# A value whose stored form is empty would dump as empty and not load back.
for value in 00 0 '" "'; do
  field=3; [ "$value" = 0 ] && field=2; [ "$value" = '" "' ] && field=1
  printf 'field,value,qualifier,description\n%s,%s,,empty in disguise\n' "$field" "$value" >"$T/in.csv"
  refuse "empty lookup value $value" customlookups "line 2, column value: the value '${value//\"/}' is no value of custom field $field"
done

printf 'field,value,qualifier,description\n1,X,Q,no qualifier field\n' >"$T/in.csv"
refuse "qualifier without a qualifier field" customlookups "custom field 1 has no qualifier field"

printf 'DocNumber,name,type,datecreated\n5,Good,MEMO,01/05/94\n6,Bad date,MEMO,02/30/94x\n' >"$T/in.csv"
refuse "profile with a bad date" profiles "line 3, column datecreated: the value '02/30/94x' is not a date"

printf 'DocNumber,name,type,source\n5,Good,MEMO,%s\n6,Missing,MEMO,%s\n' "$T/memo.txt" "$T/none.txt" >"$T/in.csv"
refuse "profile with a missing source" profiles "line 3, column source: the value '$T/none.txt' names no file"
[ -z "$(find "$D/storage" -type f)" ] && ok "no file copied for a refused load" \
  || fail "no file copied for a refused load" "$(find "$D/storage" -type f)"

printf 'DocNumber,name,type,status,source\n7,Outside,MEMO,E,%s\n' "$T/memo.txt" >"$T/in.csv"
refuse "External profile with a source" profiles "is given for an External document"

# A stored document's place: a Location outside the storage root (with or
# without a file to copy there), a relative one, a File or a version file
# name that holds "/" are refused, and nothing is made anywhere. An External
# document's Location may be anywhere.
O=$(mktemp -d /tmp/qlo.XXXXXX)
trap 'rm -rf "$O"' EXIT
printf 'DocNumber,name,type,Location,File,source\n40,Outside,MEMO,%s/new/,x.txt,%s\n' "$O" "$T/memo.txt" >"$T/in.csv"
refuse "Location outside the storage root" profiles "line 2, column Location: the value '$O/new/' is outside the dataset's storage: the files of a stored document are kept only there"
[ ! -e "$O/new" ] && ok "nothing made outside the root" || fail "nothing made outside the root" "$(find "$O")"
printf 'DocNumber,name,type,Location,File\n41,Elsewhere,MEMO,/etc/,passwd\n' >"$T/in.csv"
refuse "Location outside the storage root, no file" profiles "line 2, column Location: the value '/etc/' is outside the dataset's storage"
printf 'DocNumber,name,type,Location,File\n42,Climbs,MEMO,%s/storage/../,x.txt\n' "$D" >"$T/in.csv"
refuse "Location climbing out of the root" profiles "line 2, column Location: the value '$D/storage/../' is outside the dataset's storage"
printf 'DocNumber,name,type,Location,File\n43,Relative,MEMO,docs/,x.txt\n' >"$T/in.csv"
refuse "relative Location" profiles "line 2, column Location: the value 'docs/' is relative: a stored document's Location names a directory of the dataset's storage"
printf 'DocNumber,name,type,Location,File\n44,Slash,MEMO,%s/storage/MEMO/0/,../../../x.txt\n' "$D" >"$T/in.csv"
refuse "File holding a slash" profiles "line 2, column File: the value '../../../x.txt' holds \"/\": a file name is a name in the document's Location, not a path"
printf 'DocNumber,name,type,status,Location,File\n45,External,MEMO,E,/etc/,passwd\n' >"$T/in.csv"
run QLAdmin load "$D" profiles "$T/in.csv"
expect_rc "External document elsewhere: loaded" 0
printf 'DocNumber,version,file\n45,1,sub/x.001\n' >"$T/in.csv"
refuse "version file name holding a slash" versions "line 2, column file: the value 'sub/x.001' holds \"/\""

printf 'DocNumber,name,type\n8,One,MEMO\n8,Two,MEMO\n' >"$T/in.csv"
refuse "document number repeated" profiles "line 3, column DocNumber: the value '8' repeats an earlier row"

printf 'DocNumber,name,type,security\n9,Long,MEMO,%s\n' "$(printf 'S%.0s' $(seq 66))" >"$T/in.csv"
refuse "security longer than its field" profiles "line 2, column security:"

printf 'DocNumber,text\n4242,no such document\n' >"$T/in.csv"
refuse "comment of a missing document" comments "line 2, column DocNumber: the value '4242' is not a document of the dataset"

printf 'DocNumber,version,file\n4242,1,x.001\n' >"$T/in.csv"
refuse "version of a missing document" versions "line 2, column DocNumber: the value '4242' is not a document of the dataset"

printf 'DocNumber,time,user,text\n1,yesterday,U,bad time\n' >"$T/in.csv"
refuse "activity time" activity "line 2, column time: the value 'yesterday' is not a time"

printf 'code,field,label\nS,41,1 1\n' >"$T/in.csv"
refuse "screen field number" screens "line 2, column field: the value '41' is not a print field 0-40"

printf 'code,field,name,label\nS,3,author,1 1\n' >"$T/in.csv"
refuse "screen field name mismatch" screens "line 2, column name: the value 'author' does not match field 3 (type)"

printf 'code,field,label\nS,3,1 x\n' >"$T/in.csv"
refuse "screen position" screens "line 2, column label: the value '1 x' is not a position"

printf 'code,field,default\nS,38,123\n' >"$T/in.csv"
refuse "default for a field without one" screens "line 2, column default: the value '123' is given, but field 38 has no default"

# An existing document number is refused, the good rows before it too.
printf 'DocNumber,name,type\n20,Once,MEMO\n' >"$T/in.csv"
run QLAdmin load "$D" profiles "$T/in.csv"
expect_rc "first load of document 20" 0
printf 'DocNumber,name,type\n21,New,MEMO\n20,Again,MEMO\n' >"$T/in.csv"
refuse "document loaded twice" profiles "line 3, column DocNumber: the value '20' is a document of the dataset already"

# A failure while storing (the second copy into storage fails) rolls back
# the whole load and removes the file already copied.
printf 'DocNumber,name,type,source\n30,First,MEMO,%s\n31,Second,MEMO,%s\n' "$T/memo.txt" "$T/memo.txt" >"$T/in.csv"
"$QL" dump "$D" profiles >"$T/before.csv"
QL_FAULT="EngCallOam.20:2:-1:-107" run QLAdmin load "$D" profiles "$T/in.csv"
expect_rc "failed copy: exit code" 1
expect_grep "failed copy: message" "cannot copy $T/memo.txt" "$T/err"
expect_grep "failed copy: rolled back" "nothing loaded" "$T/err"
"$QL" dump "$D" profiles >"$T/after.csv"
cmp -s "$T/before.csv" "$T/after.csv" && ok "failed copy: no profile stays" \
  || fail "failed copy: no profile stays" "$(diff "$T/before.csv" "$T/after.csv")"
[ -z "$(find "$D/storage" -type f)" ] && ok "failed copy: no file stays" \
  || fail "failed copy: no file stays" "$(find "$D/storage" -type f)"

# Unknown tables and commands, a missing dataset.
run QLAdmin load "$D" nosuch "$T/in.csv"
expect_rc "load unknown table" 1
expect_grep "load unknown table message" "unknown table nosuch" "$T/err"
run QLAdmin dump "$D" nosuch
expect_rc "dump unknown table" 1
run QLAdmin frobnicate "$D"
expect_rc "unknown command" 1
expect_grep "unknown command message" "unknown command frobnicate" "$T/err"
run QLAdmin dump "$T/nowhere" users
expect_rc "no dataset" 2
expect_grep "no dataset message" "is not a dataset" "$T/err"
run QLAdmin load "$D" groups "$T/no-such-file.csv"
expect_rc "missing load file" 1
run QLAdmin load "$D" groups "$T"
expect_rc "directory as load file" 1
expect_grep "directory as load file message" "cannot open $T: it is a directory" "$T/err"

finish
