#!/bin/bash
# The command line and start-up: the usage text (exit code 1), missing
# arguments, a text or definition file that does not open (2), a failure
# log that is the text file itself (refused before it is emptied: 2), a
# definition error (its own code), a log in a missing directory (2); /debug
# traces each line and keeps the built translation table, which is removed
# otherwise.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

USAGE="
  Quillon utility to Import documents referenced in a Text file.
        For use with Quillon 4.0 for Windows.

     USAGE:  qlimppro <Text file name> <Definition file name>

         Optional switches:
             /data=<Quillon dataset path>
             /strdir=<Quillon strings directory>
             /user=<Quillon user code>
             /tdir=<Temporary files Directory>
             /err=<Error Log file name>
             /log=<Success Log file name>
             /fail=<Failure Log file name>
             /delim=<Text file field delimiter character>
             /fldsep=<Text file field separator character>
             /stat          (Show Status Display)
             /del           (Delete original document)
             /resume        (Go on after the lines an earlier run did)
             /dry           (Show what would be imported, change nothing)
"
run QLImpPro /?
expect_rc "usage: exit code" 1
sed -n '4,$p' "$T/out" >"$T/usage"
expect_file "usage text" "$USAGE" "$T/usage"
run QLImpPro only-one.txt
expect_rc "one argument: exit code" 1
expect_grep "one argument" "Required argument(s) missing." "$T/out"

new_dataset args
printf 'type,1\ncreator,2\nname,3\n' >"$T/def.txt"
printf 'MEMO,JSMITH,one\n' >"$T/list.txt"
run_import "$T/none.txt" "$T/def.txt"
expect_rc "no text file" 2
expect_screen "no text file: message" "Cannot open the Text file: $T/none.txt"
run_import "$T/list.txt" "$T/none.def"
expect_rc "no definition file" 2
printf 'name,3\ncreator,2\n' >"$T/notype.def"
run_import "$T/list.txt" "$T/notype.def" /err="$T/err.log"
expect_rc "a definition without a type line" 14
expect_grep "its message" "The Type field was not defined in the Definitions file." "$T/err.log"
run_import "$T/list.txt" "$T/def.txt" /log="$T/no/such/dir/ok.log"
expect_rc "a log that cannot be made" 2

# A failure log named like the text file would empty it before it is read.
cp "$T/list.txt" "$T/again.txt"
run_import "$T/again.txt" "$T/def.txt" /fail="$T/again.txt"
expect_rc "the failure log is the text file" 2
expect_screen "why" "The Failure Log $T/again.txt is the Text file itself: it would be emptied before it is read."
expect_file "the text file is untouched" "MEMO,JSMITH,one
" "$T/again.txt"
expect_text "nothing imported" "" "$(profiles DocNumber)"

# /debug: the lines and fields, the values, the table kept and named.
printf '"memo","MEMO"\n' >"$T/types.txt"
printf 'type,1,,%s\ncreator,2\nname,3\n' "$T/types.txt" >"$T/tdef.txt"
mkdir -p "$T/tdir"
printf 'memo,JSMITH,traced\n' >"$T/one.txt"
STDIN=$T/keys
printf '\n\n\n\n' >"$STDIN"
run_import "$T/one.txt" "$T/tdef.txt" /debug /tdir="$T/tdir" /err="$T/err.log"
expect_rc "debug run" 0
expect_screen "debug: names" "DEBUG: text fname: $T/one.txt; def fname: $T/tdef.txt"
expect_screen "debug: the line" "  LINE 1 from Text file: memo,JSMITH,traced"
expect_screen "debug: a field" "     Field 2: traced"
expect_screen "debug: a value" "type Field: memo   Path:Field as translated: MEMO"
expect_screen "debug: stored" "Profile 1 added."
expect_screen "debug: the kept table" "Delete: $T/tdir/types.RND"
[ -f "$T/tdir/types.RND" ] && ok "debug keeps the built table" || fail "debug keeps the built table" "gone"
expect_grep "debug: the template in the error log" "ProTemp: (display may be garbage if char sets differ)" "$T/err.log"
STDIN=/dev/null
rm -f "$T/tdir/types.RND"
run_import "$T/one.txt" "$T/tdef.txt" /tdir="$T/tdir"
expect_rc "plain run with a table" 0
expect_text "the built table is removed at the end" "" "$(ls "$T/tdir")"
finish
