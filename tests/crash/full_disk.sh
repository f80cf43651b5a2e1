#!/bin/bash
# A real full disk: the dataset lives on a small tmpfs (mounted in a mount
# namespace of this test's own, so it vanishes with the test), the disk is
# filled up, and a type change runs out of space in the middle of its file
# copies and at its commit. The run ends with exit code 7 and says why, no
# profile names a missing file, every stored file holds its own document's
# bytes; after space is freed the same command finishes the job.
. "$QL_SOURCE_DIR/tests/lib.sh"

# Into a mount namespace of our own (root: unshare -m; else a user namespace).
if [ -z "${QL_FULL_DISK_NS:-}" ]; then
  export QL_FULL_DISK_NS=1
  rm -rf "$T"
  if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private bash "$0" "$@"
  elif unshare -rm true 2>/dev/null; then
    exec unshare -rm bash "$0" "$@"
  fi
  echo "SKIPPED: no mount namespace here to mount a small file system in"
  exit 77
fi

. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
DISK="$SHORT/disk"
mkdir -p "$DISK"
mount -t tmpfs -o size=3m tmpfs "$DISK" || { echo "SKIPPED: tmpfs does not mount"; exit 77; }
trap 'umount -l "$DISK" 2>/dev/null; rm -rf "$SHORT"' EXIT

# 120 documents with two versions, 4 KB each, on the small disk.
SHORT_SAVED=$SHORT
SHORT=$DISK
new_dataset ds group_ms=3600000 </dev/null
SHORT=$SHORT_SAVED
mkdir -p "$SHORT/src"
awk -v s="$SHORT/src" 'BEGIN {
  print "DocNumber,name,type,application,author,VersionNumber,source" > (s "/p.csv")
  print "DocNumber,version,user,date,description,source" > (s "/v.csv")
  for (i = 1; i <= 120; i++) {
    for (v = 1; v <= 2; v++) {
      f = s "/" i "." v
      printf "document %d version %d\n", i, v > f
      for (k = 0; k < 100; k++) printf "%039d\n", i * 1000 + k > f
      close(f)
    }
    printf "%d,Document %d,MEMO,WORD,JSMITH,2,%s/%d.2\n", i, i, s, i > (s "/p.csv")
    printf "%d,1,JSMITH,01/05/94,First,%s/%d.1\n%d,2,JSMITH,02/11/94,Second,\n", i, s, i, i > (s "/v.csv")
  }
}'
admin load "$D" profiles "$SHORT/src/p.csv"
admin load "$D" versions "$SHORT/src/v.csv"
# The write-ahead log starts empty, so the commit needs room of its own.
sqlite3 "$D/dataset.db" 'PRAGMA wal_checkpoint(TRUNCATE);' >/dev/null

# every stored file holds its own document's bytes, and none is missing
files_intact() {
  "$ADMIN" dump "$D" profiles | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
    { print $c["DocNumber"], $c["Location"] }' | while read -r doc loc; do
    for v in 1 2; do
      f=$(printf '%s%08d.%03d' "$loc" "$doc" "$v")
      cmp -s "$f" "$SHORT/src/$doc.$v" || echo "document $doc version $v: $f"
    done
  done
}

# Fill the disk up, leaving room for the engine's shared-memory file (32 KB,
# made when the dataset opens) and a few copies only.
dd if=/dev/zero of="$DISK/room" bs=4k count=28 2>/dev/null
dd if=/dev/zero of="$DISK/filler" bs=4k 2>/dev/null
rm -f "$DISK/room"

run QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER /log="$T/chg.log" /err="$T/chg.err" 1-120
expect_rc "full disk: exit code" 7
expect_grep "full disk: a copy that ran out of space" "No space left on device" "$T/chg.err"
expect_grep "full disk: the failed commit" "Error committing changes to the dataset." "$T/out"
expect_grep "full disk: its reason" "  Error: (-1, -22) I/O error in commit: database or disk is full" "$T/out"
expect_file "full disk: no line for undone work" "" "$T/chg.log"
if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "full disk: no file missing"; else fail "full disk: no file missing" "$(head -c 800 "$T/check.out")"; fi
expect_text "full disk: every profile still as it was" "120" "$(columns "$D" type | grep -c '^MEMO$')"
expect_text "full disk: every stored file intact" "" "$(files_intact)"

# Space again: the same command finishes the job.
rm -f "$DISK/filler"
run QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER /log="$T/chg.log" /err="$T/chg.err" 1-120
expect_rc "rerun: exit code" 0
expect_file "rerun: nothing failed" "" "$T/chg.err"
expect_text "rerun: every document changed" "120" "$(columns "$D" type | grep -c '^LETTER$')"
expect_text "rerun: every stored file intact" "" "$(files_intact)"
if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "rerun: check"; else fail "rerun: check" "$(head -c 800 "$T/check.out")"; fi
expect_text "rerun: no stray left" "" "$(grep '^note:' "$T/check.out")"
finish
