#!/bin/bash
# /resp with /id: each file is copied into the workstation's directory as
# "<docnum>.<version>", the profile names it there, and the response file
# gets " <docnum> C" for each document added: appended to a file that
# begins with "DO ", any other file replaced by "DO" and the entries. The
# engine writes nowhere else outside the storage. /id without /resp is
# ignored.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset resp
infile a.txt
infile b.txt

# A new response file.
addpro /user=jsmith /resp="$T/r.do" /id=pc1 /log="$T/ok.log" "$IN/*.txt"
expect_rc "new response file: exit code" 0
expect_file "new response file: contents, no line end" "DO 1 C 2 C" "$T/r.do"
expect_text "new response file: the copies in the workstation directory" "1.1: file a.txt
2.1: file b.txt" "$(cd "$WS" && for f in *; do printf '%s: %s\n' "$f" "$(cat "$f")"; done)"
expect_text "new response file: nothing in the storage" "" "$(stored "$D")"
expect_text "new response file: profiles name the workstation's copies" "1,$WS/,1.1,JSMITH,
2,$WS/,2.1,JSMITH," "$(columns "$D" DocNumber Location File author type)"
expect_clean "new response file: QLAdmin check" "$D"
# The documents at the workstation dump and load back (into a dataset that
# names the same workstation).
"$ADMIN" dump "$D" profiles >"$T/profiles.csv"
R=$D.copy
admin create "$R" --code CHG
for t in users doctypes applications workstations; do "$ADMIN" dump "$D" "$t" | load "$R" "$t"; done
load "$R" profiles <"$T/profiles.csv"
expect_text "new response file: dumped and loaded back" "$(cat "$T/profiles.csv")" \
  "$("$ADMIN" dump "$R" profiles)"
expect_clean "new response file: QLAdmin check of the copy" "$R"

# An existing "DO " file (as QLCrePro writes one) is appended to.
printf 'DO 17 R' >"$T/r.do"
infile c.txt
addpro /user=jsmith /type=letter /resp="$T/r.do" /id=pc1 "$IN/c.txt"
expect_rc "appended: exit code" 0
expect_file "appended: the entry after the old ones" "DO 17 R 3 C" "$T/r.do"

# Any other file is replaced: one without "DO ", and one that is only "DO".
for old in "hello world" "DO"; do
  printf '%s' "$old" >"$T/r.do"
  infile "new $old.txt"
  addpro /user=jsmith /resp="$T/r.do" /id=pc1 "$IN/new $old.txt"
  expect_rc "replaced '$old': exit code" 0
  n=$(profile_count)
  expect_file "replaced '$old': a new file" "DO $n C" "$T/r.do"
done
expect_clean "replaced: QLAdmin check" "$D"

# A file that is not added gets no entry: a different file is already at
# its place in the workstation directory.
add_dataset taken
infile a.txt
infile b.txt
printf 'not the same\n' >"$WS/1.1"
rm -f "$T/r.do"
addpro /user=jsmith /resp="$T/r.do" /id=pc1 /err="$T/err.log" "$IN/*.txt"
expect_rc "place taken: exit code 20" 20
expect_file "place taken: only the added one" "DO 2 C" "$T/r.do"
expect_grep "place taken: reported" "Error: File ($WS/1.1) already exists in new location." "$T/err.log"
expect_grep "place taken: not added" "Error inserting profile.  Document $IN/a.txt not added." "$T/err.log"
expect_text "place taken: the other file untouched" "not the same" "$(cat "$WS/1.1")"
expect_clean "place taken: QLAdmin check" "$D"

# /id without /resp is ignored: the file goes into the storage.
add_dataset noresp
infile a.txt
addpro /user=jsmith /type=memo /id=nosuch "$IN/a.txt"
expect_rc "/id without /resp: exit code" 0
expect_text "/id without /resp: stored in the storage" "MEMO/0/00000001.001: file a.txt" "$(stored "$D")"
expect_text "/id without /resp: nothing in the workstation directory" "" "$(ls "$WS")"

# A workstation directory named through ".." is the directory it resolves
# to.
add_dataset below
infile a.txt
mkdir -p "$WS/deeper"
printf 'id,directory\nPC2,%s/deeper/../\n' "$WS" | load "$D" workstations
addpro /user=jsmith /resp="$T/r.do" /id=pc2 "$IN/a.txt"
expect_rc "workstation directory through ..: exit code" 0
expect_text "workstation directory through ..: the copy in the directory it names" "file a.txt" \
  "$(cat "$WS/1.1")"

finish
