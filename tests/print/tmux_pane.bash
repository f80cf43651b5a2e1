# Running a program on a real 80 x 25 terminal: a pane of a private tmux
# server (sourced after tests/lib.sh; used by the print and fix-location
# terminal cases). Every run has its own server and socket ($T/tmux.N.sock),
# so a new session never meets a server that is still going away; all of
# them are killed when the script ends. tmux never gets the script's
# standard input (CI may give none at all). Call pane_finish in place of
# finish: a server whose socket file is gone (finish removes $T) can no
# longer be reached to be killed.

command -v tmux >/dev/null || { echo "FAIL: tmux is not installed" >&2; exit 1; }
unset TMUX
pane_runs=0
SOCK=$T/tmux.0.sock
pane_cleanup() { local s; for s in "$T"/tmux.*.sock; do tmux -S "$s" kill-server </dev/null 2>/dev/null; done; }
trap pane_cleanup EXIT
pane_finish() { pane_cleanup; finish; }

# The list pipe (below) is never handed to tmux: a server started while it
# is open would hold its writing end, and the program would never see the
# end of its list.
LIST_FD=
tm() {
  if [ -n "$LIST_FD" ]; then tmux -S "$SOCK" "$@" </dev/null {LIST_FD}>&-
  else tmux -S "$SOCK" "$@" </dev/null; fi
}
keys() { tm send-keys -t ql "$@"; }
# screen: the pane's text now, trailing blanks cut.
screen() { tm capture-pane -p -t ql 2>/dev/null | sed 's/ *$//'; }

# wait_for NAME TEXT: waits (up to 60 s: a loaded machine and a sanitizer
# build are slow) until the pane shows TEXT; a failure (result 1) when it
# never does.
wait_for() {
  local i
  for i in $(seq 600); do
    if screen | grep -qF -- "$2"; then ok "$1"; return 0; fi
    sleep 0.1
  done
  fail "$1" "the screen never showed '$2':
$(screen)"
  return 1
}

# start PROGRAM ARGS...: PROGRAM (from $QL_BIN_DIR) with the shell words
# ARGS in a new pane, in the script's current directory; its exit code goes to $T/rc, the terminal settings
# before and after to $T/stty.before / .after. The pane stays open
# afterwards, so that the final screen can be read.
start() {
  local prog=$1; shift
  rm -f "$T/rc" "$T/stty.before" "$T/stty.after"
  tm kill-server 2>/dev/null
  pane_runs=$((pane_runs + 1))
  SOCK=$T/tmux.$pane_runs.sock
  tm new-session -d -s ql -x 80 -y 25 \
    "cd '$PWD' && stty -g >'$T/stty.before'; '$QL_BIN_DIR/$prog' $*; echo \$? >'$T/rc'; stty -g >'$T/stty.after'; sleep 120"
}

# finished NAME CODE: the program ended with CODE and gave the terminal its
# settings back.
finished() {
  local i
  for i in $(seq 600); do [ -s "$T/stty.after" ] && break; sleep 0.1; done
  rc=$(cat "$T/rc" 2>/dev/null)
  [ -n "$rc" ] || echo "$1: the program had not ended after 60 s; the screen:
$(screen)" >&2
  expect_rc "$1: exit code" "$2"
  if [ -s "$T/stty.before" ] && cmp -s "$T/stty.before" "$T/stty.after"; then
    ok "$1: terminal restored"
  else
    fail "$1: terminal restored" "$(cat "$T/stty.before" 2>/dev/null) / $(cat "$T/stty.after" 2>/dev/null)"
  fi
}

# expect_box NAME PROGRAM: the "   Exiting ..." box is drawn whole, 34
# columns wide, centred (columns 24-57) over whatever the screen holds.
expect_box() {
  expect_text "$1" "+- $2 $(printf '%*s' $((29 - ${#2})) '' | tr ' ' -)+
|                                |
|   Exiting ...                  |
|                                |
|            [  OK  ]            |
+--------------------------------+" "$(screen | grep -F -A5 -- "+- $2 " | cut -c24-57)"
}

# Lines of a document list given while the program runs: a named pipe the
# program reads its list from, so that the walk waits (in its read) until
# the script has done what it must between two documents.
# list_open FIFO: makes the pipe; list_feed TEXT: one more line;
# list_close: the end of the list.
list_open() { LIST_FIFO=$1; rm -f "$1"; mkfifo "$1"; exec {LIST_FD}<>"$1"; }
list_feed() { printf '%s\n' "$1" >&"$LIST_FD"; }
list_close() { exec {LIST_FD}>&-; LIST_FD=; }

# feed_until_question FORMAT: after a key was typed during a walk, feeds
# documents 2 and 3 one at a time until "Would you like to exit? [Y/N]"
# shows. The key reaches the program through the tmux server, so the
# question comes at the next document or, on a slow machine, the one after;
# FORMAT (printf, the document number) is what the pane shows once a
# document was handled without the question.
feed_until_question() {
  local doc i
  for doc in 2 3; do
    sleep 0.3
    list_feed "$doc"
    for i in $(seq 50); do
      screen | grep -qF -e "Would you like to exit? [Y/N]" -e "$(printf "$1" "$doc")" && break
      sleep 0.1
    done
    screen | grep -qF "Would you like to exit? [Y/N]" && break
  done
}
