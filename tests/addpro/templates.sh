#!/bin/bash
# File templates: shell wildcards on paths, taken in name order, regular
# files only, every template used (one that matches nothing is reported,
# and the run ends with exit code 20), each file named by its absolute
# path; a relative template and one with wildcards in its directory part.
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/addpro/addpro_fixture.bash"

add_dataset templates
for f in b.txt a.txt C.txt notes.doc .hidden.txt; do infile "$f"; done
mkdir -p "$IN/dir.txt" "$IN/sub" "$IN/sub2"
infile sub/x.txt
infile sub2/y.txt
ln -s "$IN/notes.doc" "$IN/link.txt"

# Three templates, the second matching nothing: the third is still used.
addpro /user=jsmith /type=memo /log="$T/ok.log" /err="$T/err.log" "$IN/*.txt" "$IN/*.pdf" \
  "$IN/notes.doc"
expect_rc "three templates: exit code 20 (a template matched no file)" 20
expect_out "three templates: transcript" "$ADD_BANNER
5 files: 5 added, 0 failed. 1 file template refused.
"
expect_file "three templates: the files in name order, directory and hidden file passed over" \
"Document 1 ($IN/C.txt) successfully added
Document 2 ($IN/a.txt) successfully added
Document 3 ($IN/b.txt) successfully added
Document 4 ($IN/link.txt) successfully added
Document 5 ($IN/notes.doc) successfully added
" "$T/ok.log"
expect_grep "three templates: the empty template in the error log" "$IN/*.pdf: no file matches." \
  "$T/err.log"
expect_text "three templates: the stored copies" \
"MEMO/0/00000001.001: file C.txt
MEMO/0/00000002.001: file a.txt
MEMO/0/00000003.001: file b.txt
MEMO/0/00000004.001: file notes.doc
MEMO/0/00000005.001: file notes.doc" "$(stored "$D")"
expect_text "three templates: profiles" \
"1,JSMITH,MEMO,JSMITH,PUBLIC,I,N,1
2,JSMITH,MEMO,JSMITH,PUBLIC,I,N,1
3,JSMITH,MEMO,JSMITH,PUBLIC,I,N,1
4,JSMITH,MEMO,JSMITH,PUBLIC,I,N,1
5,JSMITH,MEMO,JSMITH,PUBLIC,I,N,1" \
  "$(columns "$D" DocNumber creator type author security status InUse VersionNumber)"
expect_clean "three templates: QLAdmin check" "$D"

# Templates that match no file at all: each reported, nothing added.
add_dataset none
# (A template in a directory that does not exist is no path to the command
# line: it goes after "//".)
addpro /user=jsmith /type=memo "$IN/*.pdf" "$IN/nothing" // "$SHORT/nodir/*"
expect_rc "nothing matches: exit code" 20
expect_out "nothing matches: each template reported, the count" "$ADD_BANNER
$IN/*.pdf: no file matches.
$IN/nothing: no file matches.
$SHORT/nodir/*: no file matches.
0 files: 0 added, 0 failed. 3 file templates refused.
"
expect_text "nothing matches: no profile" 0 "$(profile_count)"
expect_clean "nothing matches: QLAdmin check" "$D"

# A relative template, with "." and ".." in it, and wildcards in its
# directory part: the logged paths are absolute, without them.
add_dataset relative
infile sub/one.txt
infile sub2/two.txt
infile sub2/three.doc
(cd "$IN/sub" && "$QL_BIN_DIR/QLAddPro" /data="$D" /user=jsmith /type=letter /log="$T/ok.log" \
  ./../sub2/./*.txt "../sub*/*.doc" "../*/o*" </dev/null >"$T/out" 2>&1)
rc=$?
expect_rc "relative templates: exit code" 0
expect_file "relative templates: absolute normalised paths" \
"Document 1 ($IN/sub2/two.txt) successfully added
Document 2 ($IN/sub2/three.doc) successfully added
Document 3 ($IN/sub/one.txt) successfully added
" "$T/ok.log"
expect_clean "relative templates: QLAdmin check" "$D"

finish
