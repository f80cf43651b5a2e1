#!/bin/bash
# The full comment: lines wrapped at 79 columns, at the last blank before
# column 79 when there is one; empty comments and a final newline.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/print/print_fixture.bash"
cd "$T" || exit 1

letters() {  # letters N: N letters a..z, repeated
  local s="" i
  for ((i = 0; i < $1; i++)); do s+=$(printf "\\x$(printf %x $((97 + i % 26)))"); done
  printf '%s' "$s"
}
long=$(letters 200)
spaced=$(letters 100)
spaced="${spaced:0:10} ${spaced:11:74} ${spaced:86}"   # blanks at 10 and 85

new_dataset ds
load ds users <<'CSV'
code,fullname
JDOE,John Doe
CSV
load ds profiles <<'CSV'
DocNumber,type,author,name
1,MEMO,JDOE,Long line
2,MEMO,JDOE,Two blanks
3,MEMO,JDOE,No comment
4,MEMO,JDOE,Final newline
CSV
load ds comments <<CSV
DocNumber,text
1,$long
2,$spaced
4,"two lines
and the end
"
CSV

heading() { printf '%24s%s\n\n%35s%s\n\n' "" "Dataset: DS  Document Number: $1" "" "Comment"; }
{
  heading 1; printf '%s\n' "${long:0:79}" "${long:79:79}" "${long:158}"
  printf '\f'; heading 2; printf '%s\n' "${spaced:0:10}" "${spaced:11:74}" "${spaced:86}"
  printf '\f'; heading 3; printf '\n'
  printf '\f'; heading 4; printf '%s\n' "two lines" "and the end" ""
} >comm.expect
run QLPrnPro 1-4 /user=jdoe /data=ds /nopro /comm /o=comm.txt
expect_rc "comment: exit code" 0
expect_same "comment: wrapped lines" comm.expect comm.txt
[ "$(sed -n 5p comm.txt | wc -c)" = 80 ] && ok "comment: 79 columns" || fail "comment: 79 columns" "$(sed -n 5p comm.txt)"
finish
