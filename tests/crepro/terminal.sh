#!/bin/bash
# QLCrePro on a real terminal (an 80 x 25 tmux pane): the started program
# gets the terminal as the user has it (it asks and reads a line); after it
# ended, the screen shows "Press a key when ... has completed." and the
# completion call waits for that key; an interrupt typed while the program
# runs ends the program, not the launcher; the terminal is given back.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/crepro/crepro_fixture.bash"
. "$QL_SOURCE_DIR/tests/print/tmux_pane.bash"
trap 'pane_cleanup; rm -rf "$SHORT"' EXIT
cd "$T" || exit 1

cre_dataset term <<CSV
DocNumber,name,type,application,author,source
100,First,LETTER,NOTES,JSMITH,$(source_file 100)
CSV
S="$D/storage"
TODAY=$(date +%m/%d/%y)
cat >"$T/bin/ask.sh" <<'EOF'
#!/bin/sh
printf 'Name? '
read -r name
echo "$name" >"$2"
echo written
EOF
cat >"$T/bin/waits.sh" <<'EOF'
#!/bin/sh
echo waiting
exec sleep 60
EOF
chmod +x "$T/bin/ask.sh" "$T/bin/waits.sh"

# queued N: the IndexQueueDate of document N (set by the completion call).
queued() { columns "$D" DocNumber IndexQueueDate | sed -n "s/^$1,//p"; }

start QLCrePro "'/data=$D'" /user=jsmith /type=letter /app=notes /name=Typed 100 1 ask.sh
wait_for "ask: the program has the terminal" "Name?" || exit 1
keys 'hel' BSpace 'lo' Enter
wait_for "ask: the wait after the program" "Press a key when ask.sh has completed." || exit 1
expect_text "ask: the wait screen" "




Press a key when ask.sh has completed." "$(screen | sed -n 1,6p)"
expect_text "ask: the line the program read" "helo" "$(cat "$S/LETTER/0/00000101.001")"
expect_text "ask: no completion before the key" "" "$(queued 101)"
keys x
wait_for "ask: exit box" "Exiting ..." || exit 1
expect_text "ask: completed after the key" "$TODAY" "$(queued 101)"
expect_box "ask: exit box drawn" qlcrepro
keys Enter
finished "ask" 0
expect_grep "ask: the program's own lines stay in the scroll-back" "Name? helo" <(tm capture-pane -p -S -50 -t ql)

# An interrupt typed while the program runs reaches the program only: the
# launcher says how it ended and still waits for the key, then completes
# (the program wrote nothing: exit code 20).
start QLCrePro "'/data=$D'" /user=jsmith /type=letter /app=notes 100 1 waits.sh
wait_for "interrupt: the program runs" "waiting" || exit 1
keys C-c
wait_for "interrupt: the wait after the program" "Press a key when waits.sh has completed." || exit 1
expect_text "interrupt: how the program ended" "waits.sh was ended by signal 2." "$(screen | sed -n 1p)"
keys x
wait_for "interrupt: exit box" "Exiting ..." || exit 1
expect_grep "interrupt: the completion call failed" "Error calling OAM 3 for doc 102 ver 1." <(screen)
keys Enter
finished "interrupt" 20
expect_text "interrupt: the new document stays" "102, of doc. 100" \
  "$(columns "$D" DocNumber name | grep '^102,' | tr -d '"')"

pane_finish
