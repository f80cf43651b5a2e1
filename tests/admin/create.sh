#!/bin/bash
# QLAdmin create: the new dataset's screen DEFAULT places all 41 print
# fields (label and value) on the 80 x 24 form and its additional-information
# screen, without two items on one spot; the default security group exists;
# the dataset code comes from --code or the directory name.
. "$QL_SOURCE_DIR/tests/lib.sh"
QL="$QL_BIN_DIR/QLAdmin"

run QLAdmin create "$T/sub/dir/Legal-94"
expect_rc "create with parents" 0
expect_out "create message" "dataset LEGAL94 created in $T/sub/dir/Legal-94
"
run QLAdmin show "$T/sub/dir/Legal-94"
expect_grep "code from the directory name" "code=LEGAL94" "$T/out"
[ -d "$T/sub/dir/Legal-94/storage" ] && ok "storage root made" || fail "storage root made" "no storage directory"

D="$T/d"
"$QL" create "$D" --code T1 >/dev/null
run QLAdmin dump "$D" groups
expect_out "default security group" "code,description
PUBLIC,Everyone
"
run QLAdmin dump "$D" screens
expect_rc "dump screens" 0
[ "$(grep -c '^DEFAULT,' "$T/out")" = 41 ] && ok "41 rows" || fail "41 rows" "$(cat "$T/out")"
# Every field has a label and a value; main-screen rows 0-22 (page rows
# 1-23), additional-screen rows 1-11; columns within 0-77.
awk -F, 'NR > 1 {
  for (i = 4; i <= 6; i++) {
    if ($i == "") { if (i < 6) print "field " $2 " has no " (i == 4 ? "label" : "value"); continue }
    split($i, p, " ")
    if (p[1] > 77) print "field " $2 " column " p[1]
    if (p[3] == "add" && (p[2] < 1 || p[2] > 11)) print "field " $2 " additional row " p[2]
    if (p[3] == "" && p[2] > 22) print "field " $2 " main row " p[2]
    spot = p[1] " " p[2] " " p[3]
    if (spot in seen) print "field " $2 " on the spot of field " seen[spot]
    seen[spot] = $2
  }
}' "$T/out" >"$T/bad"
expect_file "DEFAULT places every field on its own spot" "" "$T/bad"
grep -q '^DEFAULT,39,comment,1 14,22 14,,$' "$T/out" && ok "comment start on the main screen" \
  || fail "comment start on the main screen" "$(grep '^DEFAULT,39' "$T/out")"
[ "$(grep -c ' add,' "$T/out")" -ge 12 ] && ok "additional-information screen used" \
  || fail "additional-information screen used" "$(grep -c ' add' "$T/out")"

run QLAdmin --strings "$T/none.ctx" show "$D"
expect_rc "named strings file missing" 2
expect_grep "named strings file message" "cannot find the strings file $T/none.ctx" "$T/err"
run QLAdmin --strings "$QL_BIN_DIR/QUILLON.CTX" show "$D"
expect_rc "named strings file" 0

run QLAdmin create
expect_rc "create without a directory" 1
expect_grep "create usage" "usage: QLAdmin create DIR [--code CODE]" "$T/err"
finish
