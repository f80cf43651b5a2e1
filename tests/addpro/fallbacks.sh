#!/bin/bash
# Without /resp an unknown /app silently becomes the dataset's retrieve
# application (the last application whose retrieve flag is "Y": SHEET, not
# ZNOTES after it) and an unknown /auth the creator; with /resp both are
# refused (refusals.sh). A dataset without a retrieve application ends such
# a run with exit code 1.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset fallbacks
infile a.txt
infile b.txt

addpro /user=mjones /type=memo /app=bogus /auth=bogus /log="$T/ok.log" "$IN/a.txt"
expect_rc "fall-backs: exit code" 0
expect_out "fall-backs: silently" "$ADD_BANNER
1 file: 1 added, 0 failed.
"
expect_text "fall-backs: the retrieve application, the creator as author" "1,MJONES,MJONES,SHEET" \
  "$(columns "$D" DocNumber creator author application)"

# Valid values are taken as given; without /app and /auth the screen's
# defaults stay (an empty application) and the author is the creator.
addpro /user=jsmith /type=memo /app=editor /auth=mjones "$IN/a.txt"
expect_rc "valid values: exit code" 0
addpro /user=jsmith /type=memo "$IN/b.txt"
expect_rc "no /app, no /auth: exit code" 0
expect_text "valid values, then none" "1,MJONES,MJONES,SHEET
2,JSMITH,MJONES,EDITOR
3,JSMITH,JSMITH," "$(columns "$D" DocNumber creator author application)"
expect_clean "fall-backs: QLAdmin check" "$D"

# No application retrieves: the fall-back finds none.
add_dataset noretrieve
printf 'code,description,index,retrieve\nEDITOR,Editor,N,N\nSHEET,Sheet,N,N\n' | load "$D" applications
infile a.txt
addpro /user=jsmith /type=memo /app=bogus /err="$T/err.log" "$IN/a.txt"
expect_rc "no retrieve application: exit code" 1
expect_file "no retrieve application: error log" "  Error: (-1, -104) Beginning of file
Could not find a retrieve application.
     Program Terminated.
" "$T/err.log"
expect_text "no retrieve application: nothing added" 0 "$(profile_count)"
expect_clean "no retrieve application: QLAdmin check" "$D"

# The applications table cannot be read: the other message.
add_dataset badapps
infile a.txt
QL_FAULT=EngGetPrev:1:-1:-107 addpro /user=jsmith /type=memo /app=bogus "$IN/a.txt"
expect_rc "applications unreadable: exit code" 1
expect_grep "applications unreadable: message" "Could not open the applications file." "$T/out"
expect_grep "applications unreadable: the engine's reason" "  Error: (-1, -107) I/O error" "$T/out"

finish
