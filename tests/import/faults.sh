#!/bin/bash
# A fault table over the engine calls of an import (counted in a clean run
# with QL_FAULT_TRACE): each call is made to fail in turn (of the calls made
# dozens of times, two dozen spread over the run)
# (QL_FAULT=Op:N:-1:-107), the document-number draws, path building, the
# directory, the copies, the inserts, the index, the comments, the
# compounding reads and writes, the units, the marks and the commits among
# them. After each: every line is stored or in the failure log, never both
# and never twice; a stored document has its file (QLAdmin check); one
# stored with a step failed is named in the error log; the exit code says
# what happened (0, 20 when a line failed, 7 when work could not be kept, the
# start-up's own codes); under /del an original is gone only when its
# document is stored; a run that stopped is finished by a /resume rerun,
# again with every line exactly once.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"

# Groups of four writes: the run commits between its lines as well as at
# its end, so a failed commit loses some lines and not others.
new_dataset faults group_writes=4
cp -a "$D" "$T/pristine"
restore() { rm -rf "$D" "$T/src"; cp -a "$T/pristine" "$D"; cp -a "$T/src.pristine" "$T/src"; }
cat >"$T/def.txt" <<'DEF'
type,1,Y
creator,"JSMITH"
name,2
Comment,"About "-2
path,3
Compound,4
DEF
{
  for i in 1 2 3 4 5; do
    if [ "$i" = 3 ]; then p='""'; else p=$(source_file "$i.txt"); fi
    printf 'REPORT,line %s,%s,K\n' "$i" "$p"
  done
} >"$T/list.txt"
cp -a "$T/src" "$T/src.pristine"
imp() {
  rm -f "$T/f.log" "$T/f.err" "$T/f.fail"
  "$QL_BIN_DIR/QLImpPro" "$T/list.txt" "$T/def.txt" /data="$D" /log="$T/f.log" /err="$T/f.err" \
    /fail="$T/f.fail" /del "$@" </dev/null >"$T/f.out" 2>&1
}
ALL=$(seq 1 5 | sed 's/^/line /')

# every_line_once NAME: each line is a profile or a line of the failure log,
# exactly once over both; an original that is gone (/del) belongs to a
# stored document.
every_line_once() {
  touch "$T/f.fail"
  local seen gone
  seen=$({ profiles name; cut -d, -f2 "$T/f.fail"; } | sort)
  expect_text "$1: every line stored or failed, once" "$ALL" "$seen"
  gone=$(for i in 1 2 4 5; do [ -e "$T/src/$i.txt" ] || echo "line $i"; done)
  expect_text "$1: originals gone only when stored" "" "$(comm -23 <(printf '%s\n' "$gone" | sed '/^$/d' | sort) <(profiles name | sort))"
}

QL_FAULT_TRACE="$T/trace" imp
restore
[ -s "$T/trace" ] && ok "trace written" || { fail "trace written" "no $T/trace"; finish; exit 1; }

# The calls made to fail of an operation called COUNT times: every one, or,
# for the operations called for every line and string (dozens of times),
# the first eight, the last eight and eight spread between.
calls_to_fail() {
  local count=$1 k
  if ((count <= 24)); then seq 1 "$count"; return; fi
  { seq 1 8; seq $((count - 7)) "$count"
    for ((k = 1; k <= 8; k++)); do echo $((8 + k * (count - 16) / 9)); done; } | sort -nu
}

declare -A outcomes
while read -r op count; do
  for n in $(calls_to_fail "$count"); do
    name="$op:$n"
    restore
    QL_FAULT="$op:$n:-1:-107" imp
    rc=$?
    outcomes[$rc]=$((${outcomes[$rc]:-0} + 1))
    case $rc in
      0 | 20)
        every_line_once "$name"
        # A document stored although a later step failed is named.
        for doc in $(profiles DocNumber); do
          if ! "$ADMIN" dump "$D" comments | grep -q "^$doc,"; then
            grep -q "^Profile $doc was added, but a later step failed" "$T/f.err" \
              && ok "$name: document $doc without its comment is named" \
              || fail "$name: document $doc without its comment is named" "$(cat "$T/f.err")"
          fi
        done
        # (A warning about a stored document, such as one not indexed or the
        # end of the import not recorded, is no failed line.)
        if [ "$rc" = 0 ]; then
          expect_text "$name: no line failed" "" "$(cat "$T/f.fail")"
        fi
        ;;
      2 | 5 | 7 | 8 | 9)
        # The run stopped: what it stored is stored once and failed nowhere;
        # a /resume rerun finishes the job.
        touch "$T/f.fail"
        dup=$({ profiles name; cut -d, -f2 "$T/f.fail"; } | sort | uniq -d)
        expect_text "$name: nothing twice" "" "$dup"
        imp /resume
        rc2=$?
        { [ "$rc2" = 0 ] || [ "$rc2" = 20 ]; } && ok "$name: resumed" \
          || fail "$name: resumed" "exit $rc2: $(tail -c 600 "$T/f.out")"
        every_line_once "$name: resumed"
        ;;
      *) fail "$name: exit code" "$rc: $(tail -c 600 "$T/f.out")" ;;
    esac
    if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "$name: check"; else fail "$name: check" "$(head -c 800 "$T/check.out")"; fi
  done
done < <(sort "$T/trace")
summary="faults injected:"
for rc in $(printf '%s\n' "${!outcomes[@]}" | sort -n); do summary+=" exit $rc: ${outcomes[$rc]};"; done
echo "$summary"
finish
