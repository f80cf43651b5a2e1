#!/bin/bash
# The other faults found: failing close and shutdown end with exit code 7
# (once a segmentation fault); QLFixLF reports a damaged dataset with exit
# code 9; a stored file is read only from inside the storage root; a version
# walk whose read fails fails its document; a failed commit during the walk
# stops the run at the next document with exit code 7.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

two_versions() {
  new_dataset "$1" <<CSV
DocNumber,name,type,application,author,VersionNumber,source
1,First,MEMO,WORD,JSMITH,2,$(source_file 1v2)
2,Second,MEMO,WORD,JSMITH,2,$(source_file 2v2)
CSV
  printf 'DocNumber,version,user,date,description,source\n1,1,JSMITH,01/05/94,First,%s\n1,2,JSMITH,02/11/94,Second,\n2,1,JSMITH,01/05/94,First,%s\n2,2,JSMITH,02/11/94,Second,\n' \
    "$(source_file 1v1)" "$(source_file 2v1)" >"$T/versions.csv"
  admin load "$D" versions "$T/versions.csv"
}
check_ok() {
  if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "$1"; else fail "$1" "$(head -c 800 "$T/check.out")"; fi
}

# Close and shutdown both failing: exit code 7, each failure reported.
two_versions close
QL_FAULT="EngCloseDataset:1+:-1:-22,EngShutdown:1+:-1:-22" \
  run QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER /log="$T/chg.log" 1-2
expect_rc "failing close and shutdown: exit code" 7
expect_grep "failing close: reported" "  Error: (-1, -22) Injected fault in EngCloseDataset" "$T/out"
expect_grep "failing shutdown: reported" "  Error: (-1, -22) Injected fault in EngShutdown" "$T/out"
check_ok "failing close and shutdown: no file missing"

# The version walk's first read fails (the fourth EngGetEqual of this run is
# document 1's version-1 record: the range hands on the profiles its cursor
# read): document 1 fails and keeps its files; the run goes on with
# document 2.
two_versions walk
QL_FAULT="EngGetEqual:4:-1:-5" run QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER /err="$T/chg.err" 1-2
expect_rc "failed version read: exit code" 20
expect_grep "failed version read: reported" "Error reading version records for profile 1" "$T/chg.err"
expect_text "failed version read: document 1 unchanged, 2 changed" "1,MEMO
2,LETTER" "$(columns "$D" DocNumber type)"
check_ok "failed version read: no file missing"

# A failed commit in the middle of the walk (groups of two writes): the run
# stops at the next document, exit code 7; the rerun finishes.
two_versions commit
admin set "$D" group_writes=2
QL_FAULT="CommitGroup:1:-1:-107" run QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER /log="$T/chg.log" /err="$T/chg.err" 1-2
expect_rc "failed commit mid-walk: exit code" 7
expect_grep "failed commit mid-walk: reported" "Error committing changes to the dataset." "$T/chg.err"
expect_grep "failed commit mid-walk: the run stops" "Program aborted." "$T/chg.err"
expect_text "failed commit mid-walk: nothing done" "1,MEMO
2,MEMO" "$(columns "$D" DocNumber type)"
expect_file "failed commit mid-walk: no line for undone work" "" "$T/chg.log"
check_ok "failed commit mid-walk: no file missing"
run QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER 1-2
expect_rc "failed commit mid-walk: rerun" 0
expect_text "failed commit mid-walk: rerun finishes" "1,LETTER
2,LETTER" "$(columns "$D" DocNumber type)"
check_ok "failed commit mid-walk: check after the rerun"

# A document made Internal while its Location is elsewhere: its file is not
# read from there ("User may not directly access file") and nothing is copied in.
O=$(mktemp -d /tmp/qlo.XXXXXX)
printf 'not the dataset'"'"'s\n' >"$O/secret"
new_dataset outside <<CSV
DocNumber,name,type,application,author,status,Location,File
1,Elsewhere,MEMO,WORD,JSMITH,E,$O/,secret
CSV
run QLChgPro /data="$D" /nc /chg=status,E,I /chg=type,MEMO,LETTER /err="$T/chg.err" 1
expect_grep "read outside the root: refused" "  Error: (-1, -5) User may not directly access file" "$T/chg.err"
expect_grep "read outside the root: not moved" "     Document 1 not moved!" "$T/chg.err"
expect_text "read outside the root: nothing copied in" "" "$(cd "$D/storage" && find . -type f)"
expect_text "read outside the root: profile unchanged" "1,E,MEMO,$O/" "$(columns "$D" DocNumber status type Location)"
rm -rf "$O"

# A damaged dataset.db (the page of the control record overwritten) is
# reported by QLFixLF as by the other programs: exit code 9.
two_versions damaged
sqlite3 "$D/dataset.db" 'PRAGMA wal_checkpoint(TRUNCATE);' >/dev/null
page=$(sqlite3 "$D/dataset.db" "SELECT rootpage FROM sqlite_schema WHERE name = 'control'")
size=$(sqlite3 "$D/dataset.db" 'PRAGMA page_size')
dd if=/dev/urandom of="$D/dataset.db" bs="$size" seek=$((page - 1)) count=1 conv=notrunc 2>/dev/null
for prog in QLFixLF QLChgPro; do
  run "$prog" /data="$D" /nc /chg=type,MEMO,LETTER 1-
  [ "$prog" = QLFixLF ] && run QLFixLF /data="$D" 1-
  expect_rc "damaged dataset, $prog: exit code" 9
  expect_grep "damaged dataset, $prog: reported" "ERROR: Can't read control file." "$T/out"
  expect_grep "damaged dataset, $prog: the engine's reason" "The dataset file is damaged" "$T/out"
done

finish
