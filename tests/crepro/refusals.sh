#!/bin/bash
# What QLCrePro refuses before anything is stored: given documents that are
# not Internal or cannot be read, /ret without /resp, invalid codes, missing
# or malformed arguments, an unknown /ver document. Each refusal names its
# reason, ends with its exit code, creates no profile and starts nothing.
# And a given file the engine will not hand out (a link out of the storage).
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/crepro/crepro_fixture.bash"

cre_dataset refuse <<CSV
DocNumber,name,type,application,author,source
100,Internal,MEMO,WORD,JSMITH,$(source_file 100)
CSV
printf 'DocNumber,name,type,application,author,status,Location,File,source\n300,External,MEMO,WORD,JSMITH,E,/elsewhere/,ext.doc,\n400,Archived,MEMO,WORD,JSMITH,A,,,%s\n' \
  "$(source_file 400)" | admin load "$D" profiles -

USAGE="
    Quillon Create Profile utility.
        For use with Quillon 4.0 for Windows.

    USAGE:  qlcrepro <doc #1> <ver #> [<doc #2> <ver #>]
            <program> [// switches and additional arguments to program]

        program - Program to receive 2 or 3 file paths.

        Required switches:
              /user=<user code>
              /type=<document type>
              /app=<application code>

        Optional switches:
              /data=<Quillon DATAPATH>
              /strdir=<Quillon strings directory>
              /auth=<author>
              /sec=<security code>
              /name=<name of new profile or version>
              /ver=<document number to receive new version>
              /resp=<QL response file name>
              /ret        (Have QL retrieve new profile)"

# refused NAME CODE EXPECTED_TRANSCRIPT ARGS...: QLCrePro refuses with CODE
# and the transcript, nothing is stored and the program never runs.
refused() {
  local name=$1 code=$2 expected=$3; shift 3
  rm -f "$T/args"
  crepro "$@"
  expect_rc "$name: exit code" "$code"
  expect_out "$name: transcript" "$CRE_BANNER$expected
"
  expect_text "$name: no new profile" 3 "$(profile_count "$D")"
  [ ! -e "$T/args" ] && ok "$name: nothing started" || fail "$name: nothing started" "$(cat "$T/args")"
}

refused "external first" 1 "Error: Document 300 is not Internal." \
  /type=memo /app=word 300 1 record.sh
refused "archived second" 1 "Error: Document 400 is not Internal." \
  /type=memo /app=word 100 1 400 1 record.sh
refused "no such document" 1 "Error: Can't read first profile 999.
  Error: (-1, -101) Record not found" /type=memo /app=word 100 1 999 1 record.sh
refused "no such version" 1 "Error: Can't read version 7 of document 100.
  Error: (-1, -101) Record not found" /type=memo /app=word 100 7 record.sh

# /ret needs /resp, even when every code is valid; with invalid codes the
# checks speak first, then the /ret message ends the run with the usage.
refused "/ret without /resp" 1 "The /ret switch must be accompanied by the /resp switch
$USAGE" /type=memo /app=word /ret 100 1 record.sh
refused "/ret and invalid codes" 1 "Document Type (BOGUS) is not valid.
The /ret switch must be accompanied by the /resp switch
$USAGE" /type=bogus /app=word /ret 100 1 record.sh

# Every invalid code is named, in the order of the checks: exit code 10.
refused "invalid codes" 10 "Application code (NONE) is not valid.
Document Type (BOGUS) is not valid.
User code (NOBODY) is not valid.
Security code (NOGROUP) is not valid." \
  /type=bogus /app=none /auth=nobody /sec=nogroup 100 1 record.sh

# Arguments: too few, a second document without its program, numbers that
# are none or do not fit; a /name that cannot be stored as given.
refused "too few arguments" 1 "Required argument(s) missing.
$USAGE" /type=memo /app=word 100 1
refused "second document, no program" 1 "Required argument(s) missing.
$USAGE" /type=memo /app=word 100 1 400 1
refused "malformed document number" 1 "Invalid document number (12A).
$USAGE" /type=memo /app=word 12A 1 record.sh
refused "document number too large" 1 "Invalid document number (4294967396).
$USAGE" /type=memo /app=word 4294967396 1 record.sh
refused "version too large" 1 "Invalid version number (65537).
$USAGE" /type=memo /app=word 100 65537 record.sh
refused "missing /type" 1 "The /TYPE switch is required but was not given.
$USAGE" /app=word 100 1 record.sh
refused "a name the dataset cannot hold" 1 "Value holds a character that cannot be stored: snow ☃
$USAGE" /type=memo /app=word "/name=snow ☃" 100 1 record.sh

# /ver names a document that does not exist.
refused "unknown /ver document" 1 "
Error -101 trying to find document 999 specified on the /VER switch.
   Error: (-1, -101) Record not found
$USAGE" /type=memo /app=word /ver=999 100 1 record.sh
refused "malformed /ver" 1 "Invalid document number (9x).
$USAGE" /type=memo /app=word /ver=9x 100 1 record.sh

# A given document whose stored file is a symbolic link out of the storage
# is not handed to the program (the engine refuses the path: exit code 10);
# the new document stays, awaiting its file.
printf 'DocNumber,name,type,application,author\n500,Linked,MEMO,WORD,JSMITH\n' | admin load "$D" profiles -
echo "not the dataset's" >"$T/outside.txt"
ln -s "$T/outside.txt" "$D/storage/MEMO/0/00000500.001"
rm -f "$T/args"
crepro /type=memo /app=word 500 1 record.sh
expect_rc "linked given file: exit code" 10
expect_out "linked given file: transcript" "${CRE_BANNER}Error calling OAM to get path for doc 500 ver 1.
  Error: (-1, -5) User may not directly access file
"
[ ! -e "$T/args" ] && ok "linked given file: nothing started" || fail "linked given file: nothing started" "$(cat "$T/args")"
expect_text "linked given file: the new document stays" "501,MEMO" "$(columns "$D" DocNumber type | grep '^501,')"
rm "$D/storage/MEMO/0/00000500.001"
printf 'doc 500\n' >"$D/storage/MEMO/0/00000500.001"

# An unknown /user does not open the dataset (exit code 8).
run QLCrePro /data="$D" /user=nobody /type=memo /app=word 100 1 record.sh
expect_rc "unknown user: exit code" 8
expect_text "unknown user: no new profile" 5 "$(profile_count "$D")"
expect_clean "dataset untouched" "$D"

finish
