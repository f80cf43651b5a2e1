#!/bin/bash
# A fault table over the insert path of QLAddPro /del: every call of the
# engine operations that add a document (the checks, the new number, the
# path, the directory, the copy, the insert, the index, the unit of each
# document with the record of its source's removal, the commits; the
# start-up and the close), counted in a clean run with QL_FAULT_TRACE, is
# made to fail in turn, and a few calls of the string and text operations.
# After each: the exit code the failure calls for; QLAdmin check finds no
# problem, and every file no record names is one of its noted strays; no
# source is lost (each is still in the folder or stored under a profile);
# every success-log line is in the dataset; every file not added is named;
# and a rerun adds what is left, each file stored exactly once.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

# Groups of three writes: the run commits in the middle of the files too.
add_dataset faults group_writes=3
printf 'code,description,retention_days,retention_action,index,maxversions\nNOTE,Note,0,,Y,0\n' |
  load "$D" doctypes
printf 'code,description,index,retrieve\nTEXTED,Text editor,Y,\n' | load "$D" applications
dataset_copy "$D" "$SHORT/pristine"
FILES="a b c d"
restore() {
  dataset_remove "$D"; rm -rf "$IN"
  dataset_copy "$SHORT/pristine" "$D"
  mkdir -p "$IN"
  for f in $FILES; do printf 'file %s\n' "$f" >"$IN/$f.txt"; done
  rm -f "$T/f.log" "$T/f.err"
}
add() {
  "$QL_BIN_DIR/QLAddPro" /data="$D" /user=jsmith /type=note /app=texted /auth=mjones /del \
    /log="$T/f.log" /err="$T/f.err" "$IN/*.txt" </dev/null >"$T/f.out" 2>&1
}

# The calls of a clean run, and of its start-up alone (no file).
restore
QL_FAULT_TRACE="$T/trace" add
expect_text "clean run: four documents" 4 "$(profile_count)"
FILES="" restore
QL_FAULT_TRACE="$T/startup" add
startup_calls() { awk -v op="$1" '$1 == op { print $2 }' "$T/startup"; }

expected_rc() {
  case $1 in
    EngOpenDataset) echo 8 ;;
    EngReadControl) if [ "$2" = 1 ]; then echo 9; else echo walk; fi ;;
    EngGetString) echo 5 ;;
    CommitGroup | EngCommit | EngCloseDataset | EngShutdown | EngEndUnit) echo 7 ;;
    # The removals an earlier run recorded cannot be read: nothing is done.
    EngNextImportRemoval) echo 9 ;;
    # The first look-ups of the start-up check /user and /type; those of
    # /app and /auth fall back when they fail (as for an unknown code).
    EngGetEqual) if [ "$2" -le 2 ]; then echo 11; else echo walk; fi ;;
    *) echo walk ;;
  esac
}

# The operations of the insert path in full; strings, conversions and key
# normalising at a few calls (their first, the first of the files, the last).
while read -r op count; do
  case $op in
    EngGetString | EngConvertText | EngNormalizeKey)
      first_file=$(($(startup_calls "$op") + 1))
      calls="1 $first_file $count" ;;
    *) calls=$(seq "$count") ;;
  esac
  for n in $calls; do
    name="$op:$n"
    restore
    QL_FAULT="$op:$n:-1:-107" add
    rc=$?
    want=$(expected_rc "$op" "$n")
    added=$(profile_count)
    if [ "$want" = walk ]; then [ "$added" = 4 ] && want=0 || want=20; fi
    [ "$rc" = "$want" ] && ok "$name: exit code" || fail "$name: exit code" "$rc, expected $want: $(tail -c 400 "$T/f.out")"
    if "$ADMIN" check "$D" >"$T/check.out" 2>&1; then ok "$name: check"; else fail "$name: check" "$(head -c 800 "$T/check.out")"; fi
    strays=$(sed -n "s|^note: stray file \(.*\) (.*)$|\1|p" "$T/check.out" | sort)
    named=$("$ADMIN" dump "$D" profiles | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
      { print $c["Location"] $c["File"] }' | sort)
    unnamed=$(comm -23 <(find "$D/storage" -type f | sort) <(printf '%s\n' "$named" | sed '/^$/d'))
    expect_text "$name: the strays are listed" "$unnamed" "$strays"
    # No source lost: in the folder, or stored under a profile.
    lost=$(for f in $FILES; do
      [ -e "$IN/$f.txt" ] || stored_texts | grep -qx "file $f" || echo "$f"
    done)
    expect_text "$name: no source lost" "" "$lost"
    touch "$T/f.log" "$T/f.err"
    expect_text "$name: log lines in the dataset" "" "$(added_not_in_dataset "$T/f.log")"
    if [ "$rc" = 20 ]; then
      for f in $(cd "$IN" && ls); do
        expect_grep "$name: $f named" "$IN/$f not added." "$T/f.err"
      done
    fi
    # The rerun adds what is left; every file is stored once.
    if [ -n "$(ls "$IN")" ]; then
      add
      rc=$?
      expect_rc "$name: rerun" 0
      expect_text "$name: rerun: the folder is empty" "" "$(ls "$IN")"
    fi
    expect_text "$name: rerun: each file stored once" "file a
file b
file c
file d" "$(stored_texts)"
    expect_clean "$name: check after the rerun" "$D"
  done
done < <(grep -E '^(EngGetEqual|EngNewDocNumber|EngBuildDocPath|EngCallOam\.[0-9]+|OamCopyData|EngInsert|QL_update|EngIndexText|CommitGroup|EngCommit|EngCloseDataset|EngShutdown|EngOpenDataset|EngReadControl|EngGetString|EngConvertText|EngNormalizeKey|EngBeginUnit|EngEndUnit|EngAddImportRemoval|EngNextImportRemoval|EngClearImportRemovals) ' "$T/trace")

finish
