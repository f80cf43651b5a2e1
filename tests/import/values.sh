#!/bin/bash
# Where values come from and how they are read: WordPerfect document
# summaries (5.1 and 6.0) and FILEDATE of the document file, translation
# tables (case, default, the default's own checks), tab-separated lines,
# quoted fields holding separators and delimiters, a delimiter given by its
# code, code values upper-cased, a value longer than its field cut at a
# character boundary.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset values
# ---- WP summaries and FILEDATE ---------------------------------------------
WP=$T/wp
mkdir -p "$WP"
"$QL_BIN_DIR/ql-test-wpfiles" "$WP" || { echo "ql-test-wpfiles failed" >&2; exit 1; }
touch -d '1994-01-05 10:00' "$WP"/*
cat >"$T/wp.def" <<'DEF'
type,"MEMO"
creator,"JSMITH"
name,WPNAME
author,WPAUTHOR,Y
Comment,WPSUBJECT+"/"+WPKEYWORDS~WPTYPE-":"-WPACCOUNT~WPABSTRACT
datecreated,FILEDATE
path,1
DEF
printf '%s\n' "$WP/wp51_all_fields" "$WP/wp60_all_fields" "$WP/wp51_no_summary" >"$T/wp.txt"
run_import "$T/wp.txt" "$T/wp.def" /log="$T/ok.log" /err="$T/err.log" /fail="$T/fail.log"
expect_rc "summaries: one file has none" 20
expect_text "summary fields and the file's date" "1,Quarterly report,JSMITH,01/05/94
2,Quarterly report,JSMITH,01/05/94" "$(profiles DocNumber name author datecreated)"
expect_text "comments from the summaries" "DocNumber,text
1,\"Sales figures / sales quarter
Report:ACC-17
First line
second line\"
2,\"Sales figures / sales quarter
Report:ACC-17
First line
second line\"" "$("$ADMIN" dump "$D" comments)"
expect_file "a document without a summary fails its line" "Document has no summary!
   Unable to read summary for file $WP/wp51_no_summary.
Getting WP Summary information for file $WP/wp51_no_summary failed.
" "$T/err.log"
expect_file "its line in the failure log" "$WP/wp51_no_summary
" "$T/fail.log"

# ---- translation, tabs, quotes, codes, long values -------------------------
new_dataset values
cat >"$T/depts.txt" <<'TABLE'
"Accounts","MJONES"
"Legal",jsmith
"Registry","NOBODY"
TABLE
cat >"$T/t.def" <<DEF
type,1
creator,"ABAKER"
author,2,Y,$T/depts.txt,MJONES
name,3
custom01,4
DEF
LONG=$(printf 'é%.0s' {1..80})
printf 'memo\tLEGAL\tTab, separated\tacme\n' >"$T/tabs.txt"
printf 'Letter\taccounts\t"quoted\t"\t""\n' >>"$T/tabs.txt"
printf 'memo\tResearch\t%s\tGLOBEX\n' "$LONG" >>"$T/tabs.txt"
printf 'memo\tRegistry\tA default is not taken for a value in the table\tGLOBEX\n' >>"$T/tabs.txt"
run_import "$T/tabs.txt" "$T/t.def" /fldsep=9 /log="$T/ok.log" /err="$T/err.log"
expect_rc "tab-separated" 20
# Legal matches LEGAL (case), Research takes the default, Registry's value
# is not a user and fails its check.
expect_text "translated, upper-cased, cut" "1,MEMO,JSMITH,\"Tab, separated\",ACME
2,LETTER,MJONES,quoted	,GLOBEX
3,MEMO,MJONES,$(printf 'é%.0s' {1..70}),GLOBEX" "$(profiles DocNumber type author name Custom01)"
expect_file "the value from the table is checked" "User code (NOBODY) is not valid.
" "$T/err.log"

# Quoted fields with the default separator and delimiter: a delimiter
# inside the text, a comma after it that does not end the field.
new_dataset values
cat >"$T/q.def" <<'DEF'
type,1
creator,2
name,3
custom01,4
DEF
cat >"$T/q.txt" <<'LIST'
MEMO,JSMITH,"A ""quoted"" word, and a comma",acme
MEMO,  JSMITH,"Text with "quotes", a comma and more",GLOBEX
LIST
printf "MEMO,JSMITH,'single, quoted',ACME\n" >"$T/q2.txt"
run_import "$T/q.txt" "$T/q.def" /log="$T/ok.log"
expect_rc "quoted fields" 0
run_import "$T/q2.txt" "$T/q.def" /delim=39 /log="$T/ok.log"
expect_rc "a delimiter by its code (39: ')" 0
expect_text "quoted values" "1,\"A \"\"\"\"quoted\"\"\"\" word, and a comma\"
2,\"Text with \"\"quotes\"\", a comma and more\"
3,\"single, quoted\"" "$(profiles DocNumber name)"
finish
