#!/bin/bash
# QLFixLF /dry, both modes: every document goes through the same checks and
# refusals as in a real run, the logs get the same lines after a first line
# "Dry run: nothing is changed.", and nothing changes: every table of the
# dataset and the storage tree are byte for byte the same afterwards.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

BANNER="
                        Quillon QLFixLF  Version 4.0-20
                 Quillon batch utilities for document datasets"

# Rebuilt paths below arch/<custom03>/: 1 moves with its older version, 2
# finds its file in the new place already (only the profile would be
# written), 3 is In Use (passed over), 5 has no key (no path).
build() {
  new_dataset dry <<CSV
DocNumber,name,type,application,author,VersionNumber,InUse,custom03,source
1,Two versions,MEMO,WORD,JSMITH,2,N,K1,$(source_file 1v2)
2,Already there,MEMO,WORD,JSMITH,1,N,K2,$(source_file 2)
3,In use,LETTER,WORD,JSMITH,1,Y,K3,$(source_file 3)
5,No key,LETTER,WORD,JSMITH,1,N,,$(source_file 5)
CSV
  printf 'DocNumber,version,user,date,description,source\n1,1,JSMITH,01/05/94,First,%s\n1,2,JSMITH,02/11/94,Second,\n' \
    "$(source_file 1v1)" >"$T/versions.csv"
  admin load "$D" versions "$T/versions.csv"
  admin set "$D" location_rule='arch/{custom03}'
  mkdir -p "$D/storage/arch/K2"
  cp "$D/storage/MEMO/0/00000002.001" "$D/storage/arch/K2/00000002.001"
}
state() {
  sqlite3 "$D/dataset.db" .dump
  (cd "$D/storage" && find . | sort && find . -type f | sort | xargs md5sum)
}
same_state() {
  state >"$T/after"
  if cmp -s "$T/before" "$T/after"; then ok "$1"; else fail "$1" "$(diff "$T/before" "$T/after" | head -40)"; fi
}

build
state >"$T/before"
run QLFixLF /data="$D" /dry /stat /log="$T/dry.log" /err="$T/dry.err" 1-5
expect_rc "rebuild dry: exit code as a real run's (document 5 fails)" 20
expect_out "rebuild dry: transcript" "$BANNER
Dry run: nothing is changed.
4 documents: 2 would be corrected, 1 passed over, 1 failed.
"
same_state "rebuild dry: nothing changed"
run QLFixLF /data="$D" /log="$T/real.log" /err="$T/real.err" 1-5
expect_rc "rebuild real: exit code" 20
expect_file "rebuild: the dry run logged what the real run logs" "Dry run: nothing is changed.
$(cat "$T/real.log")
" "$T/dry.log"
expect_file "rebuild: the dry run reported what the real run reports" "Dry run: nothing is changed.
$(cat "$T/real.err")
" "$T/dry.err"
expect_grep "rebuild real: document 1 moved" "  New Profile path: $D/storage/arch/K1/00000001.002" "$T/real.log"

# /noval pairs: only the profiles would be written.
build
state >"$T/before"
run QLFixLF /data="$D" /dry '/noval=/MEMO/,/KEPT/' /log="$T/dry.log" 1-5
expect_rc "noval dry: exit code" 0
expect_grep "noval dry: count line" "4 documents: 2 would be corrected, 1 already right, 1 passed over, 0 failed." "$T/out"
same_state "noval dry: nothing changed"
run QLFixLF /data="$D" '/noval=/MEMO/,/KEPT/' /log="$T/real.log" 1-5
expect_file "noval: the dry run logged what the real run logs" "Dry run: nothing is changed.
$(cat "$T/real.log")
" "$T/dry.log"

finish
