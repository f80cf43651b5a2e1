#!/bin/bash
# Compounding: three neighbours with one key become one compound numbered
# by the first; equal keys that are not neighbours, and empty keys, link
# nothing; a line that fails between two with the same key does not part
# them; both documents already in compounds are left alone.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

new_dataset compound
cat >"$T/def.txt" <<'DEF'
type,1,Y
creator,"JSMITH"
name,2
Compound,3
DEF
cat >"$T/list.txt" <<'LIST'
MEMO,a,K1
MEMO,b,K1
MEMO,c,K1
MEMO,d,K2
MEMO,e,K3
MEMO,f,K2
MEMO,g,""
MEMO,h,""
MEMO,i,K4
BOGUS,j (fails),K4
MEMO,k,K4
LETTER,l,k1
LIST
run_import "$T/list.txt" "$T/def.txt" /log="$T/ok.log" /err="$T/err.log"
expect_rc "exit code (one line failed)" 20
expect_text "compound numbers" "1,a,1
2,b,1
3,c,1
4,d,0
5,e,0
6,f,0
7,g,0
8,h,0
9,i,9
10,k,9
11,l,0" "$(profiles DocNumber name CompoundNumber)"
expect_file "only the failed line is reported" "Document Type (BOGUS) is not valid.
" "$T/err.log"
expect_clean "QLAdmin check" "$D"
finish
