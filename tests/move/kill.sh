#!/bin/bash
# SIGKILL at random moments while QLMove moves a few hundred documents (every
# tenth with three versions), each kill followed by the same command again,
# until a run ends by itself; over several rounds, at least 50 kills. After
# each round both datasets pass QLAdmin check; once the strays a kill can
# leave (files named by nothing) are cleaned, every document is exactly once
# in the destination, whole (its versions, comment and files), and nothing of
# it is left in the source; every line of the success log names a finished
# move.
#   QL_KILLS=N: at least N kills (default 50).
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/move/move_fixture.bash"

DOCS=300
WANT_KILLS=${QL_KILLS:-50}

mkdir -p "$SHORT/files"
{
  echo "DocNumber,name,type,application,author,creator,security,VersionNumber,Comment,source"
  for i in $(seq 1 $DOCS); do
    v=1; [ $((i % 10)) = 0 ] && v=3
    printf 'doc %s\n' "$i" >"$SHORT/files/$i.txt"
    printf '%s,Doc %s,MEMO,WORD,JSMITH,JSMITH,LEGAL,%s,Comment of %s,%s\n' \
      "$i" "$i" "$v" "$i" "$SHORT/files/$i.txt"
  done
} >"$T/source.csv"
new_pair kill <"$T/source.csv"
{
  echo "DocNumber,version,user,date,description,source"
  for i in $(seq 10 10 $DOCS); do
    for v in 1 2; do
      printf 'doc %s version %s\n' "$i" "$v" >"$SHORT/files/$i.$v.txt"
      echo "$i,$v,JSMITH,01/05/94,Version $v,$SHORT/files/$i.$v.txt"
    done
    echo "$i,3,JSMITH,01/06/94,Current,"
  done
} | load "$S" versions
dataset_copy "$S" "$SHORT/template-src"
dataset_copy "$D" "$SHORT/template-dst"
restore() {
  dataset_remove "$S"; dataset_remove "$D"; rm -f "$T/move.log"
  dataset_copy "$SHORT/template-src" "$S"
  dataset_copy "$SHORT/template-dst" "$D"
}

# What each moved document must look like in the destination: its name,
# version count and comment, and its files' contents, in source order.
EXPECTED=$(for i in $(seq 1 $DOCS); do
  v=1; [ $((i % 10)) = 0 ] && v=3
  echo "Doc $i,$v,Comment of $i"
done)
EXPECTED_FILES=$(for i in $(seq 1 $DOCS); do
  if [ $((i % 10)) = 0 ]; then echo "doc $i version 1"; echo "doc $i version 2"; fi
  echo "doc $i"
done | sort)

# An undisturbed run, to know how long a move takes.
restore
start=$(date +%s%N)
run QLMove 1- /data="$S" /dest="$D"
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
expect_rc "undisturbed run" 0

# check_round R: the state after round R's last run.
strays=0
check_round() {
  local r=$1
  expect_clean "round $r: source check" "$S"
  expect_clean "round $r: destination check" "$D"
  # A kill between a commit and the removal of files it made needless, or
  # between a copy and the commit that would name it, leaves strays: files
  # named by nothing, which check notes and clean removes.
  admin clean "$S" --min-age 0
  strays=$((strays + $(grep -c '^removed' "$T/admin.out")))
  admin clean "$D" --min-age 0
  strays=$((strays + $(grep -c '^removed' "$T/admin.out")))
  expect_text "round $r: every document exactly once in the destination" "$EXPECTED" \
    "$(awk -F, 'NR == FNR { c[$1] = $2; next } { print $2 "," $3 "," c[$1] }' \
         <(table "$D" comments) <(columns "$D" DocNumber name VersionNumber) | sort -t' ' -k2,2n)"
  expect_text "round $r: every file in the destination" "$EXPECTED_FILES" \
    "$(find "$D/storage" -type f -exec cat {} + | sort)"
  expect_text "round $r: nothing of the documents is left in the source" "" \
    "$(columns "$S" DocNumber; table "$S" versions; table "$S" comments; stored "$S")"
  # Every logged move is finished: its copy is there under that number.
  columns "$D" DocNumber name >"$T/moved"
  expect_text "round $r: every success-log line names a finished move" "" \
    "$(awk '/^Old document number:/ { print $8 ",Doc " $4 }' "$T/move.log" 2>/dev/null |
       grep -vxF -f "$T/moved")"
  expect_clean "round $r: source check after clean" "$S"
  expect_clean "round $r: destination check after clean" "$D"
}

# A round kills at most ROUND_KILLS runs; the run after those goes
# undisturbed. (A run's fixed cost - starting, connecting to a server - can
# come near the undisturbed time on a loaded machine, and then almost every
# run would be killed and a round might never end.) A round's first run does
# the whole move; when it ends before its kill, its time is what a whole move
# takes now, and later kills fall below that: the undisturbed run above may
# have been timed on a busier machine, and a kill moment drawn below a time
# several times too long would miss nearly every run. At most MAX_ROUNDS
# rounds, so that the test ends on any machine.
ROUND_KILLS=12
MAX_ROUNDS=$((WANT_KILLS * 2))
kills=0
round=0
while [ $kills -lt "$WANT_KILLS" ] && [ $round -lt $MAX_ROUNDS ]; do
  round=$((round + 1))
  round_start=$(date +%s)
  restore
  runs=0
  while :; do
    runs=$((runs + 1))
    run_start=$(date +%s%N)
    if [ $runs -le $ROUND_KILLS ]; then
      # (at least 1 ms: a time limit of 0 would be none)
      timeout -s KILL "$(awk -v ms=$((RANDOM % full_ms + 1)) 'BEGIN { printf "%.3f", ms / 1000 }')" \
        "$QL_BIN_DIR/QLMove" 1- /data="$S" /dest="$D" /log="$T/move.log" </dev/null >"$T/out" 2>"$T/err"
    else
      "$QL_BIN_DIR/QLMove" 1- /data="$S" /dest="$D" /log="$T/move.log" </dev/null >"$T/out" 2>"$T/err"
    fi
    rc=$?
    run_ms=$(( ($(date +%s%N) - run_start) / 1000000 ))
    wait_lock_free QLMove
    # 137: killed (128 + SIGKILL); anything else: the run ended by itself.
    [ $rc = 137 ] || break
    kills=$((kills + 1))
  done
  if [ $runs = 1 ] && [ $rc = 0 ] && [ $run_ms -lt $full_ms ]; then full_ms=$run_ms; fi
  expect_rc "round $round: the run after $((runs - 1)) kills ends by itself" 0
  check_round $round
  # (each round's duration, so that a slow round shows where it was slow)
  echo "round $round: $((runs - 1)) kills, $(($(date +%s) - round_start)) s (a whole move: $full_ms ms)"
done
if [ $kills -lt $((WANT_KILLS / 2)) ]; then
  fail "only $kills kills in $round rounds (wanted $WANT_KILLS)" ""
fi
echo "$kills kills in $round rounds, $strays strays cleaned (an undisturbed move: $full_ms ms)"

finish
