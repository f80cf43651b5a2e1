#!/bin/bash
# The start-up refusals: each ends the run before any file is added, with
# its message and exit code (11 for the checks of the command line's
# values, 12 for a response file that cannot be created, 1 for usage
# errors, 2 for a log that does not open); the dataset is left as it was.
# Also the full usage text, and a second copy refused with exit code 6.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset refusals custom05.validated=yes custom03.type=date
printf 'field,value,qualifier,description\n5,GOOD,,Good\n' | load "$D" customlookups
printf 'DocNumber,name,type,application,author,source\n7,Seven,MEMO,WORD,JSMITH,%s\n' \
  "$(source_file 7)" | load "$D" profiles
infile a.txt
"$ADMIN" dump "$D" profiles >"$T/before.csv"
LONG=$(printf 'n%.0s' {1..71})

# NAME | ARGUMENTS (split at blanks) | exit code | the transcript after the
# banner (\n for a line end; a usage error shows the message, then the usage
# text, and only its first line is given here)
while IFS='|' read -r name args code text; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  addpro $args
  expect_rc "$name: exit code" "$code"
  want=$(printf '%b' "$text")
  got=$(tail -n +4 "$T/out" | head -n "$(printf '%s\n' "$want" | wc -l)")
  expect_text "$name: transcript" "$want" "$got"
  [ "$code" = 1 ] && expect_grep "$name: then the usage text" "USAGE: qladdpro <file template>" "$T/out"
  if "$ADMIN" dump "$D" profiles | cmp -s - "$T/before.csv"; then ok "$name: nothing added"
  else fail "$name: nothing added" "$("$ADMIN" dump "$D" profiles)"; fi
  expect_clean "$name: QLAdmin check" "$D"
done <<TABLE
/resp without /id|/user=jsmith /resp=$T/r.do $IN/a.txt|11|/ID switch required when /RESP switch given.\n     Program Terminated.
no /type without /resp|/user=jsmith $IN/a.txt|11|The /TYPE switch is required when the /RESP switch is not given.\n     Program Terminated.
/docnum=0|/user=jsmith /type=memo /docnum=0 $IN/a.txt|11|Illegal document number 0.  String was (0)\n     Program Terminated.
/docnum=abc|/user=jsmith /type=memo /docnum=abc $IN/a.txt|11|Illegal document number 0.  String was (abc)\n     Program Terminated.
/docnum=12abc|/user=jsmith /type=memo /docnum=12abc $IN/a.txt|11|Illegal document number 12.  String was (12abc)\n     Program Terminated.
/docnum beyond 32 bits|/user=jsmith /type=memo /docnum=4294967296 $IN/a.txt|11|Illegal document number 4294967295.  String was (4294967296)\n     Program Terminated.
/docnum not below the next number|/user=jsmith /type=memo /docnum=500 $IN/a.txt|11|Document number 500 is greater than the last document number used.\n     Program Terminated.
/docnum of an existing document|/user=jsmith /type=memo /docnum=7 $IN/a.txt|11|Document 7 already exists\n     Program Terminated.
unknown user|/user=bogus /type=memo $IN/a.txt|11|Invalid User Name\nInvalid switch value.\n     Program Terminated.
unknown type|/user=jsmith /type=bogus $IN/a.txt|11|Invalid Document Type\nInvalid switch value.\n     Program Terminated.
unknown reviser|/user=jsmith /type=memo /rev=bogus $IN/a.txt|11|Invalid Retriever Code\nInvalid switch value.\n     Program Terminated.
unknown security|/user=jsmith /type=memo /sec=bogus $IN/a.txt|11|Invalid Security Code\nInvalid switch value.\n     Program Terminated.
unknown application with /resp|/user=jsmith /app=bogus /resp=$T/r.do /id=pc1 $IN/a.txt|11|Invalid Application Code\nInvalid switch value.\n     Program Terminated.
unknown author with /resp|/user=jsmith /auth=bogus /resp=$T/r.do /id=pc1 $IN/a.txt|11|Invalid Author Code\nInvalid switch value.\n     Program Terminated.
unknown workstation|/user=jsmith /resp=$T/r.do /id=pc9 $IN/a.txt|11|Invalid Workstation ID\nInvalid switch value.\n     Program Terminated.
custom value without lookup|/user=jsmith /type=memo /c05=bogus $IN/a.txt|11|Custom 05 (BOGUS) is not valid.\nInvalid Custom 5 Code\nInvalid switch value.\n     Program Terminated.
custom date that does not parse|/user=jsmith /type=memo /c03=notadate $IN/a.txt|11|Invalid date given for Custom 03 code.  NOTADATE\nInvalid Custom 3 Code\nInvalid switch value.\n     Program Terminated.
name longer than its field|/user=jsmith /type=memo /name=$LONG $IN/a.txt|11|Value longer than 70 characters: nnnnnnnnnnnnnnnnnnnn...\nInvalid switch value.\n     Program Terminated.
code longer than its field|/user=jsmith /type=memo /app=wordprocx $IN/a.txt|11|Value longer than 8 characters: WORDPROCX...\nInvalid switch value.\n     Program Terminated.
value without a Windows-1252 form|/user=jsmith /type=memo /name=snow☃man $IN/a.txt|11|Value holds a character that cannot be stored: snow☃man\nInvalid switch value.\n     Program Terminated.
response file that cannot be created|/user=jsmith /resp=$SHORT/nodir/r.do /id=pc1 $IN/a.txt|12|Cannot open the response file: $SHORT/nodir/r.do
success log that cannot be created|/user=jsmith /type=memo /log=$SHORT/nodir/ok.log $IN/a.txt|2|Cannot open the Success Log file: $SHORT/nodir/ok.log
no /user|/type=memo $IN/a.txt|1|The /USER switch is required but was not given.
no template|/user=jsmith /type=memo|1|Required argument(s) missing.
/docnum without a value|/user=jsmith /type=memo /docnum $IN/a.txt|1|A value is required for the /DOCNUM switch.
/del with a value|/user=jsmith /type=memo /del=yes $IN/a.txt|1|No value allowed for the /DEL switch.
unknown switch|/user=jsmith /type=memo /zap $IN/a.txt|1|Unknown switch. (ZAP)
TABLE

# The usage text, whole (the pause in its middle is skipped in a transcript).
addpro /?
expect_rc "usage: exit code" 1
expect_out "usage: the text" "$ADD_BANNER

  Quillon utility to Add a QL Profile and Copy a Document.
        For use with Quillon 4.0 for Windows.

USAGE: qladdpro <file template>

         Required switches:
             /user=<creator's user code>

         Optional switches:
             /data=<Quillon dataset path>
             /strdir=<Quillon strings directory>
             /type[=<Quillon document type>]
             /docnum=<document number for profile>
             /resp=<response file name>
             /id[=<Quillon workstation id>]
             /del    (Delete source file after profile added)
             /log=<Success log file name>
             /err=<Error log file name>
             /name[=<Quillon profile name>]
             /c01[=<custom 01 code>]
             /c02[=<custom 02 code>]
               :     :     :     :
             /c16[=<custom 16 code>]
             /app[=<application type code>]
             /auth[=<author code>]
             /rev[=<retrieved by code>]
             /sec[=<security group code>]
             /env[=<environment>]
             /stat          (Show Status Display)
             /credate       (Set the profile Creation date to the file date)
"

# The refusals go to the error log when there is one, and to the screen.
addpro /user=jsmith /type=bogus /err="$T/err.log" "$IN/a.txt"
expect_rc "refusal with /err: exit code" 11
expect_file "refusal with /err: the error log" "Invalid Document Type
Invalid switch value.
     Program Terminated.
" "$T/err.log"
expect_grep "refusal with /err: also on the screen" "Invalid switch value." "$T/out"

# A second copy for the same user is refused while the first waits at a
# question, and does nothing.
hold_running QLAddPro /data="$D" /user /type=memo "$IN/a.txt"
expect_second_copy "second copy" QLAddPro /data="$D" /user=jsmith /type=memo "$IN/a.txt"
release_running
expect_text "second copy: nothing added" 1 "$(profile_count)"
expect_clean "second copy: QLAdmin check" "$D"

finish
