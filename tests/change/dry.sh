#!/bin/bash
# QLChgPro /dry: the run goes through every document as a real run would -
# the same checks and refusals, the same success- and error-log lines after
# a first line "Dry run: nothing is changed." - and changes nothing: every
# table of the dataset (profiles, versions, comments and their locks,
# activity, counters, settings) and the storage tree are byte for byte the
# same afterwards. The real run that follows logs the very same lines.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

BANNER="
                       Quillon QLChgPro  Version 4.0-20
                 Quillon batch utilities for document datasets"

# 1 moves with its older version, 2 has lost its file (its path is rebuilt
# without a move), 3 would move onto a file that is there already, 4 is no
# MEMO (its comment changes).
build() {
  new_dataset dry <<CSV
DocNumber,name,type,application,author,VersionNumber,Comment,source
1,Two versions,MEMO,WORD,JSMITH,2,a draft,$(source_file 1v2)
2,Lost file,MEMO,WORD,JSMITH,1,,$(source_file 2)
3,Blocked,MEMO,WORD,JSMITH,1,,$(source_file 3)
4,A letter,LETTER,WORD,JSMITH,1,the draft,$(source_file 4)
CSV
  printf 'DocNumber,version,user,date,description,source\n1,1,JSMITH,01/05/94,First,%s\n1,2,JSMITH,02/11/94,Second,\n' \
    "$(source_file 1v1)" >"$T/versions.csv"
  admin load "$D" versions "$T/versions.csv"
  rm "$D/storage/MEMO/0/00000002.001"
  mkdir -p "$D/storage/LETTER/0"
  printf 'not ours\n' >"$D/storage/LETTER/0/00000003.001"
}
# Everything the dataset holds: the database as SQL, the storage tree with
# every file's content.
state() {
  sqlite3 "$D/dataset.db" .dump
  (cd "$D/storage" && find . | sort && find . -type f | sort | xargs md5sum)
}
CHANGES="/chg=type,MEMO,LETTER /chg=Comment,draft,final"

build
state >"$T/before"
# shellcheck disable=SC2086
run QLChgPro /data="$D" /dry /nc /log="$T/dry.log" /err="$T/dry.err" $CHANGES 1-4
expect_rc "dry: exit code as a real run's (document 3 fails)" 20
expect_out "dry: transcript" "$BANNER
Dry run: nothing is changed.
Field Name   From Value                       To Value
------------ -------------------------------- --------------------------------
type         MEMO                             LETTER
Comment      draft                            final

4 documents: 3 would be changed, 1 failed.
"
state >"$T/after"
if cmp -s "$T/before" "$T/after"; then ok "dry: nothing changed"; else fail "dry: nothing changed" "$(diff "$T/before" "$T/after" | head -40)"; fi
expect_grep "dry: the success log says so first" "Dry run: nothing is changed." "$T/dry.log"
expect_text "dry: the error log says so first" "Dry run: nothing is changed." "$(head -n 1 "$T/dry.err")"

# The real run: the same refusals, the same lines.
# shellcheck disable=SC2086
run QLChgPro /data="$D" /nc /log="$T/real.log" /err="$T/real.err" $CHANGES 1-4
expect_rc "real: exit code" 20
expect_grep "real: count line" "4 documents: 3 changed, 1 failed." "$T/out"
expect_file "the dry run logged what the real run logs" "$(cat "$T/real.log")
" <(tail -n +2 "$T/dry.log")
expect_file "the dry run reported what the real run reports" "$(cat "$T/real.err")
" <(tail -n +2 "$T/dry.err")
expect_grep "real: document 1 moved" "Doc: 1 Field: Location  Changed from: $D/storage/MEMO/0/ to $D/storage/LETTER/0/" "$T/real.log"
state >"$T/real"
if cmp -s "$T/before" "$T/real"; then fail "real: the dataset changed" "no difference"; else ok "real: the dataset changed"; fi

# A refused /chg is refused in a dry run too, before anything is shown.
build
run QLChgPro /data="$D" /dry /nc /chg=type,NOTE,LETTER 1-4
expect_rc "dry refusal: exit code" 11
expect_out "dry refusal: transcript" "$BANNER
Dry run: nothing is changed.
Document Type (NOTE) is not valid.
Invalid From value in CHG switch.
"

# Typed and confirmed: the question and its answer in the transcript.
build
state >"$T/before"
printf '%s\n' name Two Three '' y >"$T/answers"
STDIN=$T/answers run QLChgPro /data="$D" /dry /log="$T/typed.log" 1-4
expect_rc "dry typed: exit code" 0
expect_grep "dry typed: confirmation in the transcript" "    Confirm to make these changes. y" "$T/out"
expect_grep "dry typed: count line" "4 documents: 1 would be changed, 3 unchanged, 0 failed." "$T/out"
expect_file "dry typed: log" "Dry run: nothing is changed.
Doc: 1 Field: name  Changed from: Two versions to Three versions
" "$T/typed.log"
state >"$T/after"
if cmp -s "$T/before" "$T/after"; then ok "dry typed: nothing changed"; else fail "dry typed: nothing changed" "$(diff "$T/before" "$T/after" | head -40)"; fi

finish
