#!/bin/bash
# Billing N activity records (default 1 000 000, on N/10 documents with a
# client and a matter each) with QIWINBILL, against the sqlite3 shell writing
# the same join of activity and profiles as CSV to a file (decoding the same
# record bytes in SQL), in the same run. Prints times, the ratio, and the peak
# memory of each; the billing is also run over N/10 records to show that its
# memory does not grow with the number of records.
#   bash bench/billing_bench.sh [BUILD_DIR] [N]
set -eu
BUILD=${1:-build}
N=${2:-1000000}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlbb.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8

# make_dataset DIR COUNT: COUNT activity records over COUNT/10 documents
# (document d has client C<d mod 997>, matter M<d>), as loaded history.
make_dataset() {
  local docs=$(($2 / 10))
  [ "$docs" -gt 0 ] || docs=1
  "$BIN/QLAdmin" create "$1" >/dev/null
  printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$1" users - >/dev/null
  awk -v n="$docs" 'BEGIN {
    print "DocNumber,type,author,name,Custom01,Custom02"
    for (i = 1; i <= n; i++) printf "%d,T%d,BENCH,Document %d,C%d,M%d\n", i, i % 7, i, i % 997, i
  }' >"$W/profiles.csv"
  "$BIN/QLAdmin" load "$1" profiles "$W/profiles.csv" >/dev/null
  awk -v n="$2" -v docs="$docs" 'BEGIN {
    print "DocNumber,time,user,text,version"
    for (i = 0; i < n; i++) printf "%d,%d,BENCH,Profile changed,1\n", i % docs + 1, 1700000000 + i
  }' >"$W/activity.csv"
  "$BIN/QLAdmin" load "$1" activity "$W/activity.csv" >/dev/null
}

# Seconds and peak resident kilobytes of one command.
measure() { /usr/bin/time -f '%e %M' -o "$W/time" "$@" </dev/null >/dev/null 2>&1; cat "$W/time"; }

# The same join in SQL: the record's little-endian numbers decoded from hex
# through a table of every two-byte value (the fastest decoding the shell
# has), its texts up to their NUL bytes, the profile by row id (= document
# number).
text() { printf "rtrim(CAST(substr(%s,%d,%d) AS TEXT),char(0))" "$1" "$2" "$3"; }
u32() { printf "((SELECT v FROM hx WHERE h = substr(%s,1,4)) + 65536 * (SELECT v FROM hx WHERE h = substr(%s,5,4)))" "$1" "$1"; }
cat >"$W/join.sql" <<SQL
CREATE TEMP TABLE hx(h TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;
WITH RECURSIVE n(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM n WHERE v < 65535)
INSERT INTO hx SELECT printf('%02X%02X', v & 255, v >> 8), v FROM n;
SELECT strftime('%Y-%m-%dT%H:%M:%SZ', a.t, 'unixepoch'), a.u, a.d,
       $(text p.rec 309 11), $(text p.rec 320 11), a.x
FROM (SELECT id, $(u32 h1) AS d, $(u32 h2) AS t, $(text rec 9 9) AS u, $(text rec 18 29) AS x
      FROM (SELECT id, rec, hex(substr(rec, 1, 4)) AS h1, hex(substr(rec, 5, 4)) AS h2 FROM activity)) a
LEFT JOIN profiles p ON p.id = a.d ORDER BY a.id;
SQL
# The shell's floor: the same rows, texts, times and join, with the numbers
# the records hold taken from what this bench loaded instead of decoded.
floor_sql() {
  cat <<SQL
SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 1699999999 + a.id, 'unixepoch'), $(text a.rec 9 9),
       (a.id - 1) % $1 + 1, $(text p.rec 309 11), $(text p.rec 320 11), $(text a.rec 18 29)
FROM activity a LEFT JOIN profiles p ON p.id = (a.id - 1) % $1 + 1 ORDER BY a.id;
SQL
}

make_dataset "$W/ds" "$N"
floor_sql $((N / 10 > 0 ? N / 10 : 1)) >"$W/floor.sql"
read -r bill_s bill_kb < <(measure "$BIN/QIWINBILL" "/data=$W/ds" "/o=$W/bill.csv")
read -r sq_s sq_kb < <(measure sh -c "sqlite3 -csv '$W/ds/dataset.db' <'$W/join.sql' >'$W/sq.csv'")
read -r fl_s fl_kb < <(measure sh -c "sqlite3 -csv '$W/ds/dataset.db' <'$W/floor.sql' >'$W/floor.csv'")
lines=$(($(wc -l <"$W/bill.csv") - 1))
[ "$lines" = "$N" ] || { echo "QIWINBILL billed $lines records, not $N" >&2; exit 1; }
[ "$(wc -l <"$W/sq.csv")" = "$N" ] || { echo "sqlite3 wrote $(wc -l <"$W/sq.csv") lines" >&2; exit 1; }
# The same values (the shell quotes every text field and ends lines with CR LF).
for f in sq floor; do
  cmp -s <(sed 1d "$W/bill.csv") <(tr -d '"\r' <"$W/$f.csv") ||
    { echo "bill.csv and $f.csv differ:" >&2; diff <(sed 1d "$W/bill.csv") <(tr -d '"\r' <"$W/$f.csv") | head >&2; exit 1; }
done

SMALL=$((N / 10))
make_dataset "$W/small" "$SMALL"
read -r small_s small_kb < <(measure "$BIN/QIWINBILL" "/data=$W/small" "/o=$W/small.csv")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "activity records:                $N"
echo "QIWINBILL:                       ${bill_s} s, peak ${bill_kb} KB"
echo "sqlite3 -csv, the same join:     ${sq_s} s, peak ${sq_kb} KB"
echo "sqlite3 -csv, without decoding:  ${fl_s} s, peak ${fl_kb} KB"
echo "ratio QIWINBILL/sqlite3:         $(ratio "$bill_s" "$sq_s")"
echo "ratio QIWINBILL/sqlite3 floor:   $(ratio "$bill_s" "$fl_s")"
echo "QIWINBILL over $SMALL records:  ${small_s} s, peak ${small_kb} KB"
