# Helpers of the add-profile cases (sourced after tests/lib.sh). Datasets
# are made with QLAdmin in a short directory under /tmp (Locations hold the
# absolute storage path and must fit 68 characters).
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
ADD_FIXTURES="$QL_SOURCE_DIR/tests/addpro/fixtures"

# add_dataset NAME [SETTING=VALUE...]: a dataset $D without profiles: the
# users JSMITH and MJONES, the types MEMO and LETTER, the applications WORD,
# EDITOR, SHEET and ZNOTES (EDITOR and SHEET retrieve, so SHEET, the last
# of them, is the retrieve application), the workstation PC1 with the
# directory $WS; an empty folder $IN for the files to add.
add_dataset() {
  new_dataset "$@" </dev/null
  admin load "$D" applications "$ADD_FIXTURES/applications.csv"
  WS=$SHORT/ws
  rm -rf "$WS" && mkdir -p "$WS"
  printf 'id,directory\nPC1,%s/\n' "$WS" | load "$D" workstations
  IN=$SHORT/in
  rm -rf "$IN" && mkdir -p "$IN"
}

# infile NAME [TEXT]: the file $IN/NAME holding TEXT (default: "file NAME").
infile() {
  mkdir -p "$(dirname "$IN/$1")"
  printf '%s\n' "${2:-file $1}" >"$IN/$1"
}

# wpfile 51|60 NAME FIELD=VALUE...: a WordPerfect document $IN/NAME whose
# summary holds the values.
wpfile() {
  local version=$1 name=$2
  shift 2
  mkdir -p "$(dirname "$IN/$name")"
  "$QL_BIN_DIR/ql-test-wpfile" "$version" "$IN/$name" "$@" || exit 1
}

# addpro ARGS...: QLAddPro on $D.
addpro() { run QLAddPro /data="$D" "$@"; }

# profile_count: the number of profiles of $D.
profile_count() { "$ADMIN" dump "$D" profiles | tail -n +2 | wc -l; }

# The banner lines that begin every transcript (an empty line, the two
# lines of the banner).
ADD_BANNER="
                       Quillon QLAddPro  Version 4.0-20
                 Quillon batch utilities for document datasets"

# added_not_in_dataset LOG: the success-log lines ("Document N (PATH)
# successfully added") whose document the dataset does not hold with the
# file's text ("file NAME" for $IN/NAME.*, as infile and the kill and
# fault cases write them); none when all is well.
added_not_in_dataset() {
  "$ADMIN" dump "$D" profiles | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
    { print $c["DocNumber"] "\t" $c["Location"] $c["File"] }' >"$T/places"
  local n path place
  sed -n 's/^Document \([0-9]*\) (\(.*\)) successfully added$/\1\t\2/p' "$1" |
    while IFS=$'\t' read -r n path; do
      place=$(awk -F'\t' -v n="$n" '$1 == n { print $2 }' "$T/places")
      local name=${path##*/}
      if [ -z "$place" ] || [ "$(cat "$place" 2>/dev/null)" != "file ${name%.*}" ]; then
        echo "not in the dataset: Document $n ($path)"
      fi
    done
}

# stored_texts: the texts of the files the profiles name, sorted.
stored_texts() {
  "$ADMIN" dump "$D" profiles | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
    { print $c["Location"] $c["File"] }' | xargs -r -d '\n' cat | sort
}
