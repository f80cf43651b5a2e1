# Helpers of the print cases (sourced after tests/lib.sh, which has load).
# Datasets are built with QLAdmin from the CSV given on standard input.

# new_dataset DIR [NAME=VALUE...]: a fresh dataset, control fields set.
new_dataset() {
  local dir=$1; shift
  "$ADMIN" create "$dir" >"$T/admin.out" 2>&1 || { cat "$T/admin.out" >&2; exit 1; }
  if [ $# -gt 0 ]; then
    "$ADMIN" set "$dir" "$@" >"$T/admin.out" 2>&1 || { cat "$T/admin.out" >&2; exit 1; }
  fi
}

# load_screen DIR CODE FIELD LABEL VALUE DESCRIPTION ...: screen CODE with
# the given positions, four words per print field ("-" for a hidden item).
load_screen() {
  local dir=$1 code=$2; shift 2
  {
    echo "code,field,label,value,description"
    while [ $# -ge 4 ]; do
      local l=$2 v=$3 d=$4
      [ "$l" = - ] && l=; [ "$v" = - ] && v=; [ "$d" = - ] && d=
      echo "$code,$1,$l,$v,$d"
      shift 4
    done
  } >"$T/screen.csv"
  load "$dir" screens <"$T/screen.csv"
}

# row FORMAT ARGS...: one page row, the printf text padded or cut to 78 columns.
row() {
  local text
  # shellcheck disable=SC2059
  text=$(printf "$@")
  printf '%-78.78s\n' "$text"
}

# blank_rows N: N empty page rows.
blank_rows() {
  local i
  for ((i = 0; i < $1; i++)); do printf '%78s\n' ""; done
}

# title_row DATASET: row 0 of every page.
title_row() { row '%16s%s' "" "Quillon Document Profile   Dataset: $1"; }

# expect_same NAME EXPECTED_FILE ACTUAL_FILE: the two files are equal byte for
# byte (the expected text built with the helpers above, so that trailing
# newlines are kept exactly).
expect_same() {
  if diff -u "$2" "$3" >"$T/diff"; then ok "$1"; else fail "$1" "$(cat -A "$T/diff" | head -60)"; fi
}
