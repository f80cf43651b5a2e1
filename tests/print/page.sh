#!/bin/bash
# A profile page with all 41 print fields: labels, values and descriptions at
# the positions of the user's screen, text cut at column 77, the
# additional-information screen with /add; then the same page with the
# security and version fields switched off by the dataset.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/print/print_fixture.bash"
cd "$T" || exit 1

new_dataset ds custom03.qualifier=4 custom02.alias=1 custom05.type=number custom06.type=date
load_screen ds FULL \
  0 "0 0" "22 0" - \
  33 "42 0" "60 0" - \
  7 "0 1" "22 1" - \
  1 "0 2" "22 2" "32 2" \
  3 "42 2" "60 2" "70 2" \
  4 "0 3" "22 3" "32 3" \
  2 "42 3" "60 3" "70 3" \
  24 "0 4" "22 4" - \
  26 "42 4" "60 4" - \
  25 "0 5" "22 5" "32 5" \
  27 "42 5" "60 5" "70 5" \
  28 "0 6" "22 6" - \
  29 "42 6" "60 6" - \
  5 "0 7" "22 7" - \
  6 "0 8" "22 8" - \
  38 "42 8" "60 8" - \
  39 "0 9" "9 9" - \
  40 "0 10" "22 10" - \
  32 "42 10" "60 10" - \
  34 "0 11" "22 11" - \
  37 "42 11" "60 11" - \
  8 "0 12" "22 12" "32 12"   9 "42 12" "60 12" "70 12" \
  10 "0 13" "22 13" "32 13" 11 "42 13" "60 13" "70 13" \
  12 "0 14" "22 14" "32 14" 13 "42 14" "60 14" "70 14" \
  14 "0 15" "22 15" "32 15" 15 "42 15" "60 15" "70 15" \
  16 "0 16" "22 16" "32 16" 17 "42 16" "60 16" "70 16" \
  18 "0 17" "22 17" "32 17" 19 "42 17" "60 17" "70 17" \
  20 "0 18" "22 18" "32 18" 21 "42 18" "60 18" "70 18" \
  22 "0 19" "22 19" "32 19" 23 "42 19" "60 19" "70 19" \
  30 "0 0 add" "22 0 add" - \
  31 "42 0 add" "60 0 add" - \
  35 "0 1 add" "22 1 add" - \
  36 "42 1 add" "64 1 add" -
load ds users <<'CSV'
code,fullname,screen
JDOE,John Doe,FULL
ASMITH,Ann Smith,FULL
CSV
load ds doctypes <<'CSV'
code,description,retention_days,retention_action
MEMO,Memorandum,30,A
CSV
load ds applications <<'CSV'
code,description
WORD,Editor
CSV
load ds customlookups <<'CSV'
field,value,qualifier,description
1,ABC,,Alpha
1,XYZ,,Omega
3,Q1,,Unqual
3,Q1,K,Qualified
4,K,,Kilo description
CSV
name="Quarterly report on the progress of the western region sales office"
load ds profiles <<CSV
DocNumber,creator,type,author,security,application,name,datecreated,daterevised,revisor,environment,status,InUse,Custom01,Custom02,custom03,custom04,custom05,custom06,custom16,Location,File,VersionNumber,ArcDate,ArcDir,homeDS,HomeDocNumber
12,ASMITH,MEMO,JDOE,PUBLIC,WORD,$name,01/05/94,01/15/94,JDOE,WIN,I,N,ABC,XYZ,Q1,K,42,02/03/94,LAST,$T/ds/storage/docs/,report.txt,3,03/01/94,ARCH1,HOME,7
CSV
load ds comments <<'CSV'
DocNumber,text
12,"First line
second line of a comment that runs on well past the sixty-five characters of the page"
CSV
mkdir ds/storage/docs && head -c 1234 /dev/zero >ds/storage/docs/report.txt

page_top() {  # the rows both pages share: 1 (without version), 2 and 3
  title_row DS
  if [ "${1:-}" = versions ]; then
    row '%-22s%-20s%-18s%s' "Document Number" 12 "Version" 3
  else
    row '%-22s%s' "Document Number" 12
  fi
  row '%-22s%s' "Document Name" "$name"
  row '%-22s%-10s%-10s%-18s%-10s%s' "Author" JDOE "John Doe" "Document Type" MEMO "Memorand"
}
page_rest() {  # rows 5 to 23
  row '%-22s%-20s%-18s%s' "Date Created" 01/05/94 "Date Revised" 01/15/94
  row '%-22s%-10s%-10s%-18s%-10s%s' "Creator" ASMITH "Ann Smith" "Revised By" JDOE "John Doe"
  row '%-22s%-20s%-18s%s' "In Use" N "Status" Internal
  row '%-22s%s' "Location" "$T/ds/storage/docs/"
  row '%-22s%-20s%-18s%s' "File" report.txt "File Size" 1234
  row '%-9s%s' "Comment" "First line second line of a comment that runs on well past the si"
  row '%-22s%-20s%-18s%s' "Retention Due" "Archive 02/15/94" "Text Index" "N/A"
  row '%-22s%-20s%-18s%s' "Environment" WIN "Compound Document" N
  row '%-22s%-10s%-10s%-18s%-10s%s' "Custom 01" ABC Alpha "Custom 02" XYZ Omega
  row '%-22s%-10s%-10s%-18s%-10s%s' "Custom 03" Q1 Qualified "Custom 04" K "Kilo des"
  row '%-22s%-20s%-18s%s' "Custom 05" 42 "Custom 06" 02/03/94
  row '%-22s%-20s%s' "Custom 07" "" "Custom 08"
  row '%-22s%-20s%s' "Custom 09" "" "Custom 10"
  row '%-22s%-20s%s' "Custom 11" "" "Custom 12"
  row '%-22s%-20s%s' "Custom 13" "" "Custom 14"
  row '%-22s%-20s%-18s%s' "Custom 15" "" "Custom 16" LAST
  blank_rows 3
}
additional() {
  printf '\n'
  row '%27s%s' "" "Additional Information"
  row '%-22s%-20s%-18s%s' "Archive Date" 03/01/94 "Archive Directory" ARCH1
  row '%-22s%-20s%-22s%s' "Home Dataset" HOME "Home Document Number" 7
  blank_rows 9
}

run QLPrnPro 12 /user=jdoe /data=ds /add /o=page.txt
expect_rc "page: exit code" 0
{ printf '\n'; page_top versions
  row '%-22s%-10s%-10s%-18s%-10s%s' "Application" WORD Editor "Security" PUBLIC Everyone
  page_rest; additional; } >expect.txt
expect_same "page: all 41 fields" expect.txt page.txt

# Without /add the page ends after row 23 and its empty line.
run QLPrnPro 12 /user=jdoe /data=ds /o=main.txt
{ printf '\n'; page_top versions
  row '%-22s%-10s%-10s%-18s%-10s%s' "Application" WORD Editor "Security" PUBLIC Everyone
  page_rest; printf '\n'; } >expect.txt
expect_same "page: main screen only" expect.txt main.txt

# A dataset without security and without versions shows neither.
"$ADMIN" set ds security=none versions=no >/dev/null
run QLPrnPro 12 /user=jdoe /data=ds /o=plain.txt
{ printf '\n'; page_top
  row '%-22s%-10s%s' "Application" WORD Editor
  page_rest; printf '\n'; } >expect.txt
expect_same "page: no security, no versions" expect.txt plain.txt

# Characters outside ASCII take one column each: the rows stay aligned.
load ds users <<'CSV'
code,fullname,screen
RDOE,Renée Dœ,FULL
CSV
load ds profiles <<'CSV'
DocNumber,type,author,name
13,MEMO,RDOE,Résumé — €uro plan
CSV
run QLPrnPro 13 /user=jdoe /data=ds /o=accents.txt
expect_grep "page: accented name" "Document Name         Résumé — €uro plan$(printf '%38s' '')" accents.txt
expect_grep "page: accented description" "Author                RDOE      Renée Dœ  Document Type     MEMO      Memorand" accents.txt

# A missing document file shows string 3707 as its size.
rm ds/storage/docs/report.txt
run QLPrnPro 12 /user=jdoe /data=ds /o=nofile.txt
expect_grep "page: no file, no size" "$(row '%-22s%-20s%-18s%s' "File" report.txt "File Size" "N/A")" nofile.txt
finish
