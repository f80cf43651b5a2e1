#!/bin/bash
# QLCrePro killed (SIGKILL) at random moments: before, while and after it
# stores the new document or version, while its program runs, during the
# completion calls. After every kill QLAdmin check is clean, every new
# document is whole (its profile complete; its file, when there, the
# program's whole result) and every /ver document's version records agree
# with its profile; a run afterwards does all its work.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/crepro/crepro_fixture.bash"
KILLS=${QL_KILLS:-30}

cre_dataset kill <<CSV
DocNumber,name,type,application,author,source
100,Given,LETTER,NOTES,JSMITH,$(source_file 100)
CSV
# A type that takes many versions, for the /ver runs.
admin load "$D" doctypes - <<'CSV'
code,description,retention_days,retention_action,index,maxversions
MANY,Many versions,0,,Y,255
CSV
printf 'DocNumber,name,type,application,author,source\n200,Target,MANY,NOTES,JSMITH,%s\n' \
  "$(source_file 200)" | admin load "$D" profiles -
# The program takes a moment, so that kills fall while it runs too.
cat >"$T/bin/slow.sh" <<'EOF'
#!/bin/sh
sleep 0.1
{ cat "$1"; echo result; } >"$2"
EOF
chmod +x "$T/bin/slow.sh"

# whole: every profile but the given ones is a whole new document, every
# file it has is a whole result; document 200's versions agree.
whole() {
  local bad
  bad=$(columns "$D" DocNumber name type status VersionNumber | awk -F, '
    $1 == 100 || $1 == 200 { next }
    $2 != "Kill of doc. 100" || $3 != "LETTER" || $4 != "I" || $5 != 1 { print }')
  [ -z "$bad" ] || { echo "half-made profile: $bad"; return; }
  local f
  for f in $(cd "$D/storage" && find . -type f -name '*.00[0-9]' | sort); do
    case "$f" in
      ./LETTER/0/00000100.001 | ./MANY/0/00000200.001) continue ;;
    esac
    [ "$(cat "$D/storage/$f")" = "doc 100
result" ] || echo "partial file $f: $(head -c 80 "$D/storage/$f")"
  done
  local current records
  current=$(columns "$D" DocNumber VersionNumber | sed -n 's/^200,//p')
  records=$("$ADMIN" dump "$D" versions | awk -F, '$1 == 200' | wc -l)
  if [ "$current" != 1 ] && [ "$records" != "$current" ]; then
    echo "document 200 at version $current with $records version records"
  fi
}

for i in $(seq "$KILLS"); do
  args=(/type=letter /app=notes /name=Kill)
  [ $((i % 2)) = 0 ] && args=(/type=many /app=notes /name=Kill /ver=200)
  "$QL_BIN_DIR/QLCrePro" /data="$D" /user=jsmith "${args[@]}" 100 1 slow.sh \
    </dev/null >"$T/kill.out" 2>&1 &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 130)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # A program the killed launcher started ends on its own.
  sleep 0.2
  expect_clean "kill $i: QLAdmin check" "$D"
  expect_text "kill $i: whole documents" "" "$(whole)"
done

# What the kills left (for the log): new documents, those with their file,
# versions of document 200.
echo "after $KILLS kills: $(($(profile_count "$D") - 2)) new documents," \
  "$(cd "$D/storage/LETTER/0" && ls | grep -vc '^00000100\.001$') with their file," \
  "document 200 at version $(columns "$D" DocNumber VersionNumber | sed -n 's/^200,//p')" \
  "with $(cd "$D/storage/MANY/0" && ls | wc -l) files"

# A run after the kills does all its work.
before=$(profile_count "$D")
crepro /type=letter /app=notes /name=Kill 100 1 slow.sh
expect_rc "rerun: exit code" 0
expect_text "rerun: one more document" "$((before + 1))" "$(profile_count "$D")"
crepro /type=many /app=notes /name=Kill /ver=200 100 1 slow.sh
expect_rc "rerun /ver: exit code" 0
expect_clean "rerun: QLAdmin check" "$D"
expect_text "rerun: whole documents" "" "$(whole)"

finish
