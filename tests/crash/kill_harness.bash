# The kill harness (sourced after tests/lib.sh and tests/change/change_fixture.bash):
# SIGKILL at random moments during file-moving QLChgPro and QLFixLF runs over
# documents with older versions, each kill followed by QLAdmin check (no
# missing file), a check that every success-log line is in the dataset, a
# rerun that must finish the job, and QLAdmin clean.
#   kill_rounds KILLS DOCS [SEED]
# leaves the counts in KH_* variables and reports each failed check with fail.

# kill_dataset DOCS: $D with DOCS documents of type MEMO, each with two
# versions (two stored files), under the default path rules. Write groups of
# KH_GROUP_WRITES (default 100) writes, so that a run commits (and lets its
# log lines out) many times and the kills fall before, during and after
# commits.
kill_dataset() {
  local n=$1
  new_dataset crash "group_writes=${KH_GROUP_WRITES:-100}" </dev/null
  mkdir -p "$SHORT/src"
  awk -v n="$n" -v s="$SHORT/src" 'BEGIN {
    print "DocNumber,name,type,application,author,VersionNumber,source" > (s "/p.csv")
    print "DocNumber,version,user,date,description,source" > (s "/v.csv")
    for (i = 1; i <= n; i++) {
      f1 = s "/" i ".1"; f2 = s "/" i ".2"
      printf "document %d, version one\n", i > f1; close(f1)
      printf "document %d, version two\n%0*d\n", i, i % 700, 0 > f2; close(f2)
      printf "%d,Document %d,MEMO,WORD,JSMITH,2,%s\n", i, i, f2 > (s "/p.csv")
      printf "%d,1,JSMITH,01/05/94,First,%s\n%d,2,JSMITH,02/11/94,Second,\n", i, f1, i > (s "/v.csv")
    }
  }'
  admin load "$D" profiles "$SHORT/src/p.csv"
  admin load "$D" versions "$SHORT/src/v.csv"
}

# Every line of the success log that QLChgPro or QLFixLF left is in the
# dataset: prints the lines that are not (none when all is well).
lines_not_in_dataset() {
  local log=$1
  "$ADMIN" dump "$D" profiles | awk -F, '
    NR == FNR {
      if (FNR == 1) { for (i = 1; i <= NF; i++) col[$i] = i; next }
      type[$col["DocNumber"]] = $col["type"]
      place[$col["DocNumber"]] = $col["Location"] $col["File"]
      loc[$col["DocNumber"]] = $col["Location"]
      next
    }
    # QLChgPro: Doc: N Field: F  Changed from: A to B
    /^Doc: [0-9]+ Field: / {
      doc = $0; sub(/^Doc: /, "", doc); sub(/ .*/, "", doc)
      to = $0; sub(/.* to /, "", to)
      if ($0 ~ / Field: type /) { if (type[doc] != to) print "not in the dataset: " $0 }
      else if ($0 ~ / Field: Location /) { if (loc[doc] != to) print "not in the dataset: " $0 }
      next
    }
    # QLFixLF: Path for Document N rebuilt ... then "  New Profile path: P"
    /^Path for Document [0-9]+ rebuilt/ { split($0, w, " "); fixdoc = w[4]; next }
    /^  New Profile path: / {
      p = $0; sub(/^  New Profile path: /, "", p)
      if (place[fixdoc] != p) print "not in the dataset: Document " fixdoc ": " $0
      next
    }
  ' - "$log"
}

# kill_at CMD...: runs the program in the background and sends SIGKILL after
# a random delay below KH_WINDOW seconds; KH_KILLED=1 when the kill found it
# running. Standard output and error go to $T/kill.out.
kill_at() {
  local delay
  delay=$(awk -v r="$RANDOM" -v w="$KH_WINDOW" 'BEGIN { printf "%.3f", (r / 32768) * w }')
  "$@" </dev/null >"$T/kill.out" 2>&1 &
  local pid=$!
  sleep "$delay"
  KH_KILLED=0
  if kill -KILL "$pid" 2>/dev/null; then KH_KILLED=1; fi
  wait "$pid" 2>/dev/null
  local rc=$?
  wait_lock_free "$(basename "$1")"
  # A run that ended on its own before the kill must have ended well.
  if [ "$KH_KILLED" = 1 ] && [ "$rc" != 137 ]; then KH_KILLED=0; fi
  if [ "$KH_KILLED" = 0 ] && [ "$rc" != 0 ]; then
    fail "run before the kill ended with $rc" "$(head -c 600 "$T/kill.out")"
  fi
}

# check_dataset NAME: QLAdmin check finds no problem (strays are notes).
check_dataset() {
  if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then
    ok "$1"
  else
    KH_MISSING=$((KH_MISSING + $(grep -c 'is missing' "$T/check.out")))
    fail "$1" "$(head -c 1200 "$T/check.out")"
  fi
  KH_STRAYS=$((KH_STRAYS + $(grep -c '^note: stray file' "$T/check.out")))
}

kill_rounds() {
  local kills=$1 docs=$2
  RANDOM=${3:-$$}
  KH_KILLS=0 KH_MISSED=0 KH_MISSING=0 KH_LINES=0 KH_BAD_LINES=0 KH_RERUNS=0 KH_STRAYS=0
  KH_CLEANED=0 KH_CHG=0 KH_FIX=0
  kill_dataset "$docs"
  local type=MEMO other=LETTER rule_a='{type}/{docnum/1000}' rule_b='fix/{type}/{docnum/100}'
  local rule=$rule_a
  # The kill window: most of one whole run (a kill may still come late).
  local start end
  start=$(date +%s%N)
  "$QL_BIN_DIR/QLChgPro" /data="$D" /nc /chg=type,MEMO,LETTER 1- </dev/null >/dev/null 2>&1
  "$QL_BIN_DIR/QLChgPro" /data="$D" /nc /chg=type,LETTER,MEMO 1- </dev/null >/dev/null 2>&1
  end=$(date +%s%N)
  KH_WINDOW=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 2e9 * 0.8 }')
  local i cmd
  for ((i = 1; i <= kills; i++)); do
    if ((i % 2)); then
      KH_CHG=$((KH_CHG + 1))
      cmd=("$QL_BIN_DIR/QLChgPro" /data="$D" /nc "/chg=type,$type,$other" "/log=$T/run.log" "/err=$T/run.err" 1-)
      local tmp=$type; type=$other; other=$tmp
    else
      KH_FIX=$((KH_FIX + 1))
      if [ "$rule" = "$rule_a" ]; then rule=$rule_b; else rule=$rule_a; fi
      admin set "$D" "location_rule=$rule"
      cmd=("$QL_BIN_DIR/QLFixLF" /data="$D" "/log=$T/run.log" "/err=$T/run.err" 1-)
    fi
    rm -f "$T/run.log" "$T/run.err"
    kill_at "${cmd[@]}"
    KH_KILLS=$((KH_KILLS + KH_KILLED))
    [ "$KH_KILLED" = 1 ] || KH_MISSED=$((KH_MISSED + 1))
    check_dataset "kill $i (${cmd[0]##*/}): no missing file"
    touch "$T/run.log"
    KH_LINES=$((KH_LINES + $(grep -c '' "$T/run.log")))
    lines_not_in_dataset "$T/run.log" >"$T/bad.lines"
    if [ -s "$T/bad.lines" ]; then
      KH_BAD_LINES=$((KH_BAD_LINES + $(grep -c '' "$T/bad.lines")))
      fail "kill $i: every success-log line is in the dataset" "$(head -5 "$T/bad.lines")"
    else
      ok "kill $i: every success-log line is in the dataset"
    fi
    # The rerun finishes the job.
    "${cmd[@]}" </dev/null >"$T/rerun.out" 2>&1
    local rc=$?
    if [ "$rc" = 0 ]; then ok "kill $i: rerun"; KH_RERUNS=$((KH_RERUNS + 1)); else fail "kill $i: rerun" "exit $rc: $(head -c 800 "$T/rerun.out") $(head -c 800 "$T/run.err")"; fi
    if [[ ${cmd[0]} == *QLChgPro ]]; then
      local left
      left=$(columns "$D" type | grep -vc "^$other\$")
      # (type and other were swapped above: $other is the From of this round)
      [ "$left" = "$docs" ] && ok "kill $i: every document changed" || fail "kill $i: every document changed" "$((docs - left)) still $other"
    else
      "${cmd[@]}" </dev/null >/dev/null 2>&1
      [ ! -s "$T/run.log" ] && ok "kill $i: every path rebuilt" || fail "kill $i: every path rebuilt" "$(head -3 "$T/run.log")"
    fi
    check_dataset "kill $i: after the rerun"
    # Strays (copies of the undone group, old files of the last commit) go.
    "$ADMIN" clean "$D" --min-age 0 >"$T/clean.out" 2>&1
    KH_CLEANED=$((KH_CLEANED + $(grep -c '^removed ' "$T/clean.out")))
    check_dataset "kill $i: after clean"
  done
}
