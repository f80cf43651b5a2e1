#!/usr/bin/env bash
# The plain presenter (standard output not a terminal): the transcript, each
# screen row once; answers from standard input; exit codes; logs; the
# second-copy refusal; signals as a closed window.
. "$QL_SOURCE_DIR/tests/lib.sh"

BANNER='
                       Quillon QLTestCon  Version 4.0-20
                 Quillon batch utilities for document datasets'
con() { run ql-test-console "$@"; }

# Nothing after the banner: nothing at all.
con clear banner=400:20
expect_rc "banner only: rc" 0
expect_out "banner only shows nothing" ""

con clear 'print=before banner\n' clear banner=400:20 'print=hello\tworld\n'
expect_out "first output shows the screen, cleared rows gone" "$BANNER
hello   world
"

# Status lines are overwritten in place: only the final state of the row.
con banner=400:20 'status=0:Doc:        1' 'status=0:Doc:        2' 'status=0:abcdefghijkl' \
    'status=0:abcdefghij' 'status=1:done' 'print=\n' 'print=abc\rXY\n' 'print=ab\x07c\n'
expect_out "status line and control characters" "$BANNER
abcdefghij done
XYc
abc
"

# A long line wraps at 80 columns; trailing blanks are not written.
con banner=400:20 "print=$(printf 'x%.0s' $(seq 100))   \n"
expect_out "wrap" "$BANNER
$(printf 'x%.0s' $(seq 80))
$(printf 'x%.0s' $(seq 20))
"

con banner=500:3 'print=x\n'
expect_out "unknown version" "
Version is 500

                      Quillon QLTestCon  Version ????-03
                 Quillon batch utilities for document datasets
x
"

# Answers: one line each; the key is echoed by GetKey without option 2. A
# question stays in the transcript as one line with the answer taken, as
# it was typed (the refused "maybe" is not shown).
printf 'maybe\ny\nhello world\nq\nz\nw\n' >"$T/answers"
STDIN="$T/answers" con banner=400:20 'ask=Go on? ' readline=80 key=0 key=4 key=3
expect_rc "answers: rc" 0
expect_out "answers" "$BANNER
Go on? y
answer 1
hello world
line [hello world]
Qkey 81
Z
key 90
key 119
"
STDIN=/dev/null

# End of input at a wait ends the run with exit code 3, handlers run.
con banner=400:20 handler=closing 'print=waiting\n' wait
expect_rc "no key at wait: rc" 3
expect_out "no key at wait" "$BANNER
waiting
exit handler closing
"

# PollKey sees no piped keys: CheckAbort never asks.
printf 'y\n' >"$T/y"
STDIN="$T/y" con banner=400:20 poll 'print=go on\n' wait
expect_out "poll sees no keys" "$BANNER
poll 0
go on
wait 121
"
STDIN=/dev/null

# PressAKey without option 2 returns at once when not on a terminal; with
# it the prompt and the key stay in the transcript (Enter shows no key).
con banner=400:20 press=0
expect_out "press a key skipped" "$BANNER
pressed 0
"
printf 'n\n\n' >"$T/keys"
STDIN="$T/keys" con banner=400:20 press=2 press=2
expect_out "press a key asked" "$BANNER
Press a key to continue.....N
pressed 78
Press a key to continue.....
pressed 13
"
STDIN=/dev/null

# Exit handlers: newest first, once each, also when one exits again.
con banner=400:20 handler=one handler-exit=7 handler=three 'print=end\n'
expect_rc "nested exit: rc" 7
expect_out "nested exit" "$BANNER
end
exit handler three
exit handler exits with 7
exit handler one
"

# FatalMsg on a log: message in the log and on the screen; code 0 -> 9.
con banner=400:20 "log=$T/err.log:Doc: 12 failed." "fatal-log=0:Cannot go on.\n"
expect_rc "fatal on log: rc" 9
expect_out "fatal on log: screen" "$BANNER
Cannot go on.
     Program Terminated.
closing log
"
expect_file "fatal on log: log" "Doc: 12 failed.
Cannot go on.
     Program Terminated.
" "$T/err.log"

con banner=400:20 'fatal=4:Out of memory.  Can'"'"'t Read Control file.\n'
expect_rc "fatal code 4" 4
expect_out "fatal on screen shows once" "$BANNER
Out of memory.  Can't Read Control file.
     Program Terminated.
"

# Log lines on the screen end the status line; a null log writes nothing.
con banner=400:20 'status=0:Doc:     7' 'logscreen=Doc: 7 not found.' 'lognull=x'
expect_out "log on screen" "$BANNER
Doc: 7 not found.
lognull done
"

# Held log text reaches the file only when released (or at close).
con banner=400:20 "log=$T/hold.log:one" hold "log=x:held" release "log=x:rolled back" discard "log=x:kept"
expect_rc "held log: rc" 0
expect_file "held log" "one
held
kept
" "$T/hold.log"

# OpenFileMsg: report to the stream and go on, or end with code 2.
cd "$T"
con banner=400:20 "open=32768:Success Log:no/such.log" "open=32768::no/such.log" \
    "open=0:Success Log:no/such.log"
expect_out "open with report" "$BANNER
Cannot open the Success Log file: no/such.log
no file
Cannot open file: no/such.log
no file
no file
"
con banner=400:20 "open=3:Success Log:no/such.log"
expect_rc "fatal open: rc" 2
expect_out "fatal open" "$BANNER
Cannot open the Success Log file: no/such.log
"

con banner=400:20 'dump=10:A\tB' 'center=123456789' 'usage=400:1:hidden\n' 'usage=400:30:shown\n'
expect_out "dump, centre, usage lines" "$BANNER
A<9>B
                                   123456789
usage gave 0
shown
usage gave 6
"

# A second running copy (same program, same user) is refused with code 6;
# the refusal is on standard error and in the transcript.
# (the first copy prints only after it holds the lock)
"$QL_BIN_DIR/ql-test-console" banner=400:20 'print=running\n' sleep </dev/null >"$T/first.out" 2>&1 &
first=$!
for _ in $(seq 200); do grep -q running "$T/first.out" 2>/dev/null && break; sleep 0.05; done
if [ -e "$T/quillon-$(id -u)-QLTestCon.lock" ]; then ok "lock file per user and program"; else fail "lock file per user and program" "$(ls "$T")"; fi
con banner=400:20 'print=second\n'
expect_rc "second copy: rc" 6
expect_file "second copy: message" "Cannot execute multiple copies of QLTestCon.
" "$T/err"
expect_out "second copy: the refusal in the transcript" "Cannot execute multiple copies of QLTestCon.
"
# One file for both streams gets the line once.
"$QL_BIN_DIR/ql-test-console" banner=400:20 'print=second\n' </dev/null >"$T/both" 2>&1; rc=$?
expect_rc "second copy, one file: rc" 6
expect_file "second copy, one file: the line once" "Cannot execute multiple copies of QLTestCon.
" "$T/both"
# Another program is not "the same program".
run ql-test-args
expect_rc "other program runs" 0

# A signal is a closed window: exit code 3 at the next pump point, handlers run.
kill -TERM "$first"
wait "$first"; rc=$?
expect_rc "signal: rc" 3
con banner=400:20 'print=after\n'
expect_rc "lock released at the end" 0

"$QL_BIN_DIR/ql-test-console" banner=400:20 handler=logs-closed 'print=working\n' sleep </dev/null >"$T/sig.out" 2>&1 &
pid=$!
for _ in $(seq 200); do grep -q working "$T/sig.out" 2>/dev/null && break; sleep 0.05; done
kill -INT "$pid"
wait "$pid"; rc=$?
expect_rc "SIGINT: rc" 3
expect_file "SIGINT: handlers ran" "$BANNER
working
exit handler logs-closed
" "$T/sig.out"

# A second signal ends at once, even while an exit handler still runs.
"$QL_BIN_DIR/ql-test-console" banner=400:20 handler-hang 'print=working\n' sleep </dev/null >"$T/hang.out" 2>&1 &
pid=$!
for _ in $(seq 200); do grep -q working "$T/hang.out" 2>/dev/null && break; sleep 0.05; done
kill -TERM "$pid"
for _ in $(seq 200); do grep -q "closing slowly" "$T/hang.out" 2>/dev/null && break; sleep 0.05; done
expect_grep "first signal runs the exit sequence" "closing slowly" "$T/hang.out"
kill -TERM "$pid"
wait "$pid"; rc=$?
expect_rc "second signal ends at once" 3

finish
