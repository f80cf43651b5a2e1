#!/bin/bash
# QLCrePro with one and with two given documents: the new profile (its
# number, title, codes and the fields taken from the first document), the
# paths the program gets, its result stored at the new document's place and
# indexed by the completion call; the response file.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/crepro/crepro_fixture.bash"

cre_dataset docs <<CSV
DocNumber,name,type,application,author,security,environment,Custom01,custom03,source
100,First,MEMO,WORD,JSMITH,PUBLIC,DOS,K1,Third,$(source_file 100)
CSV
printf 'DocNumber,name,type,application,author,VersionNumber,source\n200,Second,MEMO,WORD,MJONES,2,%s\n' \
  "$(source_file 200v2)" | admin load "$D" profiles -
printf 'DocNumber,version,user,date,description,source\n200,1,MJONES,01/05/94,First,%s\n200,2,MJONES,02/11/94,Second,\n' \
  "$(source_file 200v1)" | admin load "$D" versions -
S="$D/storage"
TODAY=$(date +%m/%d/%y)

# One document: the new profile is LETTER/NOTES (both indexed), named
# after the first document, with its security, environment and custom
# fields; the program gets the first document's path and the new one.
crepro /type=letter /app=notes /name=Comparison 100 1 record.sh
expect_rc "one: exit code" 0
expect_out "one: transcript" "$CRE_BANNER
New document number is 201.


Running record.sh.

"
expect_args "one: the paths" "$S/MEMO/0/00000100.001
$S/LETTER/0/00000201.001
"
expect_text "one: the new profile" \
  "201,Comparison of doc. 100,LETTER,NOTES,JSMITH,JSMITH,JSMITH,PUBLIC,DOS,K1,THIRD,I,N,1,$TODAY,$TODAY" \
  "$(columns "$D" DocNumber name type application author creator revisor security environment Custom01 custom03 status InUse VersionNumber datecreated daterevised | grep '^201,')"
expect_text "one: the result at its place" "doc 100
done" "$(cat "$S/LETTER/0/00000201.001")"
expect_text "one: indexed by the completion call" "$TODAY" \
  "$(columns "$D" DocNumber IndexQueueDate | sed -n 's/^201,//p')"
run ql-test-doclist /data="$D" "(done)"
expect_out "one: found by its text" "profile 201 Comparison of doc. 100
result 0
"
expect_clean "one: dataset and files agree" "$D"

# Two documents, the second at its current version 2: the title names the
# version; author and security from the switches. MEMO and WORD are not
# indexed: the completion leaves IndexQueueDate empty. Three paths of 48
# characters measure 148: the given files go as the short copies CP1 and
# CP2 in a private directory, removed at the end.
crepro /type=memo /app=word /auth=mjones /sec=public "/name=Side by side" 100 1 200 2 record.sh
expect_rc "two: exit code" 0
expect_grep "two: number" "New document number is 202." "$T/out"
expect_text "two: the paths" "TMP/CP1
TMP/CP2
$S/MEMO/0/00000202.001" "$(sed "s|^$T/qlcrepro\.[^/]*/|TMP/|" "$T/args")"
expect_text "two: the short copies removed" "" "$(ls -d "$T"/qlcrepro.* 2>/dev/null)"
expect_text "two: the new profile" "202,Side by side of doc. 100 and doc. 200 ver. 2,MEMO,WORD,MJONES,JSMITH,PUBLIC," \
  "$(columns "$D" DocNumber name type application author creator security IndexQueueDate | grep '^202,')"
expect_text "two: the result" "doc 100
doc 200v2
done" "$(cat "$S/MEMO/0/00000202.001")"

# An older version of the second document: its version record's file. A
# first document that has newer versions is named with its version too.
crepro /type=memo /app=word /name=Old 200 2 200 1 record.sh
expect_rc "older version: exit code" 0
expect_text "older version: the result" "doc 200v2
doc 200v1
done" "$(cat "$S/MEMO/0/00000203.001")"
expect_text "older version: the title" "Old of doc. 200 ver. 2 and doc. 200 ver. 1" \
  "$(columns "$D" DocNumber name | sed -n 's/^203,//p')"

# The response file: exactly "DO <number>", with " R" under /ret, no line end.
crepro /type=memo /app=word "/resp=$T/resp" 100 1 record.sh
expect_rc "response: exit code" 0
expect_file "response: the new document" "DO 204" "$T/resp"
crepro /type=memo /app=word "/resp=$T/resp" /ret 100 1 record.sh
expect_file "response: retrieve" "DO 205 R" "$T/resp"
# A response file that cannot be made is reported; the run goes on.
crepro /type=memo /app=word "/resp=$T/none/resp" 100 1 record.sh
expect_rc "response not made: exit code" 0
expect_grep "response not made: reported" "Cannot open the Reponse file: $T/none/resp" "$T/out"
expect_grep "response not made: the run went on" "New document number is 206." "$T/out"
expect_text "response not made: the result" "doc 100
done" "$(cat "$S/MEMO/0/00000206.001")"

# The given documents are not touched; every new document is in storage.
expect_text "given documents unchanged" "100,First,00000100.001,1
200,Second,00000200.002,2" "$(columns "$D" DocNumber name File VersionNumber | grep -E '^(100|200),')"
expect_clean "dataset and files agree" "$D"

finish
