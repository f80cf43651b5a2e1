# Helpers of the import cases (sourced after tests/lib.sh). Datasets are
# made with QLAdmin under $T (short: Locations must fit 68 characters).

IMP_FIXTURES="$QL_SOURCE_DIR/tests/import/fixtures"

# new_dataset NAME [SETTING=VALUE...]: a fresh dataset $T/NAME with the
# users JSMITH, MJONES and ABAKER (screen CLERK: security PUBLIC, type MEMO,
# application WORD by default), the types MEMO, LETTER and REPORT, the
# applications WORD and WP, custom field 1 a validated text (clients ACME,
# GLOBEX), 2 a number, 3 a date; its path in $D.
new_dataset() {
  D="$T/$1"
  shift
  rm -rf "$D"
  admin create "$D" --code IMP
  admin set "$D" custom01.type=text custom01.validated=yes custom02.type=number \
    custom03.type=date "$@"
  local t
  for t in users doctypes applications customlookups screens; do
    admin load "$D" "$t" "$IMP_FIXTURES/$t.csv"
  done
}

# source_file NAME [TEXT]: a document file $T/src/NAME holding TEXT (default
# "doc NAME"); prints its path.
source_file() {
  mkdir -p "$T/src"
  printf '%s\n' "${2:-doc $1}" >"$T/src/$1"
  printf '%s' "$T/src/$1"
}

# run_import ARGS...: QLImpPro on $D (the dataset of new_dataset) with ARGS.
run_import() { run QLImpPro /data="$D" "$@"; }

# profiles COLUMN...: the named columns of the dataset's profiles, one
# line per profile, comma-separated as QLAdmin dump quotes them; a value's
# line feeds (a comment's) are shown as "\n".
profiles() {
  "$ADMIN" dump "$D" profiles | awk -v want="$*" '
    # Joins the physical lines of one CSV record (a quoted field may hold
    # line feeds), then splits it into fields, quotes kept.
    function fields(rec, out,    n, i, c, q, f) {
      n = 0; f = ""; q = 0
      for (i = 1; i <= length(rec); i++) {
        c = substr(rec, i, 1)
        if (c == "\"") q = !q
        if (c == "," && !q) { out[++n] = f; f = "" } else f = f c
      }
      out[++n] = f
      return n
    }
    {
      rec = (pending == "") ? $0 : pending "\\n" $0
      tmp = rec; quotes = gsub(/"/, "", tmp)
      if (quotes % 2) { pending = rec; next }
      pending = ""
      fields(rec, f)
      if (++rows == 1) { for (i in f) idx[f[i]] = i; m = split(want, w, " "); next }
      line = ""
      for (j = 1; j <= m; j++) line = line (j > 1 ? "," : "") f[idx[w[j]]]
      print line
    }'
}

# expect_screen NAME TEXT: the transcript holds TEXT (the screen wraps rows
# at 80 columns, so the rows are joined first).
expect_screen() {
  tr -d '\n' <"$T/out" >"$T/out.flat"
  expect_grep "$1" "$2" "$T/out.flat"
}
