#!/bin/bash
# Faults in every engine call of a launcher run (QL_FAULT): each run ends
# with the exit code that says what failed, and leaves the new document
# whole or not at all: no profile, or a complete one (with the program's
# file when the program ran, else awaiting it); under /ver no version, or
# the version record, the profile's new version and (when the program ran)
# its file together. The new document and its own path request are one
# transaction. QLAdmin check finds nothing wrong after any of them.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/crepro/crepro_fixture.bash"
TODAY=$(date +%m/%d/%y)

# base: document 100 (indexed type and application, queued long ago).
base() {
  cre_dataset faults <<CSV
DocNumber,name,type,application,author,IndexQueueDate,source
100,Given,LETTER,NOTES,JSMITH,01/02/20,$(source_file 100)
CSV
  S="$D/storage/LETTER/0"
}

# outcome: what the run left, in one word.
#   none      no new profile (no version) and nothing stored
#   nofile    the new profile (version) is complete, without a file
#   file      ... with the program's file, not completed
#   done      ... with its file, completed (indexed today)
outcome() {
  local ver=$1 count queued file
  count=$(profile_count "$D")
  if [ "$ver" = ver ]; then
    local v
    v=$(columns "$D" DocNumber VersionNumber File | sed -n 's/^100,//p')
    local records
    records=$("$ADMIN" dump "$D" versions | tail -n +2 | wc -l)
    case "$v,$records" in
      1,00000100.001,0) echo none; return ;;
      2,00000100.002,2) ;;
      *) echo "half:$v,$records"; return ;;
    esac
    file="$S/00000100.002"
    queued=$(columns "$D" DocNumber IndexQueueDate | sed -n 's/^100,//p')
  else
    [ "$count" = 1 ] && { echo none; return; }
    [ "$count" = 2 ] || { echo "profiles:$count"; return; }
    file="$S/00000101.001"
    queued=$(columns "$D" DocNumber IndexQueueDate | sed -n 's/^101,//p')
  fi
  if [ ! -e "$file" ]; then echo nofile
  elif [ "$queued" = "$TODAY" ]; then echo done
  else echo file; fi
}

# NAME | FAULT | /ver or - | exit code | outcome
while IFS='|' read -r name fault ver code want; do
  [ -z "$name" ] && continue
  base
  args=(/type=letter /app=notes /name=Fault)
  [ "$ver" = ver ] && args+=(/ver=100)
  rm -f "$T/args"
  QL_FAULT=$fault crepro "${args[@]}" 100 1 record.sh
  expect_rc "$name: exit code" "$code"
  got=$(outcome "$ver")
  expect_text "$name: $want" "$want" "$got"
  expect_clean "$name: QLAdmin check" "$D"
  # No stray file: the storage holds the given document's file and, when
  # it was made, the new one's.
  strays=$(cd "$D/storage" && find . -type f ! -name 00000100.001 ! -name 00000100.002 ! -name 00000101.001)
  expect_text "$name: no stray file" "" "$strays"
done <<'TABLE'
no fault|||0|done
open|EngOpenDataset:1:-1:-7||8|none
user check|EngGetEqual:1:-1:-107||10|none
first document|EngGetEqual:4:-1:-107||1|none
new number|EngNewDocNumber:1:-1:-7||1|none
control record|EngReadControl:1:-1:-11||9|none
path|EngBuildDocPath:1:-1:-22||1|none
directory|EngCallOam.9:1:-1:-107||1|none
insert|EngInsert:1:-1:-107||1|none
transaction|EngBeginBatch:1:-1:-6||1|none
new path|EngCallOam.1:1:-1:-107||10|none
commit|EngEndBatch:1:-1:-107||1|none
given path|EngCallOam.2:1:-1:-107||10|nofile
close before the run|EngCloseDataset:1:-1:-107||7|nofile
reopen|EngOpenDataset:2:-1:-7||8|file
completion of the new|EngCallOam.3:1:-1:-107||20|file
completion of the given|EngCallOam.5:1:-1:-107||20|done
final close|EngCloseDataset:2:-1:-107||7|done
ver: target|EngGetEqual:5:-1:-107|ver|1|none
ver: control record|EngReadControl:1:-1:-11|ver|10|none
ver: target again|EngGetEqual:6:-1:-107|ver|10|none
ver: transaction|EngBeginBatch:1:-1:-6|ver|10|none
ver: version walk|EngGetNext:1:-1:-107|ver|10|none
ver: path|EngBuildDocPath:1:-1:-22|ver|10|none
ver: record 1|EngInsert:1:-1:-107|ver|10|none
ver: new record|EngInsert:2:-1:-105|ver|10|none
ver: profile|QL_update:1:-1:-110|ver|10|none
ver: commit|EngEndBatch:1:-1:-107|ver|10|none
ver: new path|EngCallOam.1:1:-1:-107|ver|10|none
ver: given path|EngCallOam.2:1:-1:-107|ver|10|nofile
ver: completion|EngCallOam.3:1:-1:-107|ver|20|file
ver: no fault||ver|0|done
TABLE

finish
