#!/bin/sh
# A program for the demo's QLCrePro run: writes the given files, one after
# the other under a heading each, into the new document's file (the last
# path it is given).
for last in "$@"; do :; done
for f in "$@"; do
  [ "$f" = "$last" ] && break
  printf '=== %s\n' "${f##*/}"
  cat "$f"
done >"$last"
