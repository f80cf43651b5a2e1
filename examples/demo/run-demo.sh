#!/bin/sh
# The demo: builds a fresh dataset in BUILD/demo from the CSV files of
# examples/demo (made by generate.py) and the sample documents in files/,
# checks it and shows it with QLAdmin dump. Usage: sh run-demo.sh BUILD
set -e
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(cd "$BUILD/bin" && pwd)
D=${QL_DEMO_DIR:-$(cd "$BUILD" && pwd)/demo}   # QL_DEMO_DIR: the tests' scratch copy
case $D in /*) ;; *) D="$(pwd)/$D" ;; esac   # the loads below run in this directory
# A document's Location (storage root + type + thousands) must fit 68
# characters, also in the archive dataset beside the demo's ($D-archive).
# When the build tree lies too deep for that, the demo dataset goes to a
# short directory instead.
if [ $(printf '%s' "$D-archive/storage/CONTRACT/1/" | wc -c) -gt 68 ]; then
  D=/tmp/quillon-demo-$(id -u)
  echo "The build directory is too deep for the demo's storage paths; the demo dataset is in $D."
fi
QL="$BIN/QLAdmin"

echo "Quillon batch utilities built in $BUILD/bin:"
ls "$BIN"
echo

echo "== Building the demo dataset in $D"
rm -rf "$D"
"$QL" create "$D" --code DEMO
# Custom field 1 is the client (looked up), 2 the matter number (looked up
# per client), 3 a due date.
"$QL" set "$D" custom01.type=text custom01.validated=yes custom02.type=number \
  custom02.validated=yes custom02.qualifier=1 custom03.type=date
cd "$HERE"   # the profiles name their source files relative to this directory
for table in groups users doctypes applications customlookups screens profiles versions \
             comments activity; do
  "$QL" load "$D" "$table" "$table.csv"
done
"$QL" check "$D"
echo

echo "== QLAdmin show $D"
"$QL" show "$D" | grep -v '^custom\(0[4-9]\|1[0-6]\)'
echo
for table in users groups doctypes applications customlookups; do
  echo "== QLAdmin dump $D $table"
  "$QL" dump "$D" "$table"
  echo
done
echo "== QLAdmin dump $D profiles (the first five)"
"$QL" dump "$D" profiles | head -n 6
echo
echo "== QLAdmin dump $D versions (document 1001 to 1010)"
"$QL" dump "$D" versions | awk -F, 'NR == 1 || ($1 >= 1001 && $1 <= 1010)'
echo
echo "== QLAdmin dump $D activity (document 1001 to 1005)"
"$QL" dump "$D" activity | awk -F, 'NR == 1 || ($1 >= 1001 && $1 <= 1005)'

# The programs on the demo dataset, as far as they are built. They run with
# standard input and output redirected, so they write plain transcripts and
# never wait for a key.
if [ -x "$BIN/QLPrnPro" ]; then
  echo
  echo "== QLPrnPro 1001 1002 /user=ABAKER /add /comm /vers /act /o=$D/pages.txt"
  "$BIN/QLPrnPro" 1001 1002 /user=ABAKER "/data=$D" /add /comm /vers /act "/o=$D/pages.txt" \
    </dev/null >"$D/print.log" 2>&1 || { cat "$D/print.log"; exit 1; }
  cat "$D/pages.txt"
  echo
  echo "== QLPrnPro 1001-1310 /sum /user=ABAKER /o=$D/summary.txt (the first 40 lines)"
  "$BIN/QLPrnPro" 1001-1310 /sum /user=ABAKER "/data=$D" "/o=$D/summary.txt" \
    </dev/null >"$D/print.log" 2>&1 || { cat "$D/print.log"; exit 1; }
  head -n 40 "$D/summary.txt"
  echo "... $((($(wc -l <"$D/summary.txt") - 1) / 2)) documents in $D/summary.txt"
fi
if [ -x "$BIN/QLChgPro" ]; then
  echo
  echo "== QLChgPro 1001-1030 /chg=type,MEMO,LETTER /chg=security,LEGAL,PARTNERS /nc /log=$D/chg.log"
  "$BIN/QLChgPro" 1001-1030 /chg=type,MEMO,LETTER /chg=security,LEGAL,PARTNERS /nc \
    /user=ABAKER "/data=$D" "/log=$D/chg.log" </dev/null >"$D/change.log" 2>&1 \
    || { cat "$D/change.log"; exit 1; }
  cat "$D/chg.log"
  echo
  echo "== QLAdmin check $D (the moved files and their version records agree)"
  "$QL" check "$D" || echo "(QLAdmin check ended with exit code $?)"
fi
if [ -x "$BIN/QIWINBILL" ]; then
  echo
  echo "== QIWINBILL /data=$D /o=$D/billing.csv (every activity record, the first 10 lines)"
  rm -f "$D/billing.csv"
  "$BIN/QIWINBILL" "/data=$D" "/o=$D/billing.csv" </dev/null || exit 1
  head -n 11 "$D/billing.csv"
  echo "== QIWINBILL again: nothing new to bill"
  "$BIN/QIWINBILL" "/data=$D" "/o=$D/billing.csv" </dev/null || exit 1
fi
if [ -x "$BIN/QLCrePro" ]; then
  echo
  echo "== QLCrePro 1002 2 merge.sh /type=MEMO /app=EDITOR /name=Excerpt (a new document for the program's result)"
  "$BIN/QLCrePro" 1002 2 "$HERE/merge.sh" /type=MEMO /app=EDITOR /name=Excerpt \
    /user=ABAKER "/data=$D" "/resp=$D/crepro.rsp" </dev/null >"$D/crepro.log" 2>&1 \
    || { cat "$D/crepro.log"; exit 1; }
  cat "$D/crepro.log"
  NEW=$(sed 's/^DO //' "$D/crepro.rsp")
  echo "== QLPrnPro $NEW /sum (the new document)"
  "$BIN/QLPrnPro" "$NEW" /sum /user=ABAKER "/data=$D" "/o=$D/new.txt" </dev/null >/dev/null 2>&1 \
    || echo "(QLPrnPro ended with exit code $?)"
  cat "$D/new.txt"
  FILE=$("$QL" dump "$D" profiles | awk -F, -v n="$NEW" '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    $1 == n { print $(col["Location"]) $(col["File"]) }')
  echo "== $FILE"
  cat "$FILE"
  echo
  echo "== QLAdmin check $D"
  "$QL" check "$D" || echo "(QLAdmin check ended with exit code $?)"
fi
if [ -x "$BIN/QLMove" ]; then
  A=$D-archive
  echo
  echo "== A second dataset, $A, with the demo's users, groups, types and applications"
  rm -rf "$A"
  "$QL" create "$A" --code ARCHIVE
  "$QL" set "$A" custom01.type=text custom01.validated=yes custom02.type=number \
    custom02.validated=yes custom02.qualifier=1 custom03.type=date
  (cd "$HERE" && for table in groups users doctypes applications customlookups screens; do
    "$QL" load "$A" "$table" "$table.csv"
  done)
  echo
  echo "== QLMove 1031-1040 /dest=$A /Upn /log=$D/move.log"
  "$BIN/QLMove" 1031-1040 /user=ABAKER "/data=$D" "/dest=$A" /Upn "/log=$D/move.log" \
    </dev/null >"$D/move.out" 2>&1 || { cat "$D/move.out"; exit 1; }
  tail -n 1 "$D/move.out"
  cat "$D/move.log"
  echo
  echo "== QLPrnPro 1- /sum /data=$A (the moved documents, renumbered, names prefixed)"
  "$BIN/QLPrnPro" 1- /sum /user=ABAKER "/data=$A" "/o=$A/summary.txt" \
    </dev/null >"$A/print.log" 2>&1 || { cat "$A/print.log"; exit 1; }
  cat "$A/summary.txt"
  echo
  echo "== QLAdmin check $D (the moved documents are gone, with their files)"
  "$QL" check "$D" || echo "(QLAdmin check ended with exit code $?)"
  echo
  echo "== QLAdmin check $A"
  "$QL" check "$A" || echo "(QLAdmin check ended with exit code $?)"
fi
if [ -x "$BIN/QLImpPro" ]; then
  # The mail room's list of scanned documents (examples/demo/import, copied
  # to the dataset's import/ directory): the definition maps its fields to
  # profile fields, a translation table turns the department into the author,
  # consecutive lines with the same key become one compound document. The
  # import runs in import/, where the list names its files.
  cp -R "$HERE/import" "$D/import"
  echo
  echo "== QLImpPro mailroom.txt mailroom.def /user=ABAKER /log=../import.log /fail=../import-failed.txt"
  echo "   (in $D/import: the definition, the departments table, the list and its files)"
  (cd "$D/import" && "$BIN/QLImpPro" mailroom.txt mailroom.def /user=ABAKER /data=.. \
    /log=../import.log /fail=../import-failed.txt </dev/null >../importrun.log 2>&1) \
    || { cat "$D/importrun.log"; exit 1; }
  tail -n 1 "$D/importrun.log"
  cat "$D/import.log"
  first=$(sed -n '1s/^Profile \([0-9]*\) .*/\1/p' "$D/import.log")
  if [ -x "$BIN/QLPrnPro" ] && [ -n "$first" ]; then
    echo
    echo "== QLPrnPro $first /user=ABAKER /comm (the first imported document)"
    "$BIN/QLPrnPro" "$first" /user=ABAKER "/data=$D" /comm "/o=$D/imported.txt" \
      </dev/null >"$D/print.log" 2>&1 || { cat "$D/print.log"; exit 1; }
    cat "$D/imported.txt"
  fi
  echo
  echo "== QLAdmin check $D (after the import)"
  "$QL" check "$D" || echo "(QLAdmin check ended with exit code $?)"
fi
if [ -x "$BIN/QLAddPro" ]; then
  echo
  echo "== QLAddPro '$HERE/inbox/*.txt' /user=ABAKER /type=MEMO /app=EDITOR /name=!FILENAME /credate /log=$D/add.log"
  "$BIN/QLAddPro" "$HERE/inbox/*.txt" /user=ABAKER /type=MEMO /app=EDITOR '/name=!FILENAME' /credate \
    "/data=$D" "/log=$D/add.log" </dev/null >"$D/addpro.log" 2>&1 || { cat "$D/addpro.log"; exit 1; }
  tail -n 1 "$D/addpro.log"
  echo "== $D/add.log (the success log)"
  cat "$D/add.log"
  echo
  echo "== QLAdmin check $D"
  "$QL" check "$D" || echo "(QLAdmin check ended with exit code $?)"
fi
