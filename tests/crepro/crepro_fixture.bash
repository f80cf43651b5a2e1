# Helpers of the launcher cases (sourced after tests/lib.sh). Datasets are
# made with QLAdmin in a short directory under /tmp (Locations hold the
# absolute storage path and must fit 68 characters): the users, types and
# application of the change cases, with the launcher's own document types
# (MEMO: at most 3 versions, not indexed; LETTER: 5, indexed) and the
# indexed application NOTES.
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"
CRE_FIXTURES="$QL_SOURCE_DIR/tests/crepro/fixtures"

# cre_dataset NAME [SETTING=VALUE...]: new_dataset with the launcher's
# types and applications; profiles as CSV on standard input.
cre_dataset() {
  new_dataset "$@"
  admin load "$D" doctypes "$CRE_FIXTURES/doctypes.csv"
  admin load "$D" applications "$CRE_FIXTURES/applications.csv"
}

# The recording program (fixtures/record.sh) as $REC, copied where the
# cases can start it by a short name; its arguments land in $T/args, the
# text it wrote in $T/args.text.
mkdir -p "$T/bin"
cp "$CRE_FIXTURES/record.sh" "$T/bin/record.sh"
REC="$T/bin/record.sh"
export REC_ARGS="$T/args"
export PATH="$T/bin:$PATH"
unset COMSPEC REC_NEW

# crepro ARGS...: QLCrePro on $D (dataset and user given).
crepro() { run QLCrePro /data="$D" /user=jsmith "$@"; }

# banner: the launcher's banner lines of a transcript.
CRE_BANNER="
                       Quillon QLCrePro  Version 4.0-20
                 Quillon batch utilities for document datasets
"

# expect_args NAME EXPECTED: the arguments the program got, one per line.
expect_args() {
  if [ -f "$T/args" ]; then expect_file "$1" "$2" "$T/args"; else fail "$1" "the program did not run"; fi
}

# profile_count DIR: the number of profiles.
profile_count() { "$ADMIN" dump "$1" profiles | tail -n +2 | wc -l; }
