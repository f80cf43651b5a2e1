#!/usr/bin/env bash
# The two POSIX translations of the command line: a switch value runs to the
# end of its argument, and an absolute path whose first name is no switch
# and whose directory exists is a positional argument.
. "$QL_SOURCE_DIR/tests/lib.sh"

mkdir -p "$T/srv/in"
run ql-test-args /data=/srv/ql/legal /stat/log=run.log
expect_rc "value with slashes: rc" 0
expect_grep "value runs to the end" "/data seen=1 flag=1 value=[/srv/ql/legal]" "$T/out"
expect_grep "several switches in one argument" "/log seen=1 flag=1 value=[run.log]" "$T/out"
expect_grep "several switches in one argument: stat" "/stat seen=1 flag=1 value=[]" "$T/out"

run ql-test-args "$T/srv/in/list.txt" def.txt
expect_rc "absolute path: rc" 0
# (the transcript wraps long paths at 80 columns: compare the joined rows)
tr -d '\n' <"$T/out" >"$T/joined"
expect_file "absolute path is positional" "init\
program: ql-test-args\
positional: 2\
  [1] $T/srv/in/list.txt\
  [2] def.txt\
/quiet seen=0 flag=1 value=[]" "$T/joined"

run ql-test-args "$T/srv/none/list.txt"
expect_rc "path whose directory is missing: rc" 1
first=$(printf '%s' "${T#/}" | cut -d/ -f1 | tr a-z A-Z)
expect_grep "path whose directory is missing is a switch" "Unknown switch. ($first)" "$T/out"

run ql-test-args /foo
expect_rc "/foo alone: rc" 1
expect_grep "/foo alone" "Unknown switch. (FOO)" "$T/out"

# A table name wins over a path.
mkdir -p "$T/stat"
(cd "$T" && "$QL_BIN_DIR/ql-test-args" /stat/x </dev/null >"$T/out" 2>&1); rc=$?
expect_rc "table name first: rc" 1
expect_grep "table name first" "Unknown switch. (X)" "$T/out"

finish
