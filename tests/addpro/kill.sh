#!/bin/bash
# QLAddPro /del killed (SIGKILL) at random moments over a folder of files.
# After every kill: QLAdmin check finds no problem (no profile names a
# missing file; copies of an undone group are noted strays), no source is
# lost (each is still in the folder, or stored under a profile), every
# success-log line names a document the dataset holds with that file; then
# a rerun adds the rest and empties the folder, and in the end no file is
# stored twice. QL_KILLS rounds (default 30) of QL_KILL_FILES new files
# each (default 60).
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"
. "$QL_SOURCE_DIR/tests/crash/kill_harness.bash"
KILLS=${QL_KILLS:-30}
FILES=${QL_KILL_FILES:-60}
RANDOM=$$

# Groups of 50 writes: a run commits (and removes sources) many times.
add_dataset kill group_writes=50
# new_files ROUND: FILES more files in the folder.
new_files() {
  awk -v n="$FILES" -v d="$IN" -v r="$1" 'BEGIN {
    for (i = 1; i <= n; i++) { name = sprintf("r%02d_%03d", r, i); f = d "/" name ".txt"; printf "file %s\n", name > f; close(f) }
  }'
}
# all_sources: the texts of every file made so far, sorted.
all_sources() {
  local r i
  for ((r = 0; r <= $1; r++)); do
    for ((i = 1; i <= FILES; i++)); do printf 'file r%02d_%03d\n' "$r" "$i"; done
  done | sort
}
# (kill_at kills the process it starts: the program itself, not a shell.)
ADD=("$QL_BIN_DIR/QLAddPro" /data="$D" /user=jsmith /type=memo /app=word /del
  /log="$T/run.log" /err="$T/run.err" "$IN/*.txt")
add() { "${ADD[@]}"; }

# The kill window: most of one whole run.
new_files 0
start=$(date +%s%N)
add </dev/null >/dev/null 2>&1
end=$(date +%s%N)
KH_WINDOW=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 * 0.8 }')
KH_MISSING=0 KH_STRAYS=0
killed=0 twice=0
for ((round = 1; round <= KILLS; round++)); do
  new_files "$round"
  rm -f "$T/run.log" "$T/run.err"
  kill_at "${ADD[@]}"
  killed=$((killed + KH_KILLED))
  check_dataset "kill $round: QLAdmin check"
  # No source lost: every file made so far is in the folder or stored.
  lost=$(comm -23 <(all_sources "$round") \
    <({ stored_texts; for f in "$IN"/*.txt; do [ -e "$f" ] && cat "$f"; done; } | sort -u))
  expect_text "kill $round: no source lost" "" "$lost"
  touch "$T/run.log"
  expect_text "kill $round: every success-log line in the dataset" "" \
    "$(added_not_in_dataset "$T/run.log")"
  # The rerun adds the rest (the kill may have come after the last file).
  if [ -n "$(ls "$IN")" ]; then
    add </dev/null >"$T/rerun.out" 2>&1
    rc=$?
    expect_rc "kill $round: rerun" 0
    expect_text "kill $round: rerun: the folder is empty" "" "$(ls "$IN")"
  fi
  expect_text "kill $round: rerun: every file stored" "" \
    "$(comm -23 <(all_sources "$round") <(stored_texts | sort -u))"
  check_dataset "kill $round: QLAdmin check after the rerun"
done
# A file whose profile was committed but whose removal the kill cut short is
# removed by the rerun (its removal was recorded with the document), never
# added a second time.
twice=$(stored_texts | uniq -d | wc -l)
expect_text "no file stored twice" 0 "$twice"
echo "after $KILLS kills ($killed while running): $(profile_count) documents for" \
  "$(((KILLS + 1) * FILES)) files, $twice stored twice, $KH_STRAYS strays noted"
finish
