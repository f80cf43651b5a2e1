# The import's kill harness (sourced after tests/lib.sh and
# import_fixture.bash): an import of LINES lines with document files under
# /del is killed with SIGKILL at random moments, each time run again with
# /resume (also the first time), until KILLS kills have found it running (a
# run that ends before its kill starts the import over; at most 3 x KILLS
# rounds), then once more to the end. After every kill:
# QLAdmin check finds no problem (the copies of an undone group are strays,
# noted only), no line is imported twice, and every original that is gone
# belongs to a stored document. At the end every line is imported exactly
# once, every original is gone, each group of three lines is one compound.
#   import_kill_rounds KILLS LINES [SEED]
# leaves the counts in IK_* variables (IK_PARTWAY: kills that left some of
# the lines stored and some not).

# The dataset and the text file: line i names src/i.txt ("doc i", some
# kilobytes), lines 3k+1 to 3k+3 share the compounding key Gk. Write groups
# of IK_GROUP_WRITES (default 100) writes, so that a run commits many times.
ik_dataset() {
  local n=$1
  new_dataset kill "group_writes=${IK_GROUP_WRITES:-100}"
  mkdir -p "$T/src"
  awk -v n="$n" -v s="$T/src" -v list="$T/list.txt" 'BEGIN {
    for (i = 1; i <= n; i++) {
      f = s "/" i ".txt"
      printf "doc %d\n%0*d\n", i, 2000 + i % 1000, 0 > f; close(f)
      printf "MEMO,line %d,%s,G%d\n", i, f, int((i - 1) / 3) > list
    }
  }'
  cat >"$T/def.txt" <<'DEF'
type,1,Y
creator,"JSMITH"
name,2
path,3
Compound,4
DEF
}

# The import's command line (run directly, so that a kill reaches it).
ik_command() {
  IK_CMD=("$QL_BIN_DIR/QLImpPro" "$T/list.txt" "$T/def.txt" /data="$D" /del /resume
          /log="$T/run.log" /err="$T/run.err" /fail="$T/run.fail")
}

# ik_kill: runs the import in the background and kills it after a random
# delay below IK_WINDOW seconds. IK_KILLED=1 when the kill found it running,
# IK_RC its exit code otherwise.
ik_kill() {
  local delay
  delay=$(awk -v r="$RANDOM" -v w="$IK_WINDOW" 'BEGIN { printf "%.3f", (r / 32768) * w }')
  ik_command
  "${IK_CMD[@]}" </dev/null >"$T/kill.out" 2>&1 &
  local pid=$!
  sleep "$delay"
  IK_KILLED=0
  if kill -KILL "$pid" 2>/dev/null; then IK_KILLED=1; fi
  wait "$pid" 2>/dev/null
  IK_RC=$?
  if [ "$IK_KILLED" = 1 ] && [ "$IK_RC" != 137 ]; then IK_KILLED=0; fi
}

# ik_checks NAME: the dataset after a kill or a run.
ik_checks() {
  if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "$1: check"; else fail "$1: check" "$(head -c 800 "$T/check.out")"; fi
  IK_STRAYS=$((IK_STRAYS + $(grep -c '^note: stray file' "$T/check.out")))
  profiles name | sort >"$T/names"
  local twice
  twice=$(uniq -d "$T/names")
  [ -z "$twice" ] && ok "$1: no line twice" || { IK_TWICE=$((IK_TWICE + 1)); fail "$1: no line twice" "$(head -3 <<<"$twice")"; }
  # An original that is gone belongs to a stored document.
  local gone
  gone=$(seq 1 "$IK_LINES" | while read -r i; do [ -e "$T/src/$i.txt" ] || echo "line $i"; done | sort)
  local lost
  lost=$(comm -23 <(printf '%s\n' "$gone" | sed '/^$/d') "$T/names")
  [ -z "$lost" ] && ok "$1: originals gone only when stored" \
    || { IK_LOST=$((IK_LOST + 1)); fail "$1: originals gone only when stored" "$(head -3 <<<"$lost")"; }
}

import_kill_rounds() {
  local kills=$1
  IK_LINES=$2
  RANDOM=${3:-$$}
  IK_KILLS=0 IK_ROUNDS=0 IK_STRAYS=0 IK_TWICE=0 IK_LOST=0 IK_ENDED=0 IK_PARTWAY=0
  # The window: most of one whole run, measured on a copy.
  ik_dataset "$IK_LINES"
  cp -a "$D" "$T/measure" && cp -a "$T/src" "$T/src.keep"
  local start end
  start=$(date +%s%N)
  "$QL_BIN_DIR/QLImpPro" "$T/list.txt" "$T/def.txt" /data="$T/measure" </dev/null >/dev/null 2>&1
  end=$(date +%s%N)
  rm -rf "$T/measure"
  IK_WINDOW=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 * 0.9 }')
  local i stored
  for ((i = 1; IK_KILLS < kills && i <= 3 * kills; i++)); do
    IK_ROUNDS=$((IK_ROUNDS + 1))
    ik_kill
    if [ "$IK_KILLED" = 1 ]; then
      IK_KILLS=$((IK_KILLS + 1))
    else
      # The run ended before the kill: it must have ended well, and the
      # import is finished. The next rounds start over with a fresh dataset
      # and the originals back.
      { [ "$IK_RC" = 0 ]; } && ok "round $i: ended on its own" || fail "round $i: ended on its own" "exit $IK_RC: $(tail -c 600 "$T/kill.out")"
      IK_ENDED=$((IK_ENDED + 1))
    fi
    ik_checks "round $i"
    stored=$(wc -l <"$T/names")
    if [ "$IK_KILLED" = 1 ] && [ "$stored" -gt 0 ] && [ "$stored" -lt "$IK_LINES" ]; then
      IK_PARTWAY=$((IK_PARTWAY + 1))
    fi
    if [ "$IK_KILLED" = 0 ]; then
      ik_final "round $i"
      rm -rf "$T/src" && cp -a "$T/src.keep" "$T/src"
      ik_dataset_again
    fi
  done
  [ "$IK_KILLS" -ge "$kills" ] && ok "$kills kills" || fail "$kills kills" "only $IK_KILLS in $IK_ROUNDS rounds"
  ik_command
  "${IK_CMD[@]}" </dev/null >"$T/final.out" 2>&1
  local rc=$?
  [ "$rc" = 0 ] && ok "the last run finishes" || fail "the last run finishes" "exit $rc: $(tail -c 600 "$T/final.out") $(head -c 600 "$T/run.err")"
  ik_final "the end"
}

# A fresh dataset for the next rounds (the text file and originals stay).
ik_dataset_again() {
  new_dataset kill "group_writes=${IK_GROUP_WRITES:-100}"
}

# ik_final NAME: the import is finished: every line exactly once, every
# original gone, each group of three one compound numbered by its first.
ik_final() {
  ik_checks "$1"
  expect_text "$1: every line imported once" "$(seq 1 "$IK_LINES" | sed 's/^/line /' | sort)" "$(cat "$T/names")"
  expect_text "$1: every original gone" "" "$(ls "$T/src")"
  local bad
  bad=$(profiles DocNumber name CompoundNumber | awk -F, '
    { split($2, w, " "); line = w[2]; first[int((line - 1) / 3)] = first[int((line - 1) / 3)] }
    { key = int((line - 1) / 3); if (!(key in num)) num[key] = $3; else if (num[key] != $3) print "line " line ": compound " $3 " not " num[key] }
    { if ($3 == 0) print "line " line ": no compound" }')
  expect_text "$1: one compound per group of three" "" "$bad"
}
