# Helpers of the change and fix-location cases (sourced after tests/lib.sh,
# which has the dataset helpers admin, load, columns, stored, expect_clean).
# Datasets are made with QLAdmin in a short directory under /tmp: Location
# holds the absolute storage path and must fit 68 characters.

CHG_FIXTURES="$QL_SOURCE_DIR/tests/change/fixtures"
SHORT=$(mktemp -d /tmp/qlc.XXXXXX)
trap 'rm -rf "$SHORT"' EXIT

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

