#!/bin/bash
# /del removes each source file once the profile that holds its copy is
# committed: after a successful run, not for a file that was not added,
# not when the commit fails (the profiles are undone, the files stay), and
# never a file of the dataset's own storage.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset del
for f in a b c; do infile "$f.txt"; done

addpro /user=jsmith /type=memo /app=word /del /log="$T/ok.log" "$IN/*.txt"
expect_rc "after success: exit code" 0
expect_text "after success: the sources are gone" "" "$(ls "$IN")"
expect_text "after success: their copies are stored" "MEMO/0/00000001.001: file a.txt
MEMO/0/00000002.001: file b.txt
MEMO/0/00000003.001: file c.txt" "$(stored "$D")"
expect_clean "after success: QLAdmin check" "$D"

# A file that is not added keeps its source: a different file holds its
# place in the storage; and a value its summary gives that is refused.
add_dataset kept
for f in a b; do infile "$f.txt"; done
wpfile 51 c.wp type=bogus
mkdir -p "$D/storage/MEMO/0"
printf 'somebody else\n' >"$D/storage/MEMO/0/00000001.001"
addpro /user=jsmith /type=memo /app=word /del /err="$T/err.log" "$IN/*.txt"
expect_rc "kept after a failure: exit code 20" 20
expect_text "kept after a failure: the file not added stays" "a.txt
c.wp" "$(ls "$IN")"
expect_text "kept after a failure: the other file untouched" "somebody else" \
  "$(cat "$D/storage/MEMO/0/00000001.001")"
addpro /user=jsmith /type=!WPTYPE /app=word /del "$IN/c.wp"
expect_rc "kept after a refused value: exit code 20" 20
expect_text "kept after a refused value: the file stays" "a.txt
c.wp" "$(ls "$IN")"

# A commit that fails undoes the profiles: their sources stay, and the run
# ends with exit code 7.
add_dataset commit
for f in a b c; do infile "$f.txt"; done
QL_FAULT=CommitGroup:1+:-1:-107 addpro /user=jsmith /type=memo /app=word /del /log="$T/ok.log" \
  "$IN/*.txt"
expect_rc "failed commit: exit code 7" 7
expect_text "failed commit: no profile" 0 "$(profile_count)"
expect_text "failed commit: every source kept" "a.txt
b.txt
c.txt" "$(ls "$IN")"
expect_file "failed commit: the success log claims nothing" "" "$T/ok.log"
expect_clean "failed commit: QLAdmin check" "$D"

# The removal of each source is recorded with its document. A run killed
# after a commit and before its removals leaves those records and sources:
# the next run removes a source that is still the file its document holds
# (size and time of the stored copy) and says so; a file put at the same
# path since is a new file and is added. (The crash is made by hand: the
# records, as the killed run left them, and the sources back.)
add_dataset finish
for f in a b; do infile "$f.txt"; done
addpro /user=jsmith /type=memo /app=word /del "$IN/*.txt"
expect_rc "finish: first run" 0
expect_text "finish: a run that ends forgets its records" 0 \
  "$(dataset_sql "$D" 'SELECT count(*) FROM import_removals')"
cp -p "$D/storage/MEMO/0/00000001.001" "$IN/a.txt"
printf 'a new file b.txt\n' >"$IN/b.txt"
dataset_sql "$D" "INSERT INTO import_removals VALUES
  (CAST('QLAddPro /del' AS BLOB), 1, CAST('$IN/a.txt' AS BLOB)),
  (CAST('QLAddPro /del' AS BLOB), 2, CAST('$IN/b.txt' AS BLOB))"
addpro /user=jsmith /type=memo /app=word /del /log="$T/ok.log" "$IN/*.txt"
expect_rc "finish: exit code" 0
expect_grep "finish: said on the screen" \
  "Removed 1 source file(s) whose documents an earlier run had added." "$T/out"
expect_text "finish: and in the success log, with the document" "Document 1 ($IN/a.txt) was added by an earlier run: its source is removed now
Removed 1 source file(s) whose documents an earlier run had added.
Document 3 ($IN/b.txt) successfully added" "$(cat "$T/ok.log")"
expect_text "finish: a.txt stored once, the new b.txt added" "MEMO/0/00000001.001: file a.txt
MEMO/0/00000002.001: file b.txt
MEMO/0/00000003.001: a new file b.txt" "$(stored "$D")"
expect_text "finish: the folder is empty" "" "$(ls "$IN")"
expect_text "finish: the records are forgotten" 0 \
  "$(dataset_sql "$D" 'SELECT count(*) FROM import_removals')"
expect_clean "finish: QLAdmin check" "$D"
# A rerun whose only files were the killed run's: nothing left to add, and
# that is no refused template (exit code 0); another template that matches
# nothing still is.
# finish_a: the killed run's record of a.txt (document 1) and its source back.
finish_a() {
  cp -p "$D/storage/MEMO/0/00000001.001" "$IN/a.txt"
  dataset_sql "$D" "INSERT INTO import_removals VALUES
    (CAST('QLAddPro /del' AS BLOB), 1, CAST('$IN/a.txt' AS BLOB))"
}
finish_a
addpro /user=jsmith /type=memo /app=word /del /err="$T/err.log" "$IN/*.txt"
expect_rc "finish, nothing left: exit code 0" 0
expect_text "finish, nothing left: said" "$IN/*.txt: no file left: an earlier run had added them." \
  "$(grep -F "$IN/" "$T/err.log")"
finish_a
here=$PWD
cd "$IN/.." || exit 1
addpro /user=jsmith /type=memo /app=word /del /err="$T/err.log" "in/*.txt" "in/*.pdf"
cd "$here" || exit 1
expect_rc "finish, another template: exit code 20" 20
expect_text "finish, another template: both said" "in/*.txt: no file left: an earlier run had added them.
in/*.pdf: no file matches." "$(grep -F "in/*." "$T/err.log")"
expect_text "finish, nothing left: three documents still" 3 "$(profile_count)"
expect_clean "finish, nothing left: QLAdmin check" "$D"

# With /resp the copies go to the workstation; the sources go all the same.
add_dataset wsdel
infile a.txt
addpro /user=jsmith /resp="$T/r.do" /id=pc1 /del "$IN/a.txt"
expect_rc "workstation: exit code" 0
expect_text "workstation: the source is gone, the copy there" "" "$(ls "$IN")"
expect_text "workstation: the copy" "file a.txt" "$(cat "$WS/1.1")"

# A stored document's file is never removed by /del: not added.
add_dataset stored
printf 'DocNumber,name,type,application,author,source\n1,One,MEMO,WORD,JSMITH,%s\n' \
  "$(source_file 1)" | load "$D" profiles
addpro /user=jsmith /type=letter /app=word /del /err="$T/err.log" "$D/storage/MEMO/0/*"
expect_rc "stored file: exit code 20" 20
expect_grep "stored file: reported" \
  "$D/storage/MEMO/0/00000001.001 lies in the dataset's storage: /del removes no stored file." \
  "$T/err.log"
expect_text "stored file: still there" "MEMO/0/00000001.001: doc 1" "$(stored "$D")"
expect_clean "stored file: QLAdmin check" "$D"

finish
