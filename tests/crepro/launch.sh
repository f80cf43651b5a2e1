#!/bin/bash
# How QLCrePro starts its program: from an argument vector, no shell (a
# path or argument with shell syntax stays one plain word); the name with
# its case kept; further arguments after //; a ".BAT" name through /bin/sh,
# or through $COMSPEC /c; the short copy CP1 for a long line, made in a
# private directory (never the current one) and removed at the end; a line
# still too long; a program that does not exist, or one that fails; a
# SIGTERM while the program runs; /DEBUG; a second copy while one runs.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/crepro/crepro_fixture.bash"

cre_dataset launch <<CSV
DocNumber,name,type,application,author,source
100,First,MEMO,WORD,JSMITH,$(source_file 100)
CSV
S="$D/storage"
mkdir -p "$T/cwd"
cd "$T/cwd" || exit 1

# A mixed-case name is started as given (its upper-case copy does not
# exist); the words after // go to the program after the paths, a blank
# and shell syntax included.
cp "$REC" "$T/bin/MixedCase.Sh"
REC_NEW=2 crepro /type=memo /app=word /runmin 100 1 MixedCase.Sh // /x 'two words' '$(touch gotcha);*'
expect_rc "mixed case: exit code" 0
expect_grep "mixed case: started by its name" "Running MixedCase.Sh." "$T/out"
expect_args "mixed case: paths, then the further arguments" "$S/MEMO/0/00000100.001
$S/MEMO/0/00000101.001
/x
two words
\$(touch gotcha);*
"
expect_text "mixed case: the result" "doc 100
done" "$(cat "$S/MEMO/0/00000101.001")"
expect_text "mixed case: no shell ran" "" "$(ls "$T/cwd")"

# A name with .BAT in any case runs through /bin/sh with the script first
# (it need not be executable); with COMSPEC set, through "$COMSPEC /c".
cp "$REC" "$T/cwd/Run.Bat"
chmod -x "$T/cwd/Run.Bat"
crepro /type=memo /app=word 100 1 Run.Bat
expect_rc "batch: exit code" 0
expect_args "batch: the script's arguments" "$S/MEMO/0/00000100.001
$S/MEMO/0/00000102.001
"
expect_text "batch: the result" "doc 100
done" "$(cat "$S/MEMO/0/00000102.001")"
cat >"$T/bin/cmd" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$T/comspec.args"
echo comspec >"\$4"
EOF
chmod +x "$T/bin/cmd"
COMSPEC=cmd crepro /type=memo /app=word 100 1 run.bat extra
expect_rc "comspec: exit code" 0
expect_file "comspec: the command processor's words" "/c
run.bat
$S/MEMO/0/00000100.001
$S/MEMO/0/00000103.001
extra
" "$T/comspec.args"
rm "$T/cwd/Run.Bat"

# A long line: with this rule both paths have 80 characters (164 with the
# 4 counted for blanks; the copy's path has 35). The first file goes as CP1, copied into a new
# private directory under TMPDIR, which is gone afterwards; nothing appears
# in the current directory, not even when a file CP1 is there already.
LONG=adirectorythatmakesthemlonger
admin set "$D" location_rule="{type}/$LONG/{docnum/1000}"
printf 'DocNumber,name,type,application,author,source\n200,Deep,MEMO,WORD,JSMITH,%s\n' \
  "$(source_file 200)" | admin load "$D" profiles -
L="$S/MEMO/$LONG/0"
echo "a user's own file" >"$T/cwd/CP1"
crepro /type=memo /app=word 200 1 record.sh
expect_rc "long line: exit code" 0
expect_text "long line: CP1 in place of the first path" "TMP/CP1
$L/00000201.001" "$(sed "s|^$T/qlcrepro\\.[^/]*/|TMP/|" "$T/args")"
expect_text "long line: CP1 held the first document" "doc 200
done" "$(cat "$L/00000201.001")"
expect_text "long line: the private directory is gone" "" "$(ls -d "$T"/qlcrepro.* 2>/dev/null)"
expect_text "long line: the current directory as it was" "CP1: a user's own file" \
  "$(for f in "$T"/cwd/*; do printf '%s: %s\n' "${f##*/}" "$(cat "$f")"; done)"

# Still too long with the copies: two given documents and a new path of 80.
crepro /type=memo /app=word 200 1 200 1 record.sh
expect_rc "too long: exit code" 1
expect_out "too long: transcript" "$CRE_BANNER
New document number is 202.


Running record.sh.

The command line was too long.
The program record.sh will not run.
"
[ ! -e "$T/args.text" ] || [ ! -e "$L/00000202.001" ] && ok "too long: nothing started" ||
  fail "too long: nothing started" "$(ls "$L")"
expect_text "too long: the new document stays" '202," of doc. 200 and doc. 200"' \
  "$(columns "$D" DocNumber name | grep '^202,')"
expect_text "too long: the copies are gone" "" "$(ls -d "$T"/qlcrepro.* 2>/dev/null)"
# The copy fails (the given document has no stored file): the run ends
# before the program starts; the new document stays, awaiting its file.
printf 'DocNumber,name,type,application,author\n300,Unstored,MEMO,WORD,JSMITH\n' | admin load "$D" profiles -
rm -f "$T/args"
crepro /type=memo /app=word 300 1 record.sh
expect_rc "copy fails: exit code" 1
# (the screen is 80 columns wide: the long lines are compared unwrapped)
expect_text "copy fails: transcript" "$(printf '%s' "$CRE_BANNER
New document number is 301.


Running record.sh.

Cannot open source file $L/00000300.001.  (-1, 2)
Copying $L/00000300.001 to TMP/CP1 failed.  Program aborted.
" | tr -d '\n')" "$(tr -d '\n' <"$T/out" | sed "s|$T/qlcrepro\.[^/]*/|TMP/|")"
[ ! -e "$T/args" ] && ok "copy fails: nothing started" || fail "copy fails: nothing started" "$(cat "$T/args")"
expect_text "copy fails: the copies are gone" "" "$(ls -d "$T"/qlcrepro.* 2>/dev/null)"
printf 'doc 300\n' >"$L/00000300.001"  # its file comes after all
admin set "$D" location_rule='{type}/{docnum/1000}'

# A program that does not exist: the start fails and says why; the
# completion calls still run (the new document got no file): exit code 20.
rm -f "$T/args"
crepro /type=memo /app=word 100 1 no-such-program
expect_rc "missing program: exit code" 20
expect_out "missing program: transcript" "$CRE_BANNER
New document number is 302.


Running no-such-program.

Cannot execute no-such-program.  Err=2
Error calling OAM 3 for doc 302 ver 1.
  Error: (-1, -108) File does not exist
"
# A program that fails says so; what it wrote is completed (exit code 0).
cat >"$T/bin/fails" <<EOF
#!/bin/sh
echo partial >"\$2"
exit 3
EOF
chmod +x "$T/bin/fails"
crepro /type=memo /app=word 100 1 fails
expect_rc "failing program: exit code" 0
expect_grep "failing program: said" "fails ended with exit code 3." "$T/out"
expect_text "failing program: its file" "partial" "$(cat "$S/MEMO/0/00000303.001")"

# /DEBUG: the arguments, the title, the paths, the handles and the words.
REC_NEW=2 crepro /type=memo /app=word /debug /name=Dbg 100 1 record.sh x
expect_rc "debug: exit code" 0
sed -e "s|^Stack size: .*|Stack size: N|" -e 's/^[.O]*    [0-9]* open files\./HANDLES/' "$T/out" >"$T/out.debug"
expect_file "debug: transcript" "$CRE_BANNER
Stack size: N

argv in main2....
cur_arg:  1    str:  100
cur_arg:  2    str:  1
cur_arg:  3    str:  record.sh
cur_arg:  4    str:  x
Title for doc.3: Dbg of doc. 100
Done filling in fields.
Paths for docs. 1 (and 2 if given) are done.
Doc.1: $S/MEMO/0/00000100.001
Doc.2:

New document number is 304.
HANDLES


Running record.sh.

Right before first spawnvp call (for an executable).
argc:  4    start_extra_arg:  3

argvv....
cur_arg:  0    str:  record.sh
cur_arg:  1    str:  $S/MEMO/0/00000100.001
cur_arg:  2    str:  $S/MEMO/0/00000304.001
cur_arg:  3    str:  x
command: record.sh    cp: record.sh

" "$T/out.debug"

# SIGTERM to the launcher while its program runs (the window closed): the
# program is told the same and the launcher ends with exit code 3 once it
# has ended, without the completion calls.
cat >"$T/bin/term.sh" <<EOF
#!/bin/sh
trap 'echo terminated >"$T/term.out"; exit 1' TERM
echo started >"$T/term.out"
sleep 20 & wait
EOF
chmod +x "$T/bin/term.sh"
rm -f "$T/term.out"
"$QL_BIN_DIR/QLCrePro" /data="$D" /user=jsmith /type=letter /app=notes 100 1 term.sh \
  </dev/null >"$T/term.log" 2>&1 &
pid=$!
for i in $(seq 100); do [ -s "$T/term.out" ] && break; sleep 0.05; done
kill -TERM "$pid"
wait "$pid"
rc=$?
expect_rc "terminated: exit code" 3
expect_text "terminated: the program was told" "terminated" "$(cat "$T/term.out")"
if grep -q "Error calling OAM" "$T/term.log"; then fail "terminated: no completion" "$(cat "$T/term.log")"; else ok "terminated: no completion"; fi
expect_text "terminated: its document stays" "LETTER" \
  "$(columns "$D" DocNumber type | tail -n 1 | cut -d, -f2)"

# A second copy while one runs (its program waits for its input): refused
# with exit code 6, nothing stored; the first goes on to its end.
cat >"$T/bin/reads.sh" <<'EOF'
#!/bin/sh
read -r line
echo "read: $line" >"$2"
EOF
chmod +x "$T/bin/reads.sh"
before=$(profile_count "$D")
hold_running QLCrePro /data="$D" /user=jsmith /type=memo /app=word 100 1 reads.sh
expect_second_copy "second copy" QLCrePro /data="$D" /user=jsmith /type=memo /app=word 100 1 record.sh
expect_text "second copy: nothing stored" "$((before + 1))" "$(profile_count "$D")"
release_running
expect_text "first copy: done" 0 "$held_rc"

expect_text "nothing stray in the current directory" "CP1" "$(ls "$T/cwd")"
# Documents 301, 302 and 305 never got their file; every other has its own.
expect_text "stored files" "MEMO/0/00000100.001
MEMO/0/00000101.001
MEMO/0/00000102.001
MEMO/0/00000103.001
MEMO/0/00000303.001
MEMO/0/00000304.001
MEMO/0/00000306.001
MEMO/$LONG/0/00000200.001
MEMO/$LONG/0/00000201.001
MEMO/$LONG/0/00000300.001" "$(cd "$S" && find . -type f | sed 's|^\./||' | sort)"
expect_clean "dataset and files agree" "$D"

finish
