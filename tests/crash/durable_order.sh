#!/bin/bash
# Unless synchronous=FULL syncs every copy and commit as it is made, the
# copies a write group makes and its commit sit in the system's cache (or
# the server's) for a while. Before a file that the commit made needless is
# removed, both must be on disk: otherwise a power loss just after the
# removal could keep the removal and lose the commit (the profile names a
# file that is gone), or keep the commit and lose the copy's bytes. Read from
# the system calls (strace) of a type change that moves every stored file
# and of an import with /del, in write groups of 50:
#   - in the change, no commit is written while a copy made before it is not
#     yet flushed (the old file it replaces would be left to a commit that
#     names a copy whose bytes a power loss may take; an import's original
#     stays until the sync below, so there the copy may follow its commit);
#   - no stored file and no original is removed while the commit before it
#     is not yet flushed (on a server: made durable by a synced commit).
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"
if ! strace -f -o /dev/null true 2>/dev/null; then
  echo "SKIPPED: strace cannot trace here"
  rm -rf "$T"
  exit 77
fi

# traced NAME PROG ARGS...: PROG run under strace into $T/NAME.trace (in a
# sanitizer build without its leak check, which cannot run under a tracer).
# Each call's data is shown up to 8 KB: on a server a group's last writes
# go out with its COMMIT in one send, the COMMIT after them.
traced() {
  local name=$1 prog=$2
  shift 2
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -y -s 8192 -o "$T/$name.trace" \
    -e trace=copy_file_range,write,pwrite64,sendto,syncfs,fsync,fdatasync,unlink,unlinkat \
    "$QL_BIN_DIR/$prog" "$@" </dev/null >"$T/out" 2>"$T/err"
  rc=$?
}

# order_faults TRACE REMOVED COMMIT_AFTER_COPIES: the places where TRACE breaks the
# order above; REMOVED is the directory whose files count as removed
# (storage or the originals); COMMIT_AFTER_COPIES 1 checks the first rule
# too. Prints "copies: A, commit writes: C, removals: R" last.
order_faults() {
  awk -v removed="$2" -v copies_first="$3" '
    function flushed() { copy_dirty = 0; commit_dirty = 0 }
    / syncfs\(/ { flushed(); next }
    /(fsync|fdatasync)\([0-9]+<[^>]*dataset\.db-wal>/ { commit_dirty = 0; next }
    /copy_file_range\(|write\(/ && /<[^>]*\/storage\// && !/dataset\.db/ { copy_dirty = 1; copies++; next }
    /pwrite64\([0-9]+<[^>]*dataset\.db-wal>/ {
      if (copies_first && copy_dirty && !reported_copy++) print "a commit written before its copies were flushed: " $0
      commit_dirty = 1; commits++; next
    }
    /sendto\(/ && /COMMIT/ {
      if (/synchronous_commit = on/) { commit_dirty = 0; next }
      if (copies_first && copy_dirty && !reported_copy++) print "a commit sent before its copies were flushed: " $0
      commit_dirty = 1; commits++; next
    }
    /unlink(at)?\(/ && index($0, removed) && !/ = -1/ {
      removals++
      if (commit_dirty && !reported_removal++) print "a file removed before the commit was flushed: " $0
    }
    END { printf "copies: %d, commit writes: %d, removals: %d\n", copies, commits, removals }
  ' "$1"
}

# expect_order NAME TRACE REMOVED COMMIT_AFTER_COPIES: TRACE keeps the order
# (order_faults); and it saw at least 120 copies, 3 commit writes and exactly
# 120 removals, so that a trace that saw nothing cannot pass.
expect_order() {
  local faults counts
  faults=$(order_faults "$2" "$3" "$4")
  expect_text "$1: flushed before each removal" "" "$(sed '$d' <<<"$faults")"
  counts=$(tail -1 <<<"$faults")
  echo "$1: $counts"
  [[ $counts =~ copies:\ ([0-9]+),\ commit\ writes:\ ([0-9]+),\ removals:\ 120$ ]] &&
    [ "${BASH_REMATCH[1]}" -ge 120 ] && [ "${BASH_REMATCH[2]}" -ge 3 ] &&
    ok "$1: its copies, commits and removals were seen" ||
    fail "$1: its copies, commits and removals were seen" "$counts"
}

# A type change moves both files of every document (the type names the
# storage directory) and removes their old places after each commit.
new_dataset order group_writes=50
mkdir -p "$T/src"
for i in $(seq 1 120); do
  printf 'doc %s\n' "$i" >"$T/src/$i.txt"
  echo "MEMO,Doc $i,I,$T/src/$i.txt"
done >"$T/list.txt"
printf '%s\n' 'type,1,Y' 'creator,"JSMITH"' name,2 status,3 path,4 >"$T/def.txt"
run_import "$T/list.txt" "$T/def.txt"
expect_rc "the documents imported" 0
traced change QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER 1-
expect_rc "the type change" 0
expect_order "the type change" "$T/change.trace" "$D/storage" 1
expect_text "every document moved" "120" "$(stored "$D" | grep -c '^LETTER/')"

# With a commit after every operation, the old places are removed with no
# write group open, after the commit that made them needless. (Each copy is
# committed as an operation of its own before the profile that names it, so
# only the second rule is read here.)
new_dataset order_op commit=operation
run_import "$T/list.txt" "$T/def.txt"
expect_rc "the documents imported (commit=operation)" 0
traced change_op QLChgPro /data="$D" /nc /chg=type,MEMO,LETTER 1-
expect_rc "the type change (commit=operation)" 0
expect_order "the type change, commit=operation" "$T/change_op.trace" "$D/storage" 0

# An import with /del removes each original once its profile is committed.
new_dataset order_del group_writes=50
traced import QLImpPro /data="$D" "$T/list.txt" "$T/def.txt" /del
expect_rc "the import with /del" 0
expect_order "the import with /del" "$T/import.trace" "$T/src/" 0
expect_text "the originals are gone" "" "$(ls "$T/src")"
expect_clean "QLAdmin check" "$D"

finish
