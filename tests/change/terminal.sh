#!/bin/bash
# QLChgPro on a real terminal (an 80 x 25 tmux pane on a private server):
# the banner centred, the prompted entry with a typed Backspace, the change
# table on a cleared screen, the confirmation, the "   Exiting ..." box, the
# terminal settings given back at the end; an interrupt while the program
# waits ends it with exit code 3, nothing changed and the log closed.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

command -v tmux >/dev/null || { echo "FAIL: tmux is not installed" >&2; exit 1; }
unset TMUX
# One server a run, each on its own socket: a new session never meets a
# server that is still going away.
runs=0
SOCK=$T/tmux.0.sock
# tmux on the private server; its standard input is never the test's (CI
# may give none at all).
tm() { tmux -S "$SOCK" "$@" </dev/null; }
trap 'for s in "$T"/tmux.*.sock; do tmux -S "$s" kill-server </dev/null 2>/dev/null; done; rm -rf "$SHORT"' EXIT

# screen: the pane's text now.
screen() { tm capture-pane -p -t ql 2>/dev/null; }
# wait_for NAME TEXT: waits (up to 20 s) until the pane shows TEXT (the pane
# shows no trailing blanks); a failure when it never does.
wait_for() {
  local i
  for i in $(seq 200); do
    if screen | grep -qF -- "$2"; then ok "$1"; return 0; fi
    sleep 0.1
  done
  fail "$1" "the screen never showed '$2':
$(screen)"
  return 1
}
# start ARGS...: QLChgPro ARGS in a new pane; its exit code goes to $T/rc,
# the terminal settings before and after to $T/stty.before / .after. The
# pane stays open afterwards so that its last screen can be read.
start() {
  rm -f "$T/rc" "$T/stty.before" "$T/stty.after"
  tm kill-server 2>/dev/null
  runs=$((runs + 1))
  SOCK=$T/tmux.$runs.sock
  local cmd
  cmd="stty -g >'$T/stty.before'; '$QL_BIN_DIR/QLChgPro' $*; echo \$? >'$T/rc'; stty -g >'$T/stty.after'; sleep 60"
  tm new-session -d -s ql -x 80 -y 25 "$cmd"
}
# finished NAME CODE: the program ended with CODE and left the terminal
# settings as it found them.
finished() {
  local i
  for i in $(seq 200); do [ -s "$T/stty.after" ] && break; sleep 0.1; done
  rc=$(cat "$T/rc" 2>/dev/null)
  expect_rc "$1: exit code" "$2"
  if cmp -s "$T/stty.before" "$T/stty.after"; then ok "$1: terminal restored"; else fail "$1: terminal restored" "$(cat "$T/stty.before") / $(cat "$T/stty.after" 2>/dev/null)"; fi
}

new_dataset terminal <<CSV
DocNumber,name,type,application,author,source
1,Old Report,MEMO,WORD,JSMITH,$(source_file 1)
2,Other,LETTER,WORD,MJONES,$(source_file 2)
CSV
"$ADMIN" dump "$D" profiles >"$T/before.csv"

start "/data='$D' /log='$T/chg.log' 1-2"
wait_for "banner" "Field name:" || exit 1
expect_text "banner centred, first prompt" "
                       Quillon QLChgPro  Version 4.0-20
                 Quillon batch utilities for document datasets

Please enter the information to change.  Leave Field name blank when done.

Field name:" "$(screen | sed -n 1,7p | sed 's/ *$//')"
# "namx", Backspace, "e": the field name is "name".
tm send-keys -t ql 'namx' BSpace 'e' Enter
wait_for "From asked" "From      :" || exit 1
tm send-keys -t ql 'Old' Enter
wait_for "To asked" "  To      :" || exit 1
tm send-keys -t ql 'New' Enter
for i in $(seq 200); do [ "$(screen | grep -c '^Field name:')" = 2 ] && break; sleep 0.1; done
expect_text "entry as typed" "Field name: name
From      : Old
  To      : New

Field name:" "$(screen | sed -n 7,11p | sed 's/ *$//')"
tm send-keys -t ql Enter
wait_for "confirmation asked" "    Confirm to make these changes.  (Y/N)" || exit 1
expect_text "change table on a cleared screen" "                     Quillon Change Profile Fields Utility

Field Name   From Value                       To Value
------------ -------------------------------- --------------------------------
name         Old                              New" "$(screen | sed -n 1,5p | sed 's/ *$//')"
tm send-keys -t ql y
wait_for "exit box" "Exiting ..." || exit 1
expect_text "exit box drawn" "+- qlchgpro ---------------------+
|                                |
|   Exiting ...                  |
|                                |
|            [  OK  ]            |
+--------------------------------+" "$(screen | grep -F -A5 -- '+- qlchgpro' | sed 's/^ *//; s/ *$//')"
tm send-keys -t ql Enter
finished "typed change" 0
expect_file "typed change: success log" "Doc: 1 Field: name  Changed from: Old Report to New Report
" "$T/chg.log"
expect_text "typed change: profiles" "1,New Report
2,Other" "$(columns "$D" DocNumber name)"

# An interrupt at the confirmation: exit code 3, nothing changed, the log
# written and closed (empty).
new_dataset terminal <<CSV
DocNumber,name,type,application,author,source
1,Old Report,MEMO,WORD,JSMITH,$(source_file 1)
CSV
"$ADMIN" dump "$D" profiles >"$T/before.csv"
start "/data='$D' /chg=name,Old,New /log='$T/int.log' /err='$T/int.err' 1"
wait_for "interrupt: confirmation asked" "Confirm to make these changes." || exit 1
tm send-keys -t ql C-c
finished "interrupt" 3
"$ADMIN" dump "$D" profiles >"$T/after.csv"
if cmp -s "$T/before.csv" "$T/after.csv"; then ok "interrupt: nothing changed"; else fail "interrupt: nothing changed" "$(diff "$T/before.csv" "$T/after.csv")"; fi
if [ -f "$T/int.log" ] && [ ! -s "$T/int.log" ]; then ok "interrupt: empty success log"; else fail "interrupt: empty success log" "$(ls -l "$T"/int.* 2>&1)"; fi
if [ -f "$T/int.err" ] && [ ! -s "$T/int.err" ]; then ok "interrupt: empty error log"; else fail "interrupt: empty error log" "$(cat "$T/int.err" 2>&1)"; fi

finish
