#!/bin/bash
# QLChgPro refuses bad /chg switches before anything is changed: too many
# switches (exit 10), a malformed one (help lines, usage, exit 1), a From or
# To value that fails its check (all checked, exit 11) - unparsable dates
# included, also under /noval; a From or To too long or with a character that
# cannot be stored (exit 1). The dataset is compared before and after.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/change/change_fixture.bash"

new_dataset refusals <<CSV
DocNumber,name,type,application,author,daterevised,source
1,Old Report,MEMO,WORD,JSMITH,01/05/94,$(source_file 1)
2,Other,LETTER,WORD,MJONES,,$(source_file 2)
CSV
"$ADMIN" dump "$D" profiles >"$T/before.csv"

BANNER="
                       Quillon QLChgPro  Version 4.0-20
                 Quillon batch utilities for document datasets"
HELP="The /CHG switch must have 3 items associated with it,
(1) Field name, (2) From value, and (3) To value.
These must be separated by commas.

NOTE:  NO spaces are allow between or in these 3 items.
"
USAGE="
  Quillon utility to Change Profile fields.
        For use with Quillon 4.0 for Windows.

     USAGE:  qlchgpro <Document Specification List>

         Optional switches:
             /chg=<Field to Change>,<From>,<To>
             /data=<Quillon dataset path>
             /log=<Success log file name>
             /err=<Error log file name>
             /strdir=<Quillon strings directory>
             /user=<Quillon user code>
             /stat          (Show Status Display)
             /noval         (Don't validate From values)
             /nc            (Don't Confirm Changes)
             /dry           (Show what would change, change nothing)
"

# refused NAME CODE "SWITCHES" EXPECTED_TRANSCRIPT: the run ends with CODE,
# shows exactly the transcript, and the dataset and the log are untouched.
refused() {
  local name=$1 code=$2 switches=$3 transcript=$4
  local log=${LOG:-$T/chg.log}
  rm -f "$T/chg.log"
  # shellcheck disable=SC2086
  run QLChgPro /data="$D" /nc /log="$log" $switches 1-10
  expect_rc "$name: exit code" "$code"
  expect_out "$name: transcript" "$transcript"
  "$ADMIN" dump "$D" profiles >"$T/after.csv"
  if cmp -s "$T/before.csv" "$T/after.csv"; then ok "$name: nothing changed"; else fail "$name: nothing changed" "$(diff "$T/before.csv" "$T/after.csv")"; fi
  if [ ! -s "$T/chg.log" ]; then ok "$name: empty log"; else fail "$name: empty log" "$(cat "$T/chg.log")"; fi
}

sixteen=""
for i in $(seq 16); do sixteen="$sixteen /chg=name,Old$i,New"; done
refused "sixteen /chg switches" 10 "$sixteen" "$BANNER

Too Many /chg switches.  Only 15 allowed.
     Program Terminated.
"

fifteen=""
for i in $(seq 15); do fifteen="$fifteen /chg=name,Old$i,New"; done
rm -f "$T/chg.log"
# shellcheck disable=SC2086
run QLChgPro /data="$D" /nc /log="$T/chg.log" $fifteen 1-10
expect_rc "fifteen /chg switches are allowed" 0
expect_grep "fifteen: the last one shown" "name         Old15                            New" "$T/out"

# The /chg switches are handled as they are met: the sixteenth ends the run
# even when a malformed one would follow.
refused "sixteenth ends the run before a later malformed one" 10 "$sixteen /chg=,x,y" "$BANNER

Too Many /chg switches.  Only 15 allowed.
     Program Terminated.
"

refused "empty field name" 1 "/chg=,MEMO,LETTER" "$BANNER
No FIELD NAME was found. (,MEMO,LETTER)
$HELP$USAGE"

refused "unknown field name" 1 "/chg=kind,MEMO,LETTER" "$BANNER
kind is not a valid field name.
$HELP$USAGE"

refused "field not for this utility" 1 "/chg=ArcDate,,1/1/95" "$BANNER
ArcDate is not a valid field for this utility.
$HELP$USAGE"

refused "a /chg without a value" 1 "/chg" "$BANNER
A value is required for the /CHG switch.
$USAGE"

refused "only a field name: From and To are empty and checked" 11 "/chg=type" "$BANNER
Document Type () is not valid.
Invalid From value in CHG switch.
Document Type () is not valid.
Invalid To value in CHG switch.
"

refused "only a field name under /noval: the To check decides" 11 "/noval /chg=type" "$BANNER
Document Type () is not valid.
Invalid To value in CHG switch.
"

refused "unknown From type" 11 "/chg=type,NOTE,LETTER" "$BANNER
Document Type (NOTE) is not valid.
Invalid From value in CHG switch.
"

refused "To checked even when From is *" 11 "/chg=author,*,JONES" "$BANNER
User code (JONES) is not valid.
Invalid To value in CHG switch.
"

refused "/noval does not skip the To check" 11 "/noval /chg=author,*,JONES" "$BANNER
User code (JONES) is not valid.
Invalid To value in CHG switch.
"

# A custom date field's unparsable value names the field by its label.
admin set "$D" custom03.type=date
refused "an unparsable custom date names its field" 11 "/chg=custom03,*,13/45/95" "$BANNER
Invalid date given for Custom 03 code.  13/45/95
Invalid To value in CHG switch.
"

refused "an unparsable To date is refused" 11 "/chg=daterevised,*,13/45/95" "$BANNER
Invalid Date Format.  [13/45/95]
Invalid To value in CHG switch.
"

refused "an unparsable From date is refused, also under /noval" 11 \
  "/noval /chg=daterevised,13/5/94,2/2/95" "$BANNER
Invalid Date Format.  [13/5/94]
Invalid From value in CHG switch.
"

refused "every change is checked, the valid one is not applied" 11 \
  "/chg=type,NOTE,LETTER /chg=name,Old,New /chg=datecreated,,00/00/00" "$BANNER
Document Type (NOTE) is not valid.
Invalid From value in CHG switch.
Invalid Date Format.  [00/00/00]
Invalid To value in CHG switch.
"

# A From or To that cannot be stored as given is refused like a malformed
# /chg: cut to 80 characters or with '?' for a character it would match or
# store something else than was asked for.
x81=$(printf 'x%.0s' $(seq 81))
refused "a From of 81 characters" 1 "/chg=name,$x81,New" "$BANNER
Value longer than 80 characters: ${x81:0:20}...
$HELP$USAGE"

refused "a To of 81 characters" 1 "/chg=name,Old,$x81" "$BANNER
Value longer than 80 characters: ${x81:0:20}...
$HELP$USAGE"

refused "a byte that is not UTF-8" 1 "/chg=name,Old,N$(printf '\377')w" "$BANNER
Value holds a character that cannot be stored: N$(printf '\377')w
$HELP$USAGE"

refused "a character the dataset's character set lacks" 1 "/chg=name,Old,日本" "$BANNER
Value holds a character that cannot be stored: 日本
$HELP$USAGE"

LOG=$SHORT/no/such/dir/chg.log refused "a log that cannot be created" 2 "/chg=name,Old,New" "$BANNER
Cannot open the Success Log file: $SHORT/no/such/dir/chg.log
"

finish
