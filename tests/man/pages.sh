#!/bin/bash
# The manual pages against the programs: every program has its page and
# every section-1 page its program; each page's switch list equals the
# switch table of the program's ProgramDef (printed by the ql-switches-*
# drivers linked with the program's library); a page's command list equals what the program's
# --help and help COMMAND print; every page renders without a warning.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/man/render.bash"
MAN=$(dirname "$QL_BIN_DIR")/man
GEN=$MAN/ql-mangen
SRC=$QL_SOURCE_DIR/man

[ -s "$MAN/programs.txt" ] && ok "program list" || fail "program list" "$MAN/programs.txt is missing or empty"

# Every program: its page, and its switch table against the page's list.
while IFS=$'\t' read -r program driver; do
  page=$SRC/$program.1.md
  if [ ! -f "$page" ]; then
    fail "$program has a page" "no man/$program.1.md (man/README.md tells how to add one)"
    continue
  fi
  if ! "$GEN" --switches "$page" >"$T/page.sw" 2>"$T/err"; then
    fail "$program switch list" "$(cat "$T/err")"
    continue
  fi
  if [ -n "$driver" ]; then
    defname=$("$driver" name)
    [ "$defname" = "$program" ] && ok "$program ProgramDef name" \
      || fail "$program ProgramDef name" "ql_program($program ...) names a ProgramDef called '$defname'"
    "$driver" >"$T/table.sw"
    if diff -u --label "switch table of $program" --label "man/$program.1.md" \
         "$T/table.sw" "$T/page.sw" >"$T/diff"; then
      ok "$program switches"
    else
      fail "$program switches" "the page's SWITCHES differ from the switch table:
$(cat "$T/diff")"
    fi
  elif [ -s "$T/page.sw" ]; then
    fail "$program switches" "the page lists switches, but ql_program($program ...) names no PROGRAM"
  else
    ok "$program has no switch table"
  fi
done <"$MAN/programs.txt"

# Every section-1 page names a program of the build.
for page in "$SRC"/*.1.md; do
  name=$(basename "$page" .1.md)
  if grep -q "^$name	" "$MAN/programs.txt"; then ok "$name is built"
  else fail "$name is built" "man/$name.1.md has no program (ql_program($name ...))"; fi
done

# A page with COMMANDS: its terms are the program's commands, each the usage
# line of `PROGRAM help COMMAND`.
for page in "$SRC"/*.1.md; do
  name=$(basename "$page" .1.md)
  "$GEN" --commands "$page" | LC_ALL=C sort >"$T/page.cmd"
  [ -s "$T/page.cmd" ] || continue
  "$QL_BIN_DIR/$name" --help | sed -n 's/^  '"$name"' \(.*[^ ]\)  .*/\1/p; s/^  '"$name"' \([^ ]*\)$/\1/p' \
    | LC_ALL=C sort >"$T/help.cmd"
  if diff -u --label "$name --help" --label "man/$name.1.md" "$T/help.cmd" "$T/page.cmd" >"$T/diff"; then
    ok "$name commands"
  else
    fail "$name commands" "the page's COMMANDS differ from $name --help:
$(cat "$T/diff")"
  fi
  while IFS= read -r synopsis; do
    usage=$("$QL_BIN_DIR/$name" help "${synopsis%% *}" | head -n 1)
    [ "$usage" = "usage: $name $synopsis" ] && ok "$name help ${synopsis%% *}" \
      || fail "$name help ${synopsis%% *}" "'$usage', the page says '$synopsis'"
  done <"$T/page.cmd"
done

# Every page source is built, and groff and man render it without a warning.
for src in "$SRC"/*.[1-9].md; do
  page=$MAN/$(basename "$src" .md)
  if [ ! -s "$page" ] || [ ! -s "$page.gz" ]; then
    fail "$(basename "$page") built" "no $page or $page.gz"
    continue
  fi
  expect_page_renders "$(basename "$page")" "$page"
done
finish
