#!/bin/bash
# The demo dataset of examples/demo builds cleanly: every file loads, the
# dataset passes QLAdmin check, and the stored documents are the samples.
. "$QL_SOURCE_DIR/tests/lib.sh"
# Location (storage root + path rule) must fit 68 characters: the datasets
# live in a short directory, whatever the length of the build directory's path.
S=$(mktemp -d /tmp/qla.XXXXXX)
trap 'rm -rf "$S"' EXIT
D="$S/demo"
QL_DEMO_DIR="$D" sh "$QL_SOURCE_DIR/examples/demo/run-demo.sh" "$(dirname "$QL_BIN_DIR")" >"$T/demo" 2>"$T/err"
rc=$?
cp "$T/demo" "$T/out"
expect_rc "run-demo.sh" 0
expect_grep "demo is clean" "$D: no problems found" "$T/err"
expect_grep "profiles loaded" "profiles.csv: 310 records loaded into profiles" "$T/out"
expect_grep "versions loaded" "versions.csv: 413 records loaded into versions" "$T/out"
expect_grep "users shown" "MPATEL,Maya Patel,DEFAULT,1005 1015 1025 1035" "$T/out"
run QLAdmin dump "$D" screens
expect_rc "screens dump" 0
[ "$(grep -c '^CLERK,' "$T/out")" = 41 ] && ok "CLERK places 41 fields" || fail "CLERK places 41 fields" "$(grep -c '^CLERK,' "$T/out")"
[ "$(grep '^CLERK,' "$T/out" | awk -F, '$4 == "" || $5 == ""' | wc -l)" = 0 ] \
  && ok "every CLERK field has a label and a value" || fail "every CLERK field has a label and a value" "$(cat "$T/out")"
# The stored current file of document 1002 (its highest version) is the
# sample its profile names.
src=$(grep '^1002,' "$QL_SOURCE_DIR/examples/demo/profiles.csv" | awk -F, '{print $NF}')
loc=$(find "$D/storage" -name '00001002.*' | sort | tail -n 1)
cmp -s "$loc" "$QL_SOURCE_DIR/examples/demo/$src" && ok "stored file is the sample" \
  || fail "stored file is the sample" "$loc vs $src"
# The demo's QLAddPro step adds the three files of examples/demo/inbox and
# shows its count line and its success log.
expect_grep "inbox added" "3 files: 3 added, 0 failed." "$T/demo"
[ "$(grep -c '/examples/demo/inbox/.*\.txt) successfully added$' "$T/demo")" = 3 ] \
  && ok "the success log shown" || fail "the success log shown" "$(grep -F 'successfully added' "$T/demo")"
finish
