#!/bin/bash
# A fault table over every engine call of a type change with versions: each
# call of a clean run (counted with QL_FAULT_TRACE) is made to fail in turn
# (QL_FAULT=Op:N:-1:-107), the commit of a write group (CommitGroup)
# included. After each: no profile names a missing file, every file that no
# record names is listed by QLAdmin check as a stray, every success-log line
# is in the dataset, the exit code is the one that failure calls for, a
# document left unchanged is named in the error log, and a rerun without the
# fault finishes the job.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
. "$QL_SOURCE_DIR/tests/crash/kill_harness.bash"

# Document 1 has three versions, 2 one, 3 two; 4 is In Use (passed over).
# Groups of three writes: the run commits several times, so a commit fails
# in the middle of the walk as well as at its end.
new_dataset faults group_writes=3 <<CSV
DocNumber,name,type,application,author,VersionNumber,InUse,source
1,Three versions,MEMO,WORD,JSMITH,3,N,$(source_file 1v3)
2,One version,MEMO,WORD,JSMITH,1,N,$(source_file 2v1)
3,Two versions,MEMO,WORD,JSMITH,2,N,$(source_file 3v2)
4,In use,MEMO,WORD,JSMITH,1,Y,$(source_file 4v1)
CSV
cat >"$T/versions.csv" <<CSV
DocNumber,version,user,date,description,source
1,1,JSMITH,01/05/94,First,$(source_file 1v1)
1,2,JSMITH,01/06/94,Second,$(source_file 1v2)
1,3,JSMITH,01/07/94,Third,
3,1,JSMITH,01/05/94,First,$(source_file 3v1)
3,2,JSMITH,01/06/94,Second,
CSV
admin load "$D" versions "$T/versions.csv"
cp -a "$D" "$SHORT/pristine"
restore() { rm -rf "$D"; cp -a "$SHORT/pristine" "$D"; }

change() {
  "$QL_BIN_DIR/QLChgPro" /data="$D" /nc /chg=type,MEMO,LETTER /log="$T/f.log" /err="$T/f.err" 1-4 \
    </dev/null >"$T/f.out" 2>&1
}

# The calls of a clean run.
QL_FAULT_TRACE="$T/trace" change
restore
[ -s "$T/trace" ] && ok "trace written" || { fail "trace written" "no $T/trace"; finish; exit 1; }

# The exit code a failing call calls for: the start-up's own codes, 11 when
# the look-ups that validate From and To fail (the change is refused), 7 for
# a commit or close that fails, else 0 when every document was changed and 20
# when one failed (it is named in the error log). "walk" stands for the last
# two: the caller decides by what the dataset holds.
expected_rc() {
  case $1:$2 in
    EngGetEqual:1 | EngGetEqual:2) echo 11; return ;;
  esac
  case $1 in
    EngOpenDataset) echo 8 ;;
    EngReadControl) echo 9 ;;
    EngGetString) echo 5 ;;
    CommitGroup | EngCommit | EngCloseDataset | EngShutdown | EngRequestHandle | EngReleaseHandle) echo 7 ;;
    *) echo walk ;;
  esac
}

# named_files: every file a profile or version record names, relative to the
# storage root (External documents aside; there are none here).
named_files() {
  local S="$D/storage/"
  { "$ADMIN" dump "$D" profiles | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
      { print $c["DocNumber"] "," $c["Location"] $c["File"]; print $c["DocNumber"] "," $c["Location"] > "/dev/stderr" }' 2>"$T/locs"
    "$ADMIN" dump "$D" versions | awk -F, 'NR == FNR { split($0, a, ","); loc[a[1]] = substr($0, length(a[1]) + 2); next }
      FNR > 1 { print $1 "," loc[$1] $3 }' "$T/locs" -
  } | cut -d, -f2- | sed "s|^$S||" | sort -u
}

cases_run=0
while read -r op count; do
  for ((n = 1; n <= count; n++)); do
    name="$op:$n"
    restore
    rm -f "$T/f.log" "$T/f.err"
    QL_FAULT="$op:$n:-1:-107" change
    rc=$?
    cases_run=$((cases_run + 1))
    want=$(expected_rc "$op" "$n")
    left=$(columns "$D" DocNumber type InUse | awk -F, '$2 == "MEMO" && $3 != "Y" { print $1 }')
    # A document left unchanged, or a read that failed (of a document passed
    # over, or of a range whose walk stopped there), is a failure the exit
    # code must tell. Warnings about a changed document (not indexed, an old
    # copy that could not be removed and stays a stray) are not.
    if [ "$want" = walk ]; then
      if [ -n "$left" ] || grep -q "^Error reading" "$T/f.err" 2>/dev/null; then want=20; else want=0; fi
    fi
    [ "$rc" = "$want" ] && ok "$name: exit code" || fail "$name: exit code" "$rc, expected $want: $(tail -c 400 "$T/f.out")"
    # No profile names a missing file; every file nobody names is a noted stray.
    if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "$name: check"; else fail "$name: check" "$(head -c 800 "$T/check.out")"; fi
    strays=$(sed -n "s|^note: stray file $D/storage/\(.*\) (.*)$|\1|p" "$T/check.out" | sort)
    unnamed=$(comm -23 <(cd "$D/storage" && find . -type f | sed 's|^\./||' | sort) <(named_files))
    [ "$strays" = "$unnamed" ] && ok "$name: strays listed" || fail "$name: strays listed" "noted:
$strays
not named:
$unnamed"
    touch "$T/f.log" "$T/f.err"
    bad=$(lines_not_in_dataset "$T/f.log")
    [ -z "$bad" ] && ok "$name: log lines in the dataset" || fail "$name: log lines in the dataset" "$bad"
    if [ "$rc" = 20 ]; then
      for doc in $left; do
        grep -q "Document $doc \|document $doc\b\|Doc: $doc\b\|doc: $doc\b\|for $doc\b\|profile $doc\b\|of range 1-4\$" "$T/f.err" \
          && ok "$name: document $doc named" || fail "$name: document $doc left unchanged unnamed" "$(cat "$T/f.err")"
      done
    fi
    # The rerun finishes the job.
    change
    rc=$?
    [ "$rc" = 0 ] && ok "$name: rerun" || fail "$name: rerun" "exit $rc: $(cat "$T/f.err")"
    expect_text "$name: rerun changed every document" "1,LETTER
2,LETTER
3,LETTER
4,MEMO" "$(columns "$D" DocNumber type)"
    if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "$name: check after the rerun"; else fail "$name: check after the rerun" "$(head -c 800 "$T/check.out")"; fi
  done
done <"$T/trace"
echo "fault cases: $cases_run"
finish
