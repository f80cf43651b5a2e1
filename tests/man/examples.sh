#!/bin/bash
# The commands in the EXAMPLES of every manual page (the lines that begin
# with "$ ") work on the demo dataset: each page's commands run in order, in
# a directory holding a fresh demo dataset named demo, and end with exit
# code 0.
. "$QL_SOURCE_DIR/tests/lib.sh"
BUILD=$(dirname "$QL_BIN_DIR")
GEN=$BUILD/man/ql-mangen
for src in "$QL_SOURCE_DIR"/man/*.[1-9].md; do
  page=$(basename "$src" .md)
  "$GEN" --examples "$src" >"$T/examples" 2>"$T/err" || { fail "$page examples" "$(cat "$T/err")"; continue; }
  [ -s "$T/examples" ] || continue
  dir=$T/$page
  mkdir -p "$dir"
  QL_DEMO_DIR="$dir/demo" sh "$QL_SOURCE_DIR/examples/demo/run-demo.sh" "$BUILD" >"$T/demo.out" 2>&1 \
    || { fail "$page demo" "$(tail -n 20 "$T/demo.out")"; continue; }
  while IFS= read -r command; do
    (cd "$dir" && PATH="$QL_BIN_DIR:$PATH" bash -c "$command") </dev/null >"$T/out" 2>"$T/err"
    rc=$?
    expect_rc "$page: $command" 0
  done <"$T/examples"
done
finish
