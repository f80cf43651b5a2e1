#!/bin/bash
# Prompts answered from standard input (a plain transcript): a switch given
# without a value is asked for, an invalid answer again (with the check's
# message), an answer that cannot be stored as given again (with why); each
# question stays in the transcript with its answer. An empty answer ends
# the run with exit code 1; no answer at all (end of input) with 3.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset prompts
infile a.txt

# Every kind of prompt, in the order of the fields.
printf '%s\n' bob jsmith letterxyz letter "My Letter" bogus editor bad dos pc9 pc1 abc >"$T/in"
STDIN=$T/in addpro /user /type /name /app /env=bad /resp="$T/r.do" /id /c01 /log="$T/ok.log" \
  "$IN/a.txt"
expect_rc "all prompts: exit code" 0
expect_out "all prompts: questions and answers in the transcript" "$ADD_BANNER
Please enter a valid User Name: bob
User code (BOB) is not valid.
Please enter a valid User Name: jsmith
Please enter a valid Document Type: letterxyz
Value longer than 8 characters: letterxyz...
Please enter a valid Document Type: letter
Please enter profile name: My Letter
Please enter a valid Application Code: bogus
Application code (BOGUS) is not valid.
Please enter a valid Application Code: editor
Environment name (BAD) is not valid.
Please enter environment code: bad
Environment name (BAD) is not valid.
Please enter environment code: dos
Please enter a valid WorkStation ID: pc9
Please enter a valid WorkStation ID: pc1
Please enter a valid Custom 1 code: abc
1 file: 1 added, 0 failed.
"
# The answers are taken as codes are: upper-cased, the name too.
expect_text "all prompts: the profile" "1,JSMITH,LETTER,JSMITH,EDITOR,MY LETTER,DOS,ABC,$WS/,1.1" \
  "$(columns "$D" DocNumber creator type author application name environment Custom01 Location File)"
expect_file "all prompts: the response file" "DO 1 C" "$T/r.do"
expect_clean "all prompts: QLAdmin check" "$D"

# An empty answer: the null value ends the run; to the error log with /err.
for where in screen log; do
  add_dataset "null$where"
  infile a.txt
  printf 'bob\n\n' >"$T/in"
  err=()
  [ "$where" = log ] && err=(/err="$T/err.log")
  STDIN=$T/in addpro /user /type=memo "${err[@]}" "$IN/a.txt"
  expect_rc "null answer ($where): exit code" 1
  if [ "$where" = screen ]; then
    expect_out "null answer ($where): transcript" "$ADD_BANNER
Please enter a valid User Name: bob
User code (BOB) is not valid.
Please enter a valid User Name:
User entered a Null value for field.  Program terminating.
"
  else
    expect_file "null answer ($where): error log" \
      "User entered a Null value for field.  Program terminating.
" "$T/err.log"
  fi
  expect_text "null answer ($where): nothing added" 0 "$(profile_count)"
  expect_clean "null answer ($where): QLAdmin check" "$D"
done

# An answer of blanks only is empty too; the custom field's prompt as well.
add_dataset blanks
infile a.txt
printf '   \n' >"$T/in"
STDIN=$T/in addpro /user=jsmith /type=memo /c02 "$IN/a.txt"
expect_rc "blank answer: exit code" 1
expect_grep "blank answer: the null value" "User entered a Null value for field.  Program terminating." \
  "$T/out"

# No answer at all (end of input) at a question: exit code 3, nothing added.
STDIN=/dev/null addpro /user /type=memo "$IN/a.txt"
expect_rc "end of input: exit code" 3
expect_text "end of input: nothing added" 0 "$(profile_count)"

finish
