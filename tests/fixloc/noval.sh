#!/bin/bash
# QLFixLF with /noval pairs: Location edited by text (first occurrence, case
# counts, pairs in order), profiles written without touching any file;
# External and In Use documents passed over silently; the refusals of bad
# pairs; the pair asked for when /noval has no value; a Location that would
# not fit its field is refused, not cut; a Location edited to a place outside
# the storage (or to a relative one) is refused for that document.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

BANNER="
                        Quillon QLFixLF  Version 4.0-20
                 Quillon batch utilities for document datasets"
USAGE="
  Quillon utility to fix the Location and File fields in the QL profile.
        For use with Quillon 4.0 for Windows.

      USAGE:  qlfixlf <Document Specification List>

         Optional switches:
             /data=<Quillon dataset path>
             /strdir=<Quillon strings directory>
             /user=<Quillon user code>
             /log=<Success Log file name>
             /err=<Error Log file name>
             /noval[=<From>,<To>]  (Case Sensitive)
             /stat          (Show Status Display)
             /dry           (Show what would change, change nothing)
"

# Documents 1-6 carry hand-made Locations below the storage root (their
# texts in the Windows form of the described examples, which is just text
# here) and no stored file; 7 has its file in storage. 4 is External (its
# Location may be anywhere), 5 In Use, 6 Checked Out (which is processed).
P="$SHORT/noval/storage/"
build() {
  new_dataset noval <<CSV
DocNumber,name,type,application,author,status,InUse,Location,File,source
1,Upper,MEMO,WORD,JSMITH,I,N,${P}F:\\DOCS\\LEGAL\\,a.doc,
2,Lower,MEMO,WORD,JSMITH,I,N,${P}f:\\docs\\legal\\,b.doc,
3,Twice,MEMO,WORD,JSMITH,I,N,${P}F:\\DOCS\\F:\\DOCS\\,c.doc,
4,External,MEMO,WORD,JSMITH,E,N,F:\\DOCS\\EXT\\,d.doc,
5,In use,MEMO,WORD,JSMITH,I,Y,${P}F:\\DOCS\\USED\\,e.doc,
6,Checked out,MEMO,WORD,JSMITH,I,C,${P}F:\\DOCS\\OUT\\,f.doc,
7,Stored,MEMO,WORD,JSMITH,I,N,,,$(source_file 7)
CSV
}
locations() { columns "$D" DocNumber Location | sed "s|$P|S/|"; }
# The texts of the success log with the storage root shown as S/.
shown() { sed "s|$P|S/|" "$1"; }

build
run QLFixLF /data="$D" '/noval=F:\DOCS,G:\DOCS' /log="$T/fix.log" 1-7
expect_rc "one pair: exit code" 0
# Nothing is said about the skipped documents one by one; the count line
# counts them.
expect_out "one pair: no message for the skipped documents, the count line" "$BANNER
7 documents: 3 corrected, 2 already right, 2 passed over, 0 failed.
"
expect_text "one pair: locations" '1,S/G:\DOCS\LEGAL\
2,S/f:\docs\legal\
3,S/G:\DOCS\F:\DOCS\
4,F:\DOCS\EXT\
5,S/F:\DOCS\USED\
6,S/G:\DOCS\OUT\
7,S/MEMO/0/' "$(locations)"
expect_text "one pair: success log" 'Doc Number: 1
  Old Profile Loc: S/F:\DOCS\LEGAL\
  New Profile Loc: S/G:\DOCS\LEGAL\
Doc Number: 3
  Old Profile Loc: S/F:\DOCS\F:\DOCS\
  New Profile Loc: S/G:\DOCS\F:\DOCS\
Doc Number: 6
  Old Profile Loc: S/F:\DOCS\OUT\
  New Profile Loc: S/G:\DOCS\OUT\' "$(shown "$T/fix.log")"

# Pairs in order, the second sees the result of the first; the stored file
# of document 7 is not moved although its Location changes.
build
before=$(stored "$D")
run QLFixLF /data="$D" '/noval=F:\DOCS\LEGAL,H:\X' '/noval=H:\X,K:\Y' /noval=/MEMO/,/LETTER/ /log="$T/fix.log" 1 7
expect_rc "pairs in order: exit code" 0
expect_text "pairs in order: locations" 'S/K:\Y\
S/LETTER/0/' "$(locations | sed -n '1p;7p' | cut -d, -f2)"
expect_text "pairs in order: no file moved" "$before" "$(stored "$D")"
expect_text "pairs in order: success log" 'Doc Number: 1
  Old Profile Loc: S/F:\DOCS\LEGAL\
  New Profile Loc: S/K:\Y\
Doc Number: 7
  Old Profile Loc: S/MEMO/0/
  New Profile Loc: S/LETTER/0/' "$(shown "$T/fix.log")"

# A Location edited out of the storage, or to a relative one, is refused
# for that document (the engine would refuse to read its files there); the
# walk goes on.
build
run QLFixLF /data="$D" "/noval=$P,/etc/" /log="$T/fix.log" /err="$T/err.log" 1 2
expect_rc "out of the storage: exit code (documents refused)" 20
expect_text "out of the storage: reported" 'Location of document 1 not changed: the new Location /etc/F:\DOCS\LEGAL\ is outside the dataset'"'"'s storage.
Location of document 2 not changed: the new Location /etc/f:\docs\legal\ is outside the dataset'"'"'s storage.' "$(cat "$T/err.log")"
run QLFixLF /data="$D" "/noval=$P,spool/" /log="$T/fix.log" /err="$T/err.log" 1
expect_text "relative: reported" "Location of document 1 not changed: the new Location spool/F:\\DOCS\\LEGAL\\ is outside the dataset's storage." "$(cat "$T/err.log")"
run QLFixLF /data="$D" "/noval=${SHORT}/noval/storage,${SHORT}/noval/storage/../.." \
  /log="$T/fix.log" /err="$T/err.log" 3
expect_text "climbing out: reported" "Location of document 3 not changed: the new Location $SHORT/noval/storage/../../F:\\DOCS\\F:\\DOCS\\ is outside the dataset's storage." "$(cat "$T/err.log")"
expect_text "out of the storage: nothing written" '1,S/F:\DOCS\LEGAL\
2,S/f:\docs\legal\
3,S/F:\DOCS\F:\DOCS\' "$(locations | sed -n '1,3p')"
expect_text "out of the storage: nothing logged" "" "$(cat "$T/fix.log")"

# Refusals: nothing is changed.
build
"$ADMIN" dump "$D" profiles >"$T/before.csv"
unchanged() {
  "$ADMIN" dump "$D" profiles >"$T/after.csv"
  if cmp -s "$T/before.csv" "$T/after.csv"; then ok "$1: nothing changed"; else fail "$1: nothing changed" "$(diff "$T/before.csv" "$T/after.csv")"; fi
}
run QLFixLF /data="$D" /noval=OLD 1-7
expect_rc "no comma: exit code" 1
expect_out "no comma: message and usage" "$BANNER
No To value given. (OLD)
$USAGE"
unchanged "no comma"
run QLFixLF /data="$D" /noval=OLD, 1-7
expect_rc "nothing after the comma: exit code" 1
expect_grep "nothing after the comma: message" "No To value given. (OLD,)" "$T/out"
unchanged "nothing after the comma"

# A pair with an empty From could never apply (commas only too); a text too
# long or with a character that cannot be stored would edit other Locations
# than asked: refused with the usage text.
for value in ',,,' ',NEW'; do
  run QLFixLF /data="$D" "/noval=$value" 1-7
  expect_rc "empty From ($value): exit code" 1
  expect_out "empty From ($value): message and usage" "$BANNER
No From value given. ($value)
$USAGE"
  unchanged "empty From ($value)"
done
x81=$(printf 'x%.0s' $(seq 81))
run QLFixLF /data="$D" "/noval=F:\DOCS,$x81" 1-7
expect_rc "To of 81 characters: exit code" 1
expect_out "To of 81 characters: message and usage" "$BANNER
Value longer than 80 characters: ${x81:0:20}...
$USAGE"
unchanged "To of 81 characters"
run QLFixLF /data="$D" "/noval=F:$(printf '\377'),G:" 1-7
expect_rc "odd byte: exit code" 1
expect_grep "odd byte: message" "Value holds a character that cannot be stored: F:$(printf '\377')" "$T/out"
unchanged "odd byte"

sixteen=""
for i in $(seq 16); do sixteen="$sixteen /noval=A$i,B"; done
# shellcheck disable=SC2086
run QLFixLF /data="$D" $sixteen 1-7
expect_rc "sixteen pairs: exit code" 10
expect_out "sixteen pairs: message" "$BANNER

Too Many /NOVAL switches.  Only 15 allowed.
"
unchanged "sixteen pairs"

# /noval without a value: the pair is asked for; empty answers are asked
# again.
printf '%s\n' '' 'f:\docs' '' 'F:\DOCS' >"$T/answers"
STDIN=$T/answers run QLFixLF /data="$D" /noval /log="$T/fix.log" 1-3
expect_rc "asked pair: exit code" 0
# The first banner never showed: the screen was cleared before any output.
expect_out "asked pair: transcript" "$BANNER

From Value:

From Value: f:\\docs
To Value:
To Value: F:\\DOCS
3 documents: 1 corrected, 2 already right, 0 failed.
"
expect_text "asked pair: locations" 'S/F:\DOCS\LEGAL\
S/F:\DOCS\legal\
S/F:\DOCS\F:\DOCS\' "$(locations | sed -n '1,3p' | cut -d, -f2)"

# A Location that would not fit its 68 characters is not cut but refused
# for that document (reported); a longer text in between is fine when the
# later pairs bring it back within the field.
build
x65=$(printf 'X%.0s' $(seq 65))
run QLFixLF /data="$D" "/noval=F:\DOCS,$x65" "/noval=$x65\LEGAL,L" /log="$T/fix.log" /err="$T/err.log" 1-3
expect_rc "too long for the field: exit code (a document refused)" 20
expect_text "too long for the field: locations" 'S/L\
S/f:\docs\legal\
S/F:\DOCS\F:\DOCS\' "$(locations | sed -n '1,3p' | cut -d, -f2)"
expect_file "too long for the field: reported" "Location of document 3 not changed: the new Location would be longer than 68 characters.
" "$T/err.log"
expect_text "too long for the field: the one written logged" 'Doc Number: 1
  Old Profile Loc: S/F:\DOCS\LEGAL\
  New Profile Loc: S/L\' "$(shown "$T/fix.log")"

# A typed From or To that cannot be stored is asked again (the echo of the
# long answer wraps at the window's 80 columns).
build
x81=$(printf 'x%.0s' $(seq 81))
printf '%s\n' "F:$(printf '\377')" 'F:\DOCS' "$x81" 'G:\DOCS' >"$T/answers"
STDIN=$T/answers run QLFixLF /data="$D" /noval /log="$T/fix.log" 1
expect_rc "asked pair, unstorable answers: exit code" 0
expect_out "asked pair, unstorable answers: transcript" "$BANNER

From Value: F:$(printf '\377')
Value holds a character that cannot be stored: F:$(printf '\377')

From Value: F:\\DOCS
To Value: ${x81:0:70}
${x81:70}
Value longer than 80 characters: ${x81:0:20}...
To Value: G:\\DOCS
1 document: 1 corrected, 0 failed.
"
expect_text "asked pair, unstorable answers: location" 'S/G:\DOCS\LEGAL\' "$(locations | sed -n 1p | cut -d, -f2)"

# A failed write is reported to the error log and the walk goes on.
build
QL_FAULT="QL_update:1:-1:-110" run QLFixLF /data="$D" '/noval=F:\DOCS,G:\DOCS' /log="$T/fix.log" /err="$T/err.log" 1 3
expect_rc "failed write: exit code (a document failed)" 20
expect_file "failed write: error log" "ERROR updating profile 1 in dataset.
  Error: (-1, -110) Record changed by another user
" "$T/err.log"
expect_text "failed write: only the second logged" 'Doc Number: 3
  Old Profile Loc: S/F:\DOCS\F:\DOCS\
  New Profile Loc: S/G:\DOCS\F:\DOCS\' "$(shown "$T/fix.log")"

# Another copy running for this user (waiting for its pair to be typed):
# refused with exit code 6, nothing done.
build
hold_running QLFixLF /data="$D" /noval 1-7
before=$(locations)
expect_second_copy "second copy" QLFixLF /data="$D" '/noval=F:\DOCS,G:\DOCS' 1-7
expect_text "second copy: nothing done" "$before" "$(locations)"
release_running
expect_text "first copy: ended at the end of its input" 3 "$held_rc"

finish
