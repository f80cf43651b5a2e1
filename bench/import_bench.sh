#!/bin/bash
# QLImpPro over N lines (default 100 000), each naming a 10 KB text file,
# against its baselines in alternating pairs (bench/pairs.bash):
#   plain:   into a document type that is not indexed, against cp of the same
#            files into one directory plus sqlite3 .import of the text file
#            into a plain table (aim: at most 2x);
#   indexed: into an indexed type, against that baseline plus a raw FTS5
#            insert of the same texts (the name and the file's text; aim: at
#            most 1.5x).
# Each run starts from a fresh copy of the same empty dataset (or nothing,
# for the baselines) at the same path. Then the peak memory of an import
# without files at SMALL and LARGE lines (defaults 10 000 and 1 000 000),
# which must be flat. QL_IMPORT_PERF=1 also records a perf profile of an
# indexed import of 10 000 lines (perf must be installed).
#   bash bench/import_bench.sh [BUILD_DIR] [N] [PAIRS] [SMALL] [LARGE]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
N=${2:-100000}
PAIRS=${3:-5}
SMALL=${4:-10000}
LARGE=${5:-1000000}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlib.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8
. "$HERE/pairs.bash"
. "$HERE/datasets.bash"

# The dataset: the user, a plain and an indexed type, an indexed application.
empty_dataset "$W/empty"
printf 'code,description,retention_days,retention_action,index,maxversions\nPLAIN,Not indexed,0,,N,0\nINDEXED,Indexed,0,,Y,0\n' \
  | "$BIN/QLAdmin" load "$W/empty" doctypes - >/dev/null
printf 'code,description,index,retrieve\nWORD,Word processor,Y,\n' | "$BIN/QLAdmin" load "$W/empty" applications - >/dev/null
printf 'type,1\ncreator,"BENCH"\napplication,"WORD"\nname,2\npath,3\n' >"$W/def.txt"

# The files: N texts of 10 KB (words that differ from file to file), and the
# text files that list them for each type.
mkdir -p "$W/src"
awk -v n="$N" -v s="$W/src" -v w="$W" 'BEGIN {
  srand(7)
  for (k = 0; k < 500; k++) word[k] = sprintf("w%x%c%c", k, 97 + k % 26, 97 + int(k / 26) % 26)
  for (i = 1; i <= n; i++) {
    f = s "/" i ".txt"; text = "Document " i "\n"
    while (length(text) < 10240) text = text word[int(rand() * 500)] " "
    printf "%s\n", substr(text, 1, 10239) > f; close(f)
    printf "PLAIN,Bench document %d,%s\n", i, f > (w "/plain.txt")
    printf "INDEXED,Bench document %d,%s\n", i, f > (w "/indexed.txt")
  }
}'
sync

# The baselines: the copies and the list into SQLite; and the same texts into
# FTS5 besides, as the engine indexes them (name and text).
cat >"$W/baseline.sh" <<SH
set -e
mkdir "$W/copies"
cp -r "$W/src/." "$W/copies/"
sqlite3 "$W/base.db" "CREATE TABLE lines (type TEXT, name TEXT, path TEXT);" ".mode csv" ".import $W/plain.txt lines"
if [ "\${1:-}" = fts ]; then
  sqlite3 "$W/base.db" "CREATE VIRTUAL TABLE t USING fts5(name, body);" \\
    "INSERT INTO t (name, body) SELECT name, readfile(path) FROM lines;"
fi
SH
prepare='rm -rf "$W/copies" "$W/base.db"; fresh_copy "$W/empty" "$W/ds"; sync'
stored() { [ "$(sqlite3 "$W/ds/dataset.db" "SELECT count(*) FROM profiles")" = "$N" ]; }
copied() { [ "$(ls "$W/copies" | wc -l)" = "$N" ] && [ "$(sqlite3 "$W/base.db" "SELECT count(*) FROM lines")" = "$N" ]; }
indexed() { stored && [ "$(sqlite3 "$W/ds/dataset.db" "SELECT count(*) FROM doc_text_docsize")" = "$N" ]; }
fts_done() { copied && [ "$(sqlite3 "$W/base.db" "SELECT count(*) FROM t")" = "$N" ]; }

if [ "${QL_IMPORT_PERF:-0}" = 1 ]; then
  # The first 10 000 lines of the indexed import, with the call stacks
  # unwound from DWARF (SQLite is built without frame pointers).
  eval "$prepare"
  head -n 10000 "$W/indexed.txt" >"$W/perf.txt"
  perf record -F 499 --call-graph dwarf,16384 -o "$W/perf.data" "$BIN/QLImpPro" "$W/perf.txt" \
    "$W/def.txt" "/data=$W/ds" </dev/null >/dev/null 2>&1
  perf report -i "$W/perf.data" --children --sort symbol --stdio -g none 2>/dev/null \
    | grep -v '^#' | grep '%' | grep -v ' 0x0' | head -60
fi

pair_bench "QLImpPro $N lines with 10 KB files, type not indexed / cp + sqlite3 .import" "$PAIRS" \
  "$prepare" stored copied \
  -- "$BIN/QLImpPro" "$W/plain.txt" "$W/def.txt" "/data=$W/ds" \
  -- bash "$W/baseline.sh"
pair_bench "QLImpPro $N lines with 10 KB files, indexed type / cp + sqlite3 .import + FTS5 insert" "$PAIRS" \
  "$prepare" indexed fts_done \
  -- "$BIN/QLImpPro" "$W/indexed.txt" "$W/def.txt" "/data=$W/ds" \
  -- bash "$W/baseline.sh" fts
rm -rf "$W/copies" "$W/ds" "$W/base.db" "$W/src"

# Memory: an import without files over SMALL and LARGE lines.
printf 'type,1\ncreator,"BENCH"\nname,2\n' >"$W/nofile.def"
mem() {
  local n=$1
  fresh_copy "$W/empty" "$W/m"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "PLAIN,Line %d of the memory run\n", i }' >"$W/m.txt"
  /usr/bin/time -f '%e %M' -o "$W/time" "$BIN/QLImpPro" "$W/m.txt" "$W/nofile.def" "/data=$W/m" \
    </dev/null >/dev/null 2>&1
  cat "$W/time"
  rm -rf "$W/m" "$W/m.txt"
}
read -r small_s small_kb < <(mem "$SMALL")
read -r large_s large_kb < <(mem "$LARGE")
pair_summary
awk -v a="$small_kb" -v b="$large_kb" -v sn="$SMALL" -v ln="$LARGE" -v ss="$small_s" -v ls="$large_s" \
  'BEGIN { printf "QLImpPro without files: peak %d KB at %d lines (%.2f s), %d KB at %d lines (%.2f s): %.2fx\n", a, sn, ss, b, ln, ls, b / a }'
