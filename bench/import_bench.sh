#!/bin/bash
# QLImpPro over N lines (default 100 000), each naming a 10 KB text file, in
# the same run as its baselines:
#   plain:   into a document type that is not indexed, against cp of the same
#            files into one directory plus sqlite3 .import of the text file
#            into a plain table (aim: at most 2x);
#   indexed: into an indexed type, against that baseline plus a raw FTS5
#            insert of the same texts (the name and the file's text; aim: at
#            most 1.5x).
# Then peak memory at SMALL and LARGE lines (defaults 10 000 and 1 000 000)
# of an import without files (one profile per line), which must be flat.
# Prints times, ratios and peak memory. QL_IMPORT_PERF=1 also records a
# perf profile of the plain import (perf must be installed).
#   bash bench/import_bench.sh [BUILD_DIR] [N] [SMALL] [LARGE]
set -eu
BUILD=${1:-build}
N=${2:-100000}
SMALL=${3:-10000}
LARGE=${4:-1000000}
BIN=$(cd "$BUILD/bin" && pwd)
W=$(mktemp -d /tmp/qlib.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W TMPDIR=$W LC_ALL=C.UTF-8

# Seconds and peak resident kilobytes of one command.
measure() { /usr/bin/time -f '%e %M' -o "$W/time" "$@" </dev/null >"$W/measure.out" 2>&1; cat "$W/time"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }

# make_dataset DIR: the users, a plain and an indexed type, an indexed
# application.
make_dataset() {
  "$BIN/QLAdmin" create "$1" >/dev/null
  printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$1" users - >/dev/null
  printf 'code,description,retention_days,retention_action,index,maxversions\nPLAIN,Not indexed,0,,N,0\nINDEXED,Indexed,0,,Y,0\n' \
    | "$BIN/QLAdmin" load "$1" doctypes - >/dev/null
  printf 'code,description,index,retrieve\nWORD,Word processor,Y,\n' | "$BIN/QLAdmin" load "$1" applications - >/dev/null
}

# The files: N texts of 10 KB (words that differ from file to file), and the
# text files that list them for each type.
mkdir -p "$W/src"
awk -v n="$N" -v s="$W/src" 'BEGIN {
  srand(7)
  for (w = 0; w < 500; w++) word[w] = sprintf("w%x%c%c", w, 97 + w % 26, 97 + int(w / 26) % 26)
  for (i = 1; i <= n; i++) {
    f = s "/" i ".txt"; text = "Document " i "\n"
    while (length(text) < 10240) text = text word[int(rand() * 500)] " "
    printf "%s\n", substr(text, 1, 10239) > f; close(f)
    printf "PLAIN,Bench document %d,%s\n", i, f > (s "/../plain.txt")
    printf "INDEXED,Bench document %d,%s\n", i, f > (s "/../indexed.txt")
  }
}'
printf 'type,1\ncreator,"BENCH"\napplication,"WORD"\nname,2\npath,3\n' >"$W/def.txt"
sync

# Baseline: the copies and the list into SQLite.
run_baseline() {
  rm -rf "$W/copies" "$W/base.db"
  mkdir "$W/copies"
  cp -r "$W/src/." "$W/copies/" && sqlite3 "$W/base.db" \
    "CREATE TABLE lines (type TEXT, name TEXT, path TEXT);" ".mode csv" ".import $W/plain.txt lines"
}
read -r base_s base_kb < <(measure bash -c "$(declare -f run_baseline); W=$W; run_baseline")
# The same texts into FTS5, as the engine indexes them (name and text).
read -r fts_s fts_kb < <(measure sqlite3 "$W/base.db" \
  "CREATE VIRTUAL TABLE t USING fts5(name, body);" \
  "INSERT INTO t (name, body) SELECT name, readfile(path) FROM lines;")

make_dataset "$W/ds"
if [ "${QL_IMPORT_PERF:-0}" = 1 ]; then
  perf record -g -o "$W/perf.data" "$BIN/QLImpPro" "$W/plain.txt" "$W/def.txt" "/data=$W/ds" \
    </dev/null >/dev/null 2>&1
  perf report -i "$W/perf.data" --no-children --sort symbol --stdio 2>/dev/null | grep -v '^#' | grep '%' | head -25
  rm -rf "$W/ds"
  make_dataset "$W/ds"
fi
read -r plain_s plain_kb < <(measure "$BIN/QLImpPro" "$W/plain.txt" "$W/def.txt" "/data=$W/ds" "/log=$W/plain.log")
[ "$(wc -l <"$W/plain.log")" = "$N" ] || { echo "plain import: $(wc -l <"$W/plain.log") of $N lines" >&2; tail "$W/measure.out" >&2; exit 1; }
read -r idx_s idx_kb < <(measure "$BIN/QLImpPro" "$W/indexed.txt" "$W/def.txt" "/data=$W/ds" "/log=$W/indexed.log")
[ "$(wc -l <"$W/indexed.log")" = "$N" ] || { echo "indexed import: $(wc -l <"$W/indexed.log") of $N lines" >&2; exit 1; }
indexed=$(sqlite3 "$W/ds/dataset.db" "SELECT count(*) FROM doc_text_docsize")
[ "$indexed" = "$N" ] || { echo "indexed import: $indexed of $N documents in the text index" >&2; exit 1; }
rm -rf "$W/copies" "$W/ds" "$W/base.db"

# Memory: an import without files over SMALL and LARGE lines.
printf 'type,1\ncreator,"BENCH"\nname,2\n' >"$W/nofile.def"
mem() {
  local n=$1
  make_dataset "$W/m$n"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "PLAIN,Line %d of the memory run\n", i }' >"$W/m$n.txt"
  measure "$BIN/QLImpPro" "$W/m$n.txt" "$W/nofile.def" "/data=$W/m$n"
  rm -rf "$W/m$n" "$W/m$n.txt"
}
read -r small_s small_kb < <(mem "$SMALL")
read -r large_s large_kb < <(mem "$LARGE")

base_idx=$(sum "$base_s" "$fts_s")
echo "QLImpPro over $N lines with 10 KB files (same run):"
echo "  baseline cp + sqlite3 .import:        ${base_s} s"
echo "  plain import (type not indexed):      ${plain_s} s   $(ratio "$plain_s" "$base_s")x   (aim 2x)   peak ${plain_kb} KB"
echo "  baseline + raw FTS5 insert:           ${base_idx} s   (FTS5 ${fts_s} s)"
echo "  indexed import:                       ${idx_s} s   $(ratio "$idx_s" "$base_idx")x   (aim 1.5x)   peak ${idx_kb} KB"
echo "Peak memory without files: ${small_kb} KB at $SMALL lines (${small_s} s), ${large_kb} KB at $LARGE lines (${large_s} s): $(ratio "$large_kb" "$small_kb")x"
