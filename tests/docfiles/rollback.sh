#!/bin/bash
# Roll-back of document moves and insertions, driven by injected engine
# faults and checked with QLAdmin check and a listing of the storage root:
# after a failure the document's files are only in the old place (and the
# version records as before), after success only in the new one; never a
# temporary or orphan file.
. "$QL_SOURCE_DIR/tests/lib.sh"
D="$QL_BIN_DIR/ql-test-docfiles"
A="$QL_BIN_DIR/QLAdmin"
# Location must fit 68 characters: the dataset lives in a short directory.
S=$(mktemp -d /tmp/qdfe.XXXXXX)
trap 'rm -rf "$S"' EXIT
mkdir -p "$S/src"
printf 'current version\n' >"$S/src/current"
printf 'older version\n' >"$S/src/older"

listing() { (cd "$S/ds/storage" && find . -type f -o -type l | sort); }

# same NAME EXPECTED_FILE ACTUAL_FILE
same() {
  if diff -u "$2" "$3" >"$T/diff"; then ok "$1"; else fail "$1" "$(cat "$T/diff")"; fi
}

# check NAME: QLAdmin finds nothing wrong.
check() {
  "$A" --strings "$QL_BIN_DIR/QUILLON.CTX" check "$S/ds" >"$T/check" 2>&1
  if [ $? = 0 ]; then ok "$1 check"; else fail "$1 check" "$(cat "$T/check")"; fi
}

# move NAME FAULT RESULT STATE(old|new): a five-version MEMO document
# becomes a LETTER with QL_FAULT=FAULT.
move() {
  local name=$1 fault=$2 result=$3 state=$4
  rm -rf "$S/ds"
  doc=$("$D" setup "$S/ds" 5 2>"$T/err") || { fail "$name setup" "$(cat "$T/err")"; return; }
  listing >"$T/before"
  "$A" --strings "$QL_BIN_DIR/QUILLON.CTX" dump "$S/ds" versions >"$T/versions.before" 2>&1
  QL_FAULT="$fault" "$D" chgtype "$S/ds" "$doc" LETTER >"$T/out" 2>"$T/err"
  expect_out "$name result" "result $result
"
  if [ "$state" = old ]; then
    cp "$T/before" "$T/want"
  else
    sed 's#^\./MEMO/#./LETTER/#' "$T/before" | sort >"$T/want"
  fi
  listing >"$T/now"
  same "$name files" "$T/want" "$T/now"
  "$A" --strings "$QL_BIN_DIR/QUILLON.CTX" dump "$S/ds" versions >"$T/versions.now" 2>&1
  same "$name versions" "$T/versions.before" "$T/versions.now"
  check "$name"
}

#    name                  fault                      result state
move plain                 ""                         0      new
move build-path            EngBuildDocPath:1:-1:-22   200    old
move make-dir              EngCallOam.9:1:-1:-107     200    old
move doc-copy              EngCallOam.22:1:-1:-107    200    old
move third-version-copy    EngCallOam.22:4:-1:-107    200    old
move last-version-copy     EngCallOam.22:5:-1:-107    200    old
move version-read          EngGetNext:2:-1:-107       200    old
move version-rename        QL_update:1:-1:-110        200    old
move profile-write         QL_update:2:-1:-110        200    old
move index-call            EngIndexText:1:-1:-7       0      new

# rename NAME FAULT RESULT STATE: with a File rule that uses the author, an
# author change of a three-version document changes only File: the current
# version record is renamed, and must get its old name back on a failure.
rename() {
  local name=$1 fault=$2 result=$3 state=$4
  rm -rf "$S/ds"
  doc=$("$D" setup "$S/ds" 3 2>"$T/err") || { fail "$name setup" "$(cat "$T/err")"; return; }
  "$A" --strings "$QL_BIN_DIR/QUILLON.CTX" set "$S/ds" 'file_rule={author}{docnum:04}.{version:03}' \
    >"$T/set" 2>&1 || { fail "$name set" "$(cat "$T/set")"; return; }
  # The current file under the new rule's name for ALICE first (a File-only
  # change of an unchanged author would move nothing).
  "$D" chgauthor "$S/ds" "$doc" ALICE >"$T/out" 2>"$T/err"
  expect_out "$name prepare" "result 0
"
  listing >"$T/before"
  "$A" --strings "$QL_BIN_DIR/QUILLON.CTX" dump "$S/ds" versions >"$T/versions.before" 2>&1
  QL_FAULT="$fault" "$D" chgauthor "$S/ds" "$doc" BOB >"$T/out" 2>"$T/err"
  expect_out "$name result" "result $result
"
  listing >"$T/now"
  "$A" --strings "$QL_BIN_DIR/QUILLON.CTX" dump "$S/ds" versions >"$T/versions.now" 2>&1
  if [ "$state" = old ]; then
    same "$name files" "$T/before" "$T/now"
    same "$name versions" "$T/versions.before" "$T/versions.now"
  else
    sed 's#/ALICE\([0-9]\)#/BOB\1#' "$T/before" | sort >"$T/want"
    same "$name files" "$T/want" "$T/now"
    expect_grep "$name versions" ",3,BOB" "$T/versions.now"
  fi
  check "$name"
}

#      name            fault                     result state
rename file-plain      ""                        0      new
rename file-copy       EngCallOam.22:1:-1:-107   200    old
rename file-version    QL_update:1:-1:-110       200    old
rename file-profile    QL_update:2:-1:-110       200    old

# insert NAME FAULT FLAGS RESULT FILES: InsPro of $S/src/new with a comment.
insert() {
  local name=$1 fault=$2 flags=$3 result=$4 files=$5
  rm -rf "$S/ds"
  "$D" setup "$S/ds" 1 >/dev/null 2>"$T/err" || { fail "$name setup" "$(cat "$T/err")"; return; }
  printf 'new document\n' >"$S/src/new"
  QL_FAULT="$fault" "$D" insert "$S/ds" "$S/src/new" "$flags" >"$T/out" 2>"$T/err"
  expect_out "$name result" "result $result
"
  local count
  count=$(listing | wc -l)
  if [ "$count" = "$files" ]; then ok "$name files"; else fail "$name files" "$(listing)"; fi
  if [ "$result" = 200 ]; then
    if [ -f "$S/src/new" ]; then ok "$name original kept"; else fail "$name original kept" gone; fi
  fi
  check "$name"
}

#      name          fault                    flags result files
insert plain         ""                       2     0      2
insert copy-fails    EngCallOam.20:1:-1:-107  2     200    1
insert insert-fails  EngInsert:1:-1:-105      2     200    1
insert comment-fails EngAddComment:1:-1:-7    0     100    2

finish
