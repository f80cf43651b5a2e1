#!/usr/bin/env bash
# The terminal presenter, driven in tmux on a private server: the banner
# centred in 80 columns, a line typed into ReadLine with a Backspace (cursor
# keys and Delete do nothing), the status line overwritten in place, a key
# at CheckAbort answered first with n (the run goes on) and then with y
# (exit code 3), the "   Exiting ..." box waiting for a key, and the final
# screen left readable after the terminal is restored.
. "$QL_SOURCE_DIR/tests/lib.sh"

if ! command -v tmux >/dev/null; then
  fail "tmux" "tmux is not installed"
  finish
  exit
fi

SOCK="$T/tmux.sock"
tm() { tmux -S "$SOCK" "$@"; }
cleanup() { tm kill-server 2>/dev/null; }
trap cleanup EXIT

screen() { tm capture-pane -p -t qltest; }
# wait_for TEXT: until the pane shows TEXT (at most about 20 seconds).
wait_for() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
step() { if wait_for "$2"; then ok "$1"; else fail "$1" "pane never showed '$2': $(screen)"; fi; }

cmd="env XDG_RUNTIME_DIR='$T' LC_ALL=C.UTF-8 '$QL_BIN_DIR/ql-test-console' clear banner=400:20 \
 'print=Type a line:' readline=60 abort-loop; echo \"rc=\$?\" >'$T/rc'; sleep 600"
tm -f /dev/null new-session -d -s qltest -x 80 -y 25 "$cmd" </dev/null
step "program started" "Type a line:"

banner_row=$(screen | sed -n 2p)
expect_file "banner centred in 80 columns" \
  "                       Quillon QLTestCon  Version 4.0-20" <(printf '%s' "$banner_row")

tm send-keys -t qltest a b x BSpace c Left Left Delete
step "typing shows in the edit field" "Type a line:abc"
tm send-keys -t qltest Enter
step "the typed line is returned" "line [abc]"

# The long run: one status row, rewritten in place.
step "status line shows" "Doc:"
sleep 0.3
rows=$(screen | grep -c "Doc:")
if [ "$rows" = 1 ]; then ok "status line overwritten in place"; else fail "status line overwritten in place" "$rows rows: $(screen)"; fi

tm send-keys -t qltest x
step "a typed key brings the exit question" "Would you like to exit? [Y/N]"
tm send-keys -t qltest n
for _ in $(seq 100); do screen | grep -qF "Would you like" || break; sleep 0.1; done
if screen | grep -qF "Would you like"; then fail "n goes on" "question still shown: $(screen)"; else ok "n goes on"; fi
step "the run goes on after n" "Doc:"

tm send-keys -t qltest x
step "asked again" "Would you like to exit? [Y/N]"
tm send-keys -t qltest y
step "y answered: a blank and Yes after the question" "Would you like to exit? [Y/N]  Yes"
step "exit box" "   Exiting ..."
[ -e "$T/rc" ] && fail "exit box waits" "the program ended without a key" || ok "exit box waits"
tm send-keys -t qltest Enter
for _ in $(seq 200); do [ -s "$T/rc" ] && break; sleep 0.1; done
expect_file "exit code 3 after y" "rc=3
" "$T/rc"

# Back on the normal screen: the final screen is in the scroll-back.
tm capture-pane -p -t qltest -S -100 >"$T/final"
expect_grep "final screen readable: line" "line [abc]" "$T/final"
expect_grep "final screen readable: answer" "Would you like to exit? [Y/N]  Yes" "$T/final"
if grep -qF "Exiting ..." "$T/final"; then fail "box gone" "$(cat "$T/final")"; else ok "box gone"; fi

finish
