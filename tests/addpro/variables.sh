#!/bin/bash
# Variables: a profile-field switch naming !WPNAME ... !WPKEYWORDS,
# !FILENAME, !PATHNAME or !FILEDATE takes its value from each file (the
# WordPerfect 5.1 and 6.0 files are written by the summary reader's fixture
# writer); values are upper-cased but the name, and checked for each file:
# one that fails, or cannot be stored as given, is reported and its file is
# not added. /credate dates the profile by the file.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset variables custom03.type=date
wpfile 51 a.wp name="Annual Report" type=letter author=mjones account=acc-7 keywords="tax, audit"
wpfile 60 b.wp name="Board Minutes" type=MEMO author=jsmith account=acc-8 keywords=board
infile c.txt "not a WordPerfect document"

addpro /user=jsmith /app=word /name=!WPNAME /type=!wptype /auth=!WPAUTHOR /c01=!WPACCOUNT /c02=!filename \
  /log="$T/ok.log" /err="$T/err.log" "$IN/a.wp" "$IN/b.wp"
expect_rc "summaries: exit code" 0
expect_text "summaries: the values of each file's summary; the name keeps its case" \
"1,Annual Report,LETTER,MJONES,ACC-7,A.WP
2,Board Minutes,MEMO,JSMITH,ACC-8,B.WP" "$(columns "$D" DocNumber name type author Custom01 Custom02)"
expect_file "summaries: nothing in the error log" "" "$T/err.log"

# A file that is no WordPerfect document: an empty name, the reason in the
# error log, the file still added.
addpro /user=jsmith /app=word /type=memo /name=!WPNAME /err="$T/err.log" "$IN/c.txt"
expect_rc "no summary: exit code" 0
expect_file "no summary: the reason" "File not a WP file.
   Unable to read summary for file $IN/c.txt.
" "$T/err.log"
expect_text "no summary: added with an empty name" "3,,MEMO" \
  "$(columns "$D" DocNumber name type | tail -n 1)"

# A value that fails its check: the file is not added, the others are.
wpfile 51 d.wp name=Draft type=bogus author=nobody
addpro /user=jsmith /app=word /type=!WPTYPE /auth=!WPAUTHOR /err="$T/err.log" "$IN/a.wp" "$IN/d.wp"
expect_rc "invalid value: exit code 20" 20
expect_file "invalid value: reported" "Document Type (BOGUS) is not valid.
Invalid Document Type
Invalid value (bogus) extracted for a ! type field from file $IN/d.wp
Document $IN/d.wp not added.
" "$T/err.log"
expect_grep "invalid value: the count" "2 files: 1 added, 1 failed." "$T/out"
# The author "nobody" fell back to the creator without /resp.
expect_text "invalid value: the other file added" "4,LETTER,MJONES" \
  "$(columns "$D" DocNumber type author | tail -n 1)"

# A value longer than its field is refused, not cut: a path of more than
# 70 characters for the name.
LONGNAME=$(printf 'x%.0s' {1..60}).txt
infile "$LONGNAME"
addpro /user=jsmith /app=word /type=memo /name=!PATHNAME /err="$T/err.log" "$IN/$LONGNAME" "$IN/c.txt"
expect_rc "too long: exit code 20" 20
expect_file "too long: reported" "Value longer than 70 characters: $(printf %s "$IN/$LONGNAME" | cut -c1-20)...
Invalid value ($IN/$LONGNAME) extracted for a ! type field from file $IN/$LONGNAME
Document $IN/$LONGNAME not added.
" "$T/err.log"
expect_text "too long: the short path as the name" "5,$IN/c.txt" \
  "$(columns "$D" DocNumber name | tail -n 1)"

# The creator from the summary; an unknown author falls back to that creator.
wpfile 60 e.wp author=mjones
addpro /user=!WPAUTHOR /type=memo /auth=bogus "$IN/e.wp"
expect_rc "creator from the file: exit code" 0
expect_text "creator from the file" "6,MJONES,MJONES" "$(columns "$D" DocNumber creator author | tail -n 1)"

# !FILEDATE into a date field and the name; /credate sets the creation date.
touch -d 2001-02-03T10:00 "$IN/c.txt"
addpro /user=jsmith /type=memo /c03=!FILEDATE /name=!filedate /credate "$IN/c.txt"
expect_rc "file date: exit code" 0
expect_text "file date: custom date, name, creation date" "7,02/03/01,02/03/01,02/03/01" \
  "$(columns "$D" DocNumber custom03 name datecreated | tail -n 1)"
addpro /user=jsmith /type=memo "$IN/c.txt"
expect_text "without /credate: today" "8,$(date +%m/%d/%y)" \
  "$(columns "$D" DocNumber datecreated | tail -n 1)"
expect_clean "variables: QLAdmin check" "$D"

# /debug shows what each file gave.
add_dataset debug
wpfile 51 a.wp name=Debugged type=memo
addpro /user=jsmith /type=!WPTYPE /name=!WPNAME /c01=!FILENAME /debug "$IN/a.wp"
expect_rc "debug: exit code" 0
for line in "Processing Switch value: !WPTYPE" "! Type Found:  !WPTYPE" \
  "UsesWPSumm = 1  UsesFileNomen = 1  UsesPathName = 0  UsesFileDate = 0" \
  "WPSumm.Name: Debugged" "FileName:  a.wp" "Enum Field 1:  MEMO" "Enum Field 2:  Debugged" \
  "Enum Field 9:  A.WP" "Inserting profile" "Document Number: 1"; do
  expect_grep "debug: $line" "$line" "$T/out"
done

finish
