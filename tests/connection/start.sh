#!/bin/bash
# A program finding its dataset and strings file at start: the datapath file
# beside the program, /data, /strdir, the program's directory, the current
# directory and the PATH; and the exit codes when one of them is missing.
# QLPrnPro is the vehicle: it connects first thing in its start-up.
. "$QL_SOURCE_DIR/tests/lib.sh"
cd "$T" || exit 1

ADMIN="$QL_BIN_DIR/QLAdmin"
# The dataset sits in a short directory: its storage paths must fit the
# 68 characters of Location, whatever the build directory's length.
DS=$(mktemp -d /tmp/qlconn.XXXXXX)/ds
trap 'rm -rf "$(dirname "$DS")"' EXIT
"$ADMIN" create "$DS" >"$T/admin.out" 2>&1 || { cat "$T/admin.out" >&2; exit 1; }
"$ADMIN" load "$DS" users - >"$T/admin.out" 2>&1 <<'CSV' || { cat "$T/admin.out" >&2; exit 1; }
code,fullname
JDOE,John Doe
CSV
"$ADMIN" load "$DS" profiles - >"$T/admin.out" 2>&1 <<'CSV' || { cat "$T/admin.out" >&2; exit 1; }
DocNumber,type,author,name
7,MEMO,JDOE,Quarterly figures
CSV

# A copy of the program in its own directory, without strings file or datapath.
mkdir -p "$T/bin" "$T/work" "$T/strs" "$T/onpath"
cp "$QL_BIN_DIR/QLPrnPro" "$T/bin/"
PROG="$T/bin/QLPrnPro"
cd "$T/work" || exit 1
export PATH="$T/onpath:/usr/bin:/bin"

# run_prog ARGS...: the copied program, transcript in $T/out.
run_prog() { "$PROG" "$@" </dev/null >"$T/out" 2>"$T/err"; rc=$?; }

# expect_flat NAME TEXT: the transcript holds TEXT; the screen wraps rows at
# 80 columns, so the row ends are taken out first.
expect_flat() {
  tr -d '\n' <"$T/out" >"$T/out.flat"
  expect_grep "$1" "$2" "$T/out.flat"
}

# No /data and no datapath file.
run_prog /user=JDOE /sum 7
expect_rc "no datapath: exit code" 8
expect_flat "no datapath: message" "/data switch was not specified and could not find the file 'datapath'"
expect_flat "no datapath: directory" " in the directory $T/bin/"

# A datapath file with a DOS line end; no strings file anywhere.
printf '%s\r\n' "$DS" >"$T/bin/datapath"
run_prog /user=JDOE /sum 7
expect_rc "no strings file: exit code" 5
expect_flat "no strings file: message" "ERROR: Couldn't find QL strings file ()."
expect_flat "no strings file: terminated" "     Program Terminated."

# The strings file on the PATH is found; the datapath's line end is gone.
cp "$QL_SOURCE_DIR/data/QUILLON.CTX" "$T/onpath/"
run_prog /user=JDOE /sum 7
expect_rc "strings on PATH: exit code" 0
expect_flat "strings on PATH: the document" "Quarterly figures"

# /strdir naming a directory without the file.
run_prog /user=JDOE /sum "/strdir=$T/strs" 7
expect_rc "/strdir without the file: exit code" 5
expect_flat "/strdir without the file: message" "ERROR: Couldn't find QL strings file ($T/strs/QUILLON.CTX)."

# /strdir naming the file itself, in another case.
cp "$QL_SOURCE_DIR/data/QUILLON.CTX" "$T/strs/quillon.ctx"
rm "$T/onpath/QUILLON.CTX"
run_prog /user=JDOE /sum "/strdir=$T/strs/quillon.ctx" 7
expect_rc "/strdir naming the file: exit code" 0

# The strings file in the current directory.
cp "$QL_SOURCE_DIR/data/QUILLON.CTX" "$T/work/"
run_prog /user=JDOE /sum 7
expect_rc "strings in the current directory: exit code" 0

# An empty or cut-short strings file: the first string a program needs and
# the file lacks ends the run with exit code 5, before any blank label is
# shown or stored.
mkdir -p "$T/empty" "$T/short"
: >"$T/empty/QUILLON.CTX"
head -c 300 "$QL_SOURCE_DIR/data/QUILLON.CTX" >"$T/short/QUILLON.CTX"
for dir in empty short; do
  run_prog /user=JDOE /sum "/strdir=$T/$dir" 7
  expect_rc "$dir strings file: exit code" 5
  expect_flat "$dir strings file: message" "The strings file has no text for it."
  if grep -q "Quarterly figures" "$T/out"; then fail "$dir strings file: nothing printed" "$(cat "$T/out")"; else ok "$dir strings file: nothing printed"; fi
  "$QL_BIN_DIR/QLChgPro" /nc /chg=name,*,CHANGED "/data=$DS" "/strdir=$T/$dir" 7 </dev/null >"$T/out" 2>"$T/err"
  rc=$?
  expect_rc "$dir strings file: QLChgPro exit code" 5
  "$ADMIN" dump "$DS" profiles >"$T/dump" 2>&1
  expect_grep "$dir strings file: the profile unchanged" "Quarterly figures" "$T/dump"
done

# /data over the datapath file; a directory without a dataset.
run_prog /user=JDOE /sum "/data=$T/nothing" 7
expect_rc "no dataset there: exit code" 8
expect_flat "no dataset there: first line" "ERROR: trying to open dataset $T/nothing"
expect_flat "no dataset there: strings line" "       QL string file was $T/work/QUILLON.CTX."
expect_flat "no dataset there: engine error" "  Error: (-1, -108) File does not exist"

finish
