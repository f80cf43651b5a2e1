#!/bin/bash
# QLImpPro on a real terminal (an 80 x 25 tmux pane): a key typed during the
# walk offers "Would you like to exit? [Y/N]" between two lines; N goes on,
# Y ends the run with exit code 3 after the exit box, the lines done so far
# committed (the question waits only after a commit) and in the success log,
# the terminal given back; /resume then imports the rest, each line once.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/import/import_fixture.bash"
. "$QL_SOURCE_DIR/tests/print/tmux_pane.bash"
cd "$T" || exit 1

new_dataset term
printf 'type,1\ncreator,"JSMITH"\nname,2\n' >"$T/def.txt"
N=20000
awk -v n="$N" 'BEGIN { for (i = 1; i <= n; i++) printf "MEMO,line %d\n", i }' >"$T/list.txt"

start QLImpPro "'$T/list.txt'" "'$T/def.txt'" "'/data=$D'" /stat "'/log=$T/ok.log'"
wait_for "the walk runs" "Profile 1" || { pane_finish; exit 1; }
keys n
wait_for "a key offers the question" "Would you like to exit? [Y/N]" || { pane_finish; exit 1; }
keys n
for i in $(seq 100); do screen | grep -qF "Would you like to exit? [Y/N]" || break; sleep 0.1; done
keys x
wait_for "asked again" "Would you like to exit? [Y/N]" || { pane_finish; exit 1; }
keys y
wait_for "the exit box" "Exiting ..." || { pane_finish; exit 1; }
expect_box "exit box drawn" qlimppro
keys Enter
finished "Y at the question" 3
done=$(profiles DocNumber | grep -c '')
[ "$done" -gt 0 ] && [ "$done" -lt "$N" ] && ok "stopped part-way" || fail "stopped part-way" "$done of $N stored"
expect_text "the success log holds what is stored" "$done" "$(grep -c '^Profile ' "$T/ok.log")"

run_import "$T/list.txt" "$T/def.txt" /resume /log="$T/ok.log"
expect_rc "/resume finishes the import" 0
expect_text "every line once" "$(seq 1 "$N" | sed 's/^/line /')" "$(profiles name | sort -t' ' -k2n)"
pane_finish
