# Helpers of the change and fix-location cases (sourced after tests/lib.sh).
# Datasets are made with QLAdmin in a short directory under /tmp: Location
# holds the absolute storage path and must fit 68 characters.

ADMIN="$QL_BIN_DIR/QLAdmin"
CHG_FIXTURES="$QL_SOURCE_DIR/tests/change/fixtures"
SHORT=$(mktemp -d /tmp/qlc.XXXXXX)
trap 'rm -rf "$SHORT"' EXIT

# admin ARGS...: QLAdmin, ending the script when it fails.
admin() {
  "$ADMIN" "$@" >"$T/admin.out" 2>&1 || { echo "QLAdmin $*:" >&2; cat "$T/admin.out" >&2; exit 1; }
}

# new_dataset NAME [SETTING=VALUE...]: a fresh dataset $SHORT/NAME with the
# users JSMITH and MJONES, the types MEMO and LETTER and the application
# WORD, the settings given (QLAdmin set); its path is left in $D. Profiles
# come as CSV on standard input (may be empty).
new_dataset() {
  D="$SHORT/$1"
  shift
  rm -rf "$D"
  admin create "$D" --code CHG
  if [ $# -gt 0 ]; then admin set "$D" "$@"; fi
  local t
  for t in users doctypes applications; do admin load "$D" "$t" "$CHG_FIXTURES/$t.csv"; done
  cat >"$T/profiles.csv"
  if [ -s "$T/profiles.csv" ]; then admin load "$D" profiles "$T/profiles.csv"; fi
}

# source_file N: a file with the text "doc N", for the source column.
source_file() {
  mkdir -p "$SHORT/src"
  printf 'doc %s\n' "$1" >"$SHORT/src/$1.txt"
  printf '%s' "$SHORT/src/$1.txt"
}

# columns DIR COLUMN...: the named columns of every profile, comma-separated,
# one line per profile (the fixtures hold no quoted commas).
columns() {
  local dir=$1; shift
  "$ADMIN" dump "$dir" profiles | awk -F, -v want="$*" '
    NR == 1 { n = split(want, w, " "); for (i = 1; i <= NF; i++) idx[$i] = i; next }
    { line = ""; for (j = 1; j <= n; j++) line = line (j > 1 ? "," : "") $(idx[w[j]]); print line }'
}

# stored DIR: the files below the dataset's storage, relative, sorted, with
# their contents ("path: text").
stored() {
  (cd "$1/storage" 2>/dev/null && find . -type f | sort | while read -r f; do
    printf '%s: %s\n' "${f#./}" "$(cat "$f")"; done)
}

# expect_clean NAME DIR: QLAdmin check finds no problem.
expect_clean() {
  if "$ADMIN" check "$2" >"$T/check.out" 2>&1; then ok "$1"; else fail "$1" "$(cat "$T/check.out")"; fi
}

# expect_same_text NAME EXPECTED ACTUAL_TEXT: two texts are equal.
expect_text() {
  if [ "$2" = "$3" ]; then ok "$1"; else fail "$1" "expected:
$2
actual:
$3"; fi
}
