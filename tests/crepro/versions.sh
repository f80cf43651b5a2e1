#!/bin/bash
# QLCrePro /ver: the program's result becomes a new version of the target
# document. Version record 1 ("ORIGINAL") is made first when the document
# has none; the new version's record, file name and the profile's version
# number change, its Location stays (even when the path rule would move it).
# Refused (exit code 10, nothing changed): the type's maximum reached, an
# Archived or External target, versions switched off, a type not found.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/crepro/crepro_fixture.bash"

# The rule puts each version in its own directory: /ver must not follow it.
cre_dataset vers location_rule='{type}/v{version}' <<CSV
DocNumber,name,type,application,author,creator,datecreated,source
100,Target,MEMO,WORD,JSMITH,MJONES,03/04/95,$(source_file 100)
200,Letter,LETTER,NOTES,JSMITH,JSMITH,01/02/96,$(source_file 200)
CSV
printf 'DocNumber,name,type,application,author,status,Location,File,source\n300,External,MEMO,WORD,JSMITH,E,/elsewhere/,ext.doc,\n400,Archived,MEMO,WORD,JSMITH,A,,,%s\n' \
  "$(source_file 400)" | admin load "$D" profiles -
S="$D/storage"
TODAY=$(date +%m/%d/%y)

# versions DOC: the version records of DOC (number, file, user, date, description).
versions() { "$ADMIN" dump "$D" versions | awk -F, -v d="$1" '$1 == d { print $2 "," $3 "," $4 "," $5 "," $6 }'; }

crepro /type=memo /app=word /name=Redraft /ver=100 "/resp=$T/resp" 100 1 record.sh
expect_rc "first new version: exit code" 0
expect_out "first new version: transcript" "$CRE_BANNER
New version added for document 100.


Running record.sh.

"
expect_args "first new version: the paths" "$S/MEMO/v1/00000100.001
$S/MEMO/v1/00000100.002
"
expect_text "first new version: ORIGINAL record 1, then the new one" "1,00000100.001,MJONES,03/04/95,ORIGINAL
2,00000100.002,JSMITH,$TODAY,Redraft of doc. 100" "$(versions 100)"
expect_text "first new version: profile" "100,Target,$S/MEMO/v1/,00000100.002,2" \
  "$(columns "$D" DocNumber name Location File VersionNumber | grep '^100,')"
expect_text "first new version: files" "doc 100
doc 100
done" "$(cat "$S/MEMO/v1/00000100.001" "$S/MEMO/v1/00000100.002")"
expect_file "first new version: response names the target" "DO 100" "$T/resp"
expect_text "first new version: no new profile" 4 "$(profile_count "$D")"

# The second: from the current version 2; the maximum of MEMO is 3.
crepro /type=memo /app=word /name=Again /ver=100 100 2 record.sh
expect_rc "second new version: exit code" 0
expect_text "second new version: records" "1,00000100.001,MJONES,03/04/95,ORIGINAL
2,00000100.002,JSMITH,$TODAY,Redraft of doc. 100
3,00000100.003,JSMITH,$TODAY,Again of doc. 100 ver. 2" "$(versions 100)"
expect_text "second new version: the result" "doc 100
done
done" "$(cat "$S/MEMO/v1/00000100.003")"

# refused NAME EXPECTED ARGS...: exit code 10 with the transcript, the
# versions and profiles as they were, nothing started.
refused() {
  local name=$1 expected=$2; shift 2
  local before_v before_p
  before_v=$("$ADMIN" dump "$D" versions)
  before_p=$("$ADMIN" dump "$D" profiles)
  rm -f "$T/args"
  crepro /type=memo /app=word "$@"
  expect_rc "$name: exit code" 10
  expect_out "$name: transcript" "$CRE_BANNER$expected
"
  expect_text "$name: versions unchanged" "$before_v" "$("$ADMIN" dump "$D" versions)"
  expect_text "$name: profiles unchanged" "$before_p" "$("$ADMIN" dump "$D" profiles)"
  [ ! -e "$T/args" ] && ok "$name: nothing started" || fail "$name: nothing started" "$(cat "$T/args")"
}

refused "maximum reached" "The maximum number of versions has been reached.

Unable to add another version to document 100." /ver=100 100 3 record.sh
refused "archived target" "Can't add a new version to a document which is Archived.

Unable to add another version to document 400." /ver=400 100 3 record.sh
refused "external target" "Can't add a new version to a document which is External.

Unable to add another version to document 300." /ver=300 100 3 record.sh

# A type the dataset does not have allows one version: the target has one
# already, and version record 1 made on the way is not kept either.
printf 'DocNumber,name,type,application,author,source\n500,Odd type,GONE,WORD,JSMITH,%s\n' \
  "$(source_file 500)" | admin load "$D" profiles -
refused "type not found" "Invalid document type (GONE).
  Error: (-1, -101) Record not found
Maximum number of versions is assumed to be 1.
The maximum number of versions has been reached.

Unable to add another version to document 500." /ver=500 100 3 record.sh

# Versions switched off for the dataset: refused without a reason of its own.
admin set "$D" versions=no
refused "versions off" "
Unable to add another version to document 200." /ver=200 100 3 record.sh
admin set "$D" versions=yes

# An indexed target: its new version is indexed by the completion call.
crepro /type=letter /app=notes /name=Reply /ver=200 200 1 record.sh
expect_rc "indexed target: exit code" 0
expect_text "indexed target: records" "1,00000200.001,JSMITH,01/02/96,ORIGINAL
2,00000200.002,JSMITH,$TODAY,Reply of doc. 200" "$(versions 200)"
expect_text "indexed target: IndexQueueDate" "$TODAY" \
  "$(columns "$D" DocNumber IndexQueueDate | sed -n 's/^200,//p')"

expect_clean "dataset and files agree" "$D"
finish
