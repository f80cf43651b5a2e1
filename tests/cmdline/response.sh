#!/usr/bin/env bash
# Response files: ^file inserts its words in place, no nesting, the limits of
# 98 arguments and a 1024-byte word pool, a missing file.
. "$QL_SOURCE_DIR/tests/lib.sh"

printf '12-15\n  /stat\t^other.rsp\r\n' >"$T/args.rsp"
run ql-test-args first "^$T/args.rsp" last
expect_rc "response words in place: rc" 0
expect_out "response words in place" 'init
program: ql-test-args
positional: 4
  [1] first
  [2] 12-15
  [3] ^other.rsp
  [4] last
/stat seen=1 flag=1 value=[]
/quiet seen=0 flag=1 value=[]
'

# A required switch given only in a response file counts as given.
printf '/user=abc' >"$T/user.rsp"
QLT_TABLE=user:VQU run ql-test-args "^$T/user.rsp"
expect_rc "required from response file: rc" 0
expect_grep "required from response file" '/user seen=1 flag=1 value=[ABC]' "$T/out"

# A word of 139 bytes is taken whole; a longer one is refused, since a cut
# word (a /log value, a file name) would name another file.
w140=$(printf 'w%.0s' $(seq 140)); w139=$(printf 'w%.0s' $(seq 139))
printf '%s next\n' "$w139" >"$T/fits.rsp"
run ql-test-args "^$T/fits.rsp"
tr -d '\n' <"$T/out" >"$T/joined"
expect_grep "139-byte word taken whole" "[1] $w139  [2] next" "$T/joined"
printf 'first /log=%s next\n' "$w140" >"$T/long.rsp"
run ql-test-args "^$T/long.rsp"
expect_rc "long word refused: rc" 2
expect_out "long word refused: message" 'ERROR: Command line too complex!  A response file word is over 139 characters.
'

# A response file that never ends is read only as far as any command line
# could need: refused at once with exit code 2, not read for ever.
timeout 20 "$QL_BIN_DIR/ql-test-args" ^/dev/zero >"$T/out" 2>"$T/err" </dev/null
rc=$?
expect_rc "endless response file: rc" 2
expect_out "endless response file: message" 'ERROR: Command line too complex!  Arguments too large.
'

# A closed window (SIGTERM) while a response file is being read ends the run
# with exit code 3, even when the read is waiting for more bytes.
mkfifo "$T/slow.rsp"
sleep 60 >"$T/slow.rsp" &
writer=$!
"$QL_BIN_DIR/ql-test-args" "^$T/slow.rsp" >"$T/out" 2>"$T/err" </dev/null &
reader=$!
# Signal it once it has the file open (its signal handlers are in place then).
for _ in $(seq 200); do
  ls -l "/proc/$reader/fd" 2>/dev/null | grep -qF "$T/slow.rsp" && break
  sleep 0.1
done
kill -TERM "$reader"
for _ in $(seq 200); do kill -0 "$reader" 2>/dev/null || break; sleep 0.1; done
kill -KILL "$reader" 2>/dev/null
wait "$reader"
rc=$?
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
expect_rc "signal while reading a response file: rc" 3

# 97 words + argument 0 = 98 entries fit; one more does not.
for i in $(seq 97); do printf 'a%d ' "$i"; done >"$T/many.rsp"
run ql-test-args "^$T/many.rsp"
expect_rc "98 arguments fit" 0
run ql-test-args "^$T/many.rsp" one-more
expect_rc "99th argument: rc" 2
expect_out "99th argument: message" 'ERROR:  Command line too complex.  Too many arguments.
'

# Words take their length + 1 of the 1024-byte pool: 10 words of 101 bytes
# (1020) fit, 11 do not.
w101=$(printf 'p%.0s' $(seq 101))
for i in $(seq 10); do echo "$w101"; done >"$T/fits.rsp"
for i in $(seq 11); do echo "$w101"; done >"$T/large.rsp"
run ql-test-args "^$T/fits.rsp"
expect_rc "pool of 1020 bytes fits" 0
run ql-test-args "^$T/large.rsp"
expect_rc "pool overflow: rc" 2
expect_out "pool overflow: message" 'ERROR: Command line too complex!  Arguments too large.
'

cd "$T"
run ql-test-args ^x.rsp
expect_rc "missing response file: rc" 2
expect_out "missing response file: message" "Cannot open the response file: x.rsp
"

# Bytes that are no text: NUL separates words, malformed UTF-8 stays as is.
printf 'a\0b \377z\n' >"$T/bytes.rsp"
run ql-test-args "^$T/bytes.rsp"
expect_rc "odd bytes: rc" 0
expect_file "odd bytes: transcript" "$(printf 'init\nprogram: ql-test-args\npositional: 3\n  [1] a\n  [2] b\n  [3] \377z\n/quiet seen=0 flag=1 value=[]')
" "$T/out"

finish
