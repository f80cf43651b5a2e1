# Helpers of the move cases (sourced after tests/lib.sh, which has admin,
# load, columns, stored, expect_clean and expect_text). Two datasets made
# with QLAdmin in a short directory under /tmp (a Location holds the
# absolute storage path and must fit 68 characters): the source $S (code
# SRC) and the destination $D (code DST). Both know the users JSMITH and
# MJONES, the types MEMO and LETTER (LETTER is indexed), the application
# WORD, the group LEGAL and the client codes ACME and GLOBEX of custom field
# 1 (validated); only the source knows the user OLDTIMER, the type NOTE and
# the client INITECH.

MV_FIXTURES="$QL_SOURCE_DIR/tests/move/fixtures"
SHORT=$(mktemp -d /tmp/qlm.XXXXXX)
trap 'rm -rf "$SHORT"' EXIT

# new_dataset DIR CODE: a dataset with the shared tables.
new_dataset() {
  rm -rf "$1"
  admin create "$1" --code "$2"
  admin set "$1" custom01.type=text custom01.validated=yes
  local t
  for t in users groups doctypes applications customlookups; do
    admin load "$1" "$t" "$MV_FIXTURES/$t.csv"
  done
}

# new_pair NAME [SETTING=VALUE...]: a fresh source $S and destination $D
# (the settings go to both). The source's profiles come as CSV on standard
# input (may be empty).
new_pair() {
  S="$SHORT/$1-src"
  D="$SHORT/$1-dst"
  shift
  new_dataset "$S" SRC
  new_dataset "$D" DST
  if [ $# -gt 0 ]; then admin set "$S" "$@"; admin set "$D" "$@"; fi
  local t
  for t in users doctypes customlookups; do admin load "$S" "$t" "$MV_FIXTURES/source_$t.csv"; done
  cat >"$T/profiles.csv"
  if [ -s "$T/profiles.csv" ]; then admin load "$S" profiles "$T/profiles.csv"; fi
}

# source_file NAME: a file with the text "NAME", for a source column.
source_file() {
  mkdir -p "$SHORT/files"
  printf '%s\n' "$1" >"$SHORT/files/$1.txt"
  printf '%s' "$SHORT/files/$1.txt"
}

# table DIR TABLE: the rows of a table without its heading.
table() { "$ADMIN" dump "$1" "$2" | tail -n +2; }

# Today as the success log's header shows it.
TODAY=$(LC_ALL=C date '+%b %e, %Y')

BANNER="
                        Quillon QLMove  Version 4.0-21
                 Quillon batch utilities for document datasets"
