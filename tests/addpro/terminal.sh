#!/bin/bash
# QLAddPro on a real terminal (an 80 x 25 tmux pane): the prompts at the
# cursor under the banner, an invalid answer asked again with the check's
# message, a typed Backspace, the count line and the "   Exiting ..." box,
# the terminal given back; an interrupt at a prompt ends the run with exit
# code 3 and nothing added.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"
. "$QL_SOURCE_DIR/tests/print/tmux_pane.bash"
trap 'pane_cleanup; rm -rf "$SHORT"' EXIT
cd "$T" || exit 1

add_dataset terminal
infile a.txt
infile b.txt

start QLAddPro "'/data=$D'" /user /type /name /app=word "'/log=$T/ok.log'" "'$IN/*.txt'"
wait_for "prompts: user asked" "Please enter a valid User Name:" || exit 1
expect_text "prompts: banner centred, then the question" "$ADD_BANNER
Please enter a valid User Name:" "$(screen | sed -n 1,4p)"
keys 'bob' Enter
wait_for "prompts: the invalid user" "User code (BOB) is not valid." || exit 1
# "jsmix", Backspace, "th": the user is "jsmith".
keys 'jsmix' BSpace 'th' Enter
wait_for "prompts: type asked" "Please enter a valid Document Type:" || exit 1
keys 'memo' Enter
wait_for "prompts: name asked" "Please enter profile name:" || exit 1
keys 'Screen Test' Enter
wait_for "prompts: the count line" "2 files: 2 added, 0 failed." || exit 1
wait_for "prompts: exit box" "Exiting ..." || exit 1
expect_text "prompts: questions, answers and the count as the screen shows them" "$ADD_BANNER
Please enter a valid User Name: bob
User code (BOB) is not valid.
Please enter a valid User Name: jsmith
Please enter a valid Document Type: memo
Please enter profile name: Screen Test
2 files: 2 added, 0 failed." "$(screen | sed -n 1,10p)"
expect_box "prompts: exit box drawn" qladdpro
keys Enter
finished "prompts" 0
expect_text "prompts: the documents" "1,JSMITH,MEMO,SCREEN TEST
2,JSMITH,MEMO,SCREEN TEST" "$(columns "$D" DocNumber creator type name)"
expect_clean "prompts: QLAdmin check" "$D"

# An interrupt at a prompt: exit code 3, nothing added, the terminal back.
add_dataset interrupt
infile a.txt
start QLAddPro "'/data=$D'" /user=jsmith /type "'$IN/a.txt'"
wait_for "interrupt: type asked" "Please enter a valid Document Type:" || exit 1
keys 'mem'
keys C-c
finished "interrupt" 3
expect_text "interrupt: nothing added" 0 "$(profile_count)"
expect_clean "interrupt: QLAdmin check" "$D"

pane_finish
