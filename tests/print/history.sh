#!/bin/bash
# Version history and activity log: the walk starts at the document's first
# record and stops at the next document; the version column of the activity
# log and the version history exist only when the dataset keeps versions.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/print/print_fixture.bash"
cd "$T" || exit 1
export TZ=UTC

new_dataset ds
load ds users <<'CSV'
code,fullname
JDOE,John Doe
CSV
load ds profiles <<'CSV'
DocNumber,type,author,name,VersionNumber
4,MEMO,JDOE,Before,1
5,MEMO,JDOE,From three,4
6,MEMO,JDOE,After,1
CSV
load ds versions <<'CSV'
DocNumber,version,file,user,date,description
4,1,00000004.001,JDOE,01/01/94,Doc four
5,3,00000005.003,JDOE,01/05/94,Third draft
5,4,00000005.004,ASMITH,02/10/94,Fourth draft with a longer description
6,1,00000006.001,JDOE,03/01/94,Doc six
CSV
load ds activity <<'CSV'
DocNumber,time,user,text,version
4,1994-01-01 08:00:00,JDOE,Created,1
5,1994-01-05 09:30:00,JDOE,Created,3
5,1994-02-10 17:05:00,ASMITH,New version,4
6,1994-03-01 10:00:00,JDOE,Created,1
CSV

ident() { printf '%24s%s\n' "" "Dataset: DS  Document Number: $1"; }
activity() {  # versions? then date user text [version]
  local v=$1; shift
  printf '\n%33s%s\n\n' "" "Activity Log"
  printf '%-18.18s       %-8.8s     %-30.30s %-8.8s\n' Date User Activity "$([ "$v" = yes ] && echo Version)"
  if [ "$v" = yes ]; then
    printf '%-18.18s       %-8.8s     %-30.30s   %3d\n' "01/05/94 09:30" JDOE Created 3 \
      "02/10/94 17:05" ASMITH "New version" 4
  else
    printf '%-18.18s       %-8.8s     %-30.30s\n' "01/05/94 09:30" JDOE Created \
      "02/10/94 17:05" ASMITH "New version"
  fi
}
versions() {
  printf '\n%32s%s\n\n' "" "Version History"
  printf '%s\n' "Ver Date         User       Filename/Description"
  printf '%3d %-12s %-9s  %s\n       %s\n' 3 01/05/94 JDOE 00000005.003 "Third draft" \
    4 02/10/94 ASMITH 00000005.004 "Fourth draft with a longer description"
}

{ ident 5; activity yes; printf '\n%35s%s\n\n\n' "" "Comment"; versions; } >yes.expect
run QLPrnPro 5 /user=jdoe /data=ds /nopro /vers /comm /act /o=yes.txt
expect_rc "history: exit code" 0
expect_same "history: activity, comment, versions from 3" yes.expect yes.txt

"$ADMIN" set ds versions=no >/dev/null
{ ident 5; activity no; } >no.expect
run QLPrnPro 5 /user=jdoe /data=ds /nopro /vers /act /o=no.txt
expect_same "history: no versions kept" no.expect no.txt
finish
