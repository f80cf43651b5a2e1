# Helpers of the billing cases (sourced after tests/lib.sh). Datasets are
# made with QLAdmin in a short directory under /tmp; their activity comes
# from real QLChgPro runs (and, where a case needs many records quickly,
# from QLAdmin loading activity history).

# The datasets of the change cases: new_dataset NAME [SETTING=VALUE...]
# (users JSMITH and MJONES, types MEMO and LETTER, application WORD, the
# profiles as CSV on standard input; path in $D), admin, expect_clean and
# expect_text come from there.
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
BILL="$QL_BIN_DIR/QIWINBILL"

# profiles COUNT: CSV of COUNT External documents (no stored files) by
# JSMITH, document d with client C<d mod 97> and matter M<d>.
profiles() {
  awk -v n="$1" 'BEGIN {
    print "DocNumber,name,type,application,author,status,Custom01,Custom02"
    for (i = 1; i <= n; i++) printf "%d,Doc %d,MEMO,WORD,JSMITH,E,C%d,M%d\n", i, i, i % 97, i
  }'
}

# change DIR USER FROM TO LIST: one QLChgPro run changing the author from
# FROM to TO over LIST as USER: one activity record per document changed.
change() {
  "$QL_BIN_DIR/QLChgPro" "/data=$1" /nc "/user=$2" "/chg=author,$3,$4" "$5" \
    </dev/null >"$T/chg.out" 2>&1 || { echo "QLChgPro $*:" >&2; cat "$T/chg.out" >&2; exit 1; }
}

# history DIR FIRST COUNT: COUNT activity records loaded as history (user
# MJONES, "Profile changed"), for documents 1..100 in turn, from FIRST on.
history() {
  awk -v first="$2" -v n="$3" 'BEGIN {
    print "DocNumber,time,user,text,version"
    for (i = first; i < first + n; i++) printf "%d,%d,MJONES,Profile changed,1\n", i % 100 + 1, 1790000000 + i
  }' >"$T/history.csv"
  admin load "$1" activity "$T/history.csv"
}

# activity DIR: every activity record of the dataset as a billing file has
# it (time,user,document,activity), sorted.
activity() {
  "$ADMIN" dump "$1" activity | awk -F, 'NR > 1 { t = $2; sub(/ /, "T", t); print t "Z," $3 "," $1 "," $4 }' | sort
}

# billed FILE...: the same fields of every line the billing files hold, sorted.
billed() {
  local f
  for f in "$@"; do [ -f "$f" ] && sed 1d "$f"; done |
    awk "$CSV_AWK"' { split_line($0, f); print f[1] "," f[2] "," f[3] "," f[6] }' | sort
}

# expect_once NAME DIR FILE...: every activity record of DIR is billed
# exactly once in the FILEs (no line lost, none twice).
expect_once() {
  local name=$1 dir=$2; shift 2
  activity "$dir" >"$T/want"
  billed "$@" >"$T/have"
  if cmp -s "$T/want" "$T/have"; then ok "$name"
  else fail "$name" "$(wc -l <"$T/want") records, $(wc -l <"$T/have") billed: $(diff "$T/want" "$T/have" | head -5)"; fi
}

# CSV_AWK: awk functions split_line(line, f) (and csv) that split a line of a
# billing file into f[1..n] (quoted fields unquoted) and return n.
CSV_AWK='function csv(line, f,   n, i, c, q, cur) {
  n = 0; cur = ""; q = 0
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (q) {
      if (c != "\"") cur = cur c
      else if (substr(line, i + 1, 1) == "\"") { cur = cur c; i++ }
      else q = 0
    } else if (c == "\"") q = 1
    else if (c == ",") { f[++n] = cur; cur = "" }
    else cur = cur c
  }
  f[++n] = cur
  return n
}
function split_line(line, f) { return index(line, "\"") ? csv(line, f) : split(line, f, ",") }'

# expect_count NAME DIR FILE...: the FILEs hold as many lines as DIR has
# activity records (the cheap half of expect_once).
expect_count() {
  local name=$1 dir=$2; shift 2
  local want have
  want=$(sqlite3 "$dir/dataset.db" "SELECT count(*) FROM activity")
  have=$(cat "$@" | grep -vc '^time,user,document,client,matter,activity$')
  if [ "$want" = "$have" ]; then ok "$name"; else fail "$name" "$want records, $have lines"; fi
}

# expect_whole NAME FILE: FILE begins with the header, once, and every line
# is complete (six fields, the file ends with a line end).
expect_whole() {
  local why=""
  [ "$(head -1 "$2")" = "time,user,document,client,matter,activity" ] || why="no header"
  [ "$(grep -c '^time,user' "$2")" = 1 ] || why="$why; header $(grep -c '^time,user' "$2") times"
  [ -z "$(tail -c 1 "$2")" ] || why="$why; no line end at the end"
  local bad
  bad=$(awk "$CSV_AWK"' { if (split_line($0, f) != 6) print }' "$2" | head -3)
  [ -z "$bad" ] || why="$why; broken lines: $bad"
  if [ -z "$why" ]; then ok "$1"; else fail "$1" "$why"; fi
}

# state DIR: what the dataset records as billed.
state() { sqlite3 "$1/dataset.db" "SELECT value FROM program_state WHERE name = 'billing'"; }

# bill ARGS...: QIWINBILL in the scratch directory; transcript in $T/out,
# errors in $T/err, exit code in $rc.
bill() {
  (cd "$T" && "$BILL" "$@") <"$STDIN" >"$T/out" 2>"$T/err"
  rc=$?
}
