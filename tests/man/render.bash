# expect_page_renders NAME FILE: the manual page FILE (roff, or .gz) renders
# with man -l, showing its NAME section, and neither man nor groff -ww warns.
# Sourced after tests/lib.sh.
expect_page_renders() {
  local name=$1 page=$2
  MANWIDTH=80 man --warnings -l "$page" >"$T/page.out" 2>"$T/page.err"
  if [ ! -s "$T/page.err" ] && grep -q '^NAME' "$T/page.out"; then ok "man -l $name"
  else fail "man -l $name" "$(head -c 600 "$T/page.err")"; fi
  case $page in *.gz) zcat "$page" ;; *) cat "$page" ;; esac | groff -man -ww -z 2>"$T/page.err"
  [ ! -s "$T/page.err" ] && ok "groff -ww $name" || fail "groff -ww $name" "$(cat "$T/page.err")"
}
