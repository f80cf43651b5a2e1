#!/bin/bash
# The Debian package: built with the build's CPack configuration ($1), it
# holds every program, manual page and document, declares its libraries,
# passes lintian without an error, and works unpacked into a scratch root:
# QLAdmin makes the demo dataset there, QLPrnPro and QLChgPro run on it, all
# with the strings file from the package's share/quillon. `cmake --install`
# into a prefix works the same way. (Registered by cmake/QuillonPackage.cmake.)
. "$QL_SOURCE_DIR/tests/lib.sh"
. "$QL_SOURCE_DIR/tests/man/render.bash"
CONFIG=$1
BUILD=$(dirname "$CONFIG")

cpack --config "$CONFIG" -B "$T/pkg" >"$T/cpack.out" 2>&1
rc=$?
expect_rc "cpack" 0
deb=$(ls "$T"/pkg/quillon_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] && ok "package built" || { fail "package built" "$(tail -n 20 "$T/cpack.out")"; finish; exit; }

# Control fields: the SQLite runtime among the dependencies.
dpkg-deb -f "$deb" Package Depends >"$T/control"
expect_grep "package name" "Package: quillon" "$T/control"
expect_grep "depends on the SQLite runtime" "libsqlite3-0" "$T/control"

# Contents: every program of the build, every page, the documents; no test drivers.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$T/contents"
expected=$(
  cut -f1 "$BUILD/man/programs.txt" | sed 's|^|/usr/bin/|'
  for src in "$QL_SOURCE_DIR"/man/*.[1-9].md; do
    page=$(basename "$src" .md); echo "/usr/share/man/man${page##*.}/$page.gz"
  done
  echo /usr/share/quillon/QUILLON.CTX
  for doc in README.md QLAdmin.md copyright changelog.gz; do echo "/usr/share/doc/quillon/$doc"; done
)
missing=$(grep -vxF -f "$T/contents" <<<"$expected")
[ -z "$missing" ] && ok "contents" || fail "contents" "missing from the package: $missing"
grep -q 'ql-test-\|ql-switches-\|ql-mangen' "$T/contents" \
  && fail "no test drivers" "$(grep 'ql-test-\|ql-switches-\|ql-mangen' "$T/contents")" || ok "no test drivers"

# lintian: no error (warnings and notes are shown in the log).
if command -v lintian >/dev/null; then
  lintian "$deb" >"$T/lintian" 2>&1
  cat "$T/lintian" >&2
  grep -q '^E:' "$T/lintian" && fail "lintian" "$(grep '^E:' "$T/lintian")" || ok "lintian"
else
  fail "lintian" "lintian is not installed (make deps installs it)"
fi

# Unpacked into a scratch root, the programs find the packaged strings file:
# nothing beside them, nothing in the working directory or on the PATH.
ROOT=$T/root
dpkg -x "$deb" "$ROOT"
BIN=$ROOT/usr/bin
[ ! -e "$BIN/QUILLON.CTX" ] && ok "no strings beside the programs" || fail "no strings beside the programs" "$BIN/QUILLON.CTX"
mkdir -p "$T/work"
cd "$T/work"
export PATH=/usr/bin:/bin
# run-demo.sh: QLAdmin create, set, load, check; QLPrnPro pages and
# summaries; QLChgPro with file moves; QLAdmin check.
QL_DEMO_DIR="$T/demo" sh "$QL_SOURCE_DIR/examples/demo/run-demo.sh" "$ROOT/usr" >"$T/demo.out" 2>"$T/demo.err"
rc=$?
expect_rc "demo from the package" 0
expect_grep "dataset made by the packaged QLAdmin" "$T/demo: no problems found" "$T/demo.err"
expect_grep "QLPrnPro summary" "... 310 documents in $T/demo/summary.txt" "$T/demo.out"
expect_grep "QLChgPro log" "Field: type  Changed from: MEMO to LETTER" "$T/demo/chg.log"
run_root() { local prog=$1; shift; "$BIN/$prog" "$@" </dev/null >"$T/out" 2>"$T/err"; rc=$?; }
run_root QLPrnPro 1001 "/data=$T/demo" /user=ABAKER /nopro
expect_rc "QLPrnPro from the package" 0
expect_grep "QLPrnPro uses the packaged strings" "Dataset: DEMO  Document Number: 1001" "$T/out"
# Without the packaged strings file they stop: that was the file they used.
mv "$ROOT/usr/share/quillon/QUILLON.CTX" "$T/strings.moved"
run_root QLPrnPro 1001 "/data=$T/demo" /user=ABAKER /nopro
expect_rc "QLPrnPro without strings" 5
expect_grep "QLPrnPro names the missing strings" "ERROR: Couldn't find QL strings file ()." "$T/out"
run_root QLAdmin create "$T/other"
expect_rc "QLAdmin without strings" 2
mv "$T/strings.moved" "$ROOT/usr/share/quillon/QUILLON.CTX"

# Every packaged page renders with man -l, without a warning.
for page in "$ROOT"/usr/share/man/man*/*.gz; do
  expect_page_renders "packaged $(basename "$page")" "$page"
done

# cmake --install into a prefix: the same layout, and it works there too.
cmake --install "$BUILD" --prefix "$T/prefix" >"$T/install.out" 2>&1
rc=$?
expect_rc "cmake --install" 0
[ -f "$T/prefix/share/quillon/QUILLON.CTX" ] && [ -x "$T/prefix/bin/QLChgPro" ] \
  && [ -f "$T/prefix/share/man/man1/QLChgPro.1.gz" ] && ok "install layout" \
  || fail "install layout" "$(find "$T/prefix" | head -n 40)"
"$T/prefix/bin/QLAdmin" create "$T/prefixed" >"$T/out" 2>"$T/err"
rc=$?
expect_rc "QLAdmin from the prefix" 0
finish
