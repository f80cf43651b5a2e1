#!/bin/bash
# QLAdmin check: clean on a consistent dataset with stored files, versions,
# comments and activity; each injected inconsistency (made with the sqlite3
# shell, by removing a file, or by loading history that does not fit) is
# reported on a line of its own and the exit code is 3. Stray files are notes
# that do not fail the check; QLAdmin clean removes them, never a named file.
. "$QL_SOURCE_DIR/tests/lib.sh"
F="$QL_SOURCE_DIR/tests/admin/fixtures"
QL="$QL_BIN_DIR/QLAdmin"

# build DIR: a consistent dataset: stored files for every Internal document,
# an older version with its own file, a comment, the fixtures' users and screens.
build() {
  local D=$1
  "$QL" create "$D" --code CHK >/dev/null
  for t in groups users doctypes applications screens; do "$QL" load "$D" $t "$F/$t.csv" >/dev/null; done
  cat >"$T/profiles.csv" <<CSV
DocNumber,name,type,application,author,VersionNumber,status,Location,File,source
1001,Budget memo,MEMO,WORD,JSMITH,2,,,,$F/files/budget-v2.txt
1002,Letter,LETTER,NOTEPAD,MJONES,1,,,,$F/files/letter.txt
1004,External one,LETTER,NOTEPAD,MJONES,1,E,/elsewhere/,outside.doc,
CSV
  cat >"$T/versions.csv" <<CSV
DocNumber,version,user,date,description,source
1001,1,JSMITH,01/05/94,First draft,$F/files/budget-v1.txt
1001,2,JSMITH,02/11/94,Second draft,
CSV
  printf 'DocNumber,text\n1001,Agreed by the board\n' >"$T/comments.csv"
  "$QL" load "$D" profiles "$T/profiles.csv" >/dev/null &&
  "$QL" load "$D" versions "$T/versions.csv" >/dev/null &&
  "$QL" load "$D" comments "$T/comments.csv" >/dev/null
}

# Location (storage root + path rule) must fit 68 characters: the datasets
# live in a short directory, whatever the length of the build directory's path.
S=$(mktemp -d /tmp/qla.XXXXXX)
trap 'rm -rf "$S"' EXIT
C="$S/clean"
build "$C"
rc=$?
expect_rc "build the clean dataset" 0
run QLAdmin check "$C"
expect_rc "clean dataset" 0
expect_out "clean dataset prints nothing" ""
expect_grep "clean dataset says so" "no problems found" "$T/err"

# Stray files: a file nobody names, a temporary copy file, a symbolic link
# put there by hand. Notes, not problems.
D="$S/strays"
build "$D"
printf 'left behind\n' >"$D/storage/MEMO/1/00001001.009"
printf 'half' >"$D/storage/LETTER/1/.qltmp.00001002.001.77.0"
ln -s /etc/hostname "$D/storage/LETTER/1/link"
named=$(cd "$D/storage" && find . -type f ! -name '.qltmp*' ! -name '*.009' | sort)
run QLAdmin check "$D"
expect_rc "strays: not problems" 0
expect_text "strays: one note each" "note: stray file $D/storage/LETTER/1/.qltmp.00001002.001.77.0 (a temporary copy of an interrupted run)
note: stray file $D/storage/LETTER/1/link (no profile or version names it)
note: stray file $D/storage/MEMO/1/00001001.009 (no profile or version names it)" "$(sort "$T/out")"
expect_grep "strays: counted in the summary" "no problems found; 3 stray files (notes; QLAdmin clean removes them)" "$T/err"
run QLAdmin clean "$D" --dry-run --min-age 0
expect_rc "clean --dry-run: exit code" 0
expect_text "clean --dry-run: listed" "would remove $D/storage/LETTER/1/.qltmp.00001002.001.77.0 (a temporary copy of an interrupted run)
would remove $D/storage/LETTER/1/link (no profile or version names it)
would remove $D/storage/MEMO/1/00001001.009 (no profile or version names it)" "$(sort "$T/out")"
[ -e "$D/storage/MEMO/1/00001001.009" ] && ok "clean --dry-run: nothing removed" || fail "clean --dry-run: nothing removed" "gone"
run QLAdmin clean "$D"
expect_grep "clean: recent files kept" "0 stray files removed, 3 kept, 0 not removed" "$T/err"
run QLAdmin clean "$D" --min-age 0
expect_rc "clean: exit code" 0
expect_grep "clean: removed" "removed $D/storage/MEMO/1/00001001.009 (no profile or version names it)" "$T/out"
expect_text "clean: the named files stay" "$named" "$(cd "$D/storage" && find . | grep -v '^\.$' | sort | while read -r f; do [ -f "$f" ] && echo "$f"; done)"
[ -e /etc/hostname ] && ok "clean: a link is removed, not what it points to" || fail "clean: link" "/etc/hostname gone"
run QLAdmin check "$D"
expect_rc "clean: check after it" 0
expect_out "clean: no note left" ""
run QLAdmin clean "$D" --bogus
expect_rc "clean: usage" 1

# A document without its stored file: one line for one problem.
printf 'DocNumber,name,type\n1003,No file yet,LETTER\n' >"$T/nofile.csv"
"$QL" load "$C" profiles "$T/nofile.csv" >/dev/null
run QLAdmin check "$C"
expect_rc "missing file found" 3
expect_grep "missing file named" "1003" "$T/out"
[ "$(grep -c '' "$T/out")" = 1 ] && ok "one line for one problem" || fail "one line for one problem" "$(cat "$T/out")"

# inject NAME EXPECTED COMMAND...: on a fresh copy of the clean dataset, run
# the command (in $D), then check must report EXPECTED with exit code 3.
inject() {
  local name=$1 expected=$2; shift 2
  D="$S/case"
  rm -rf "$D"; build "$D"
  ( cd "$D" && eval "$@" )
  run QLAdmin check "$D"
  expect_rc "$name: exit code" 3
  expect_grep "$name: reported" "$expected" "$T/out"
}
DOC1001="substr(rec,1,4)=x'e9030000'"

inject "current version record removed" \
  "document 1001: no version record of its current version 2" \
  "dataset_sql . \"DELETE FROM versions WHERE $DOC1001 AND substr(rec,5,2)=x'0200'\""
inject "version above the document's version" \
  "version 5 of document 1001: the document's VersionNumber is 2" \
  "printf 'DocNumber,version,file\n1001,5,x.005\n' >v.csv; '$QL' load . versions v.csv >/dev/null"
inject "comment of a missing document" \
  "comment of document 4242: the document does not exist" \
  "dataset_sql . \"INSERT INTO comments(doc, text) VALUES (4242, CAST('orphan' AS BLOB))\""
inject "activity of a document never deleted" \
  "activity of document 4242: the document does not exist and was not deleted" \
  "printf 'DocNumber,time,user,text\n4242,1994-01-05 09:30:00,JSMITH,Profile added\n' >a.csv; '$QL' load . activity a.csv >/dev/null"
inject "profile row removed behind the engine's back" \
  "version 1 of document 1001: the document does not exist" \
  "dataset_sql . \"DELETE FROM profiles WHERE $DOC1001\""
inject "indexed document removed behind the engine's back" \
  "Text index entry 1001 has no profile" \
  "dataset_sql . \"DELETE FROM profiles WHERE $DOC1001\""
inject "stored file removed" \
  "1002" \
  "rm storage/LETTER/1/00001002.001"
inject "user without a screen definition" \
  "user MJONES: the screen definition 'SHORT' does not exist" \
  "dataset_sql . \"DELETE FROM screens WHERE substr(rec,1,5)=CAST('SHORT' AS BLOB)\""
inject "key column disagrees with its record" \
  "users" \
  "dataset_sql . \"UPDATE users SET k1 = x'5a5a5a' WHERE substr(rec,1,6)=CAST('JSMITH' AS BLOB)\""

finish
