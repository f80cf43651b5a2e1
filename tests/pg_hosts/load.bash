# The mixed load of many hosts on one dataset, and the checks of what it
# left (sourced after netns.bash). On every host four processes at once:
# two QLChgPro runs (each changing a custom field of its own, round after
# round, over lists that overlap its neighbours' and reach into the
# documents being imported), one QLImpPro run and one QLPrnPro run (round
# after round). Each process has its own runtime directory, as a user of
# its own machine would.
#
# Needs $BIN (the programs), $W (a scratch directory under /tmp, short), and
# the functions ok NAME / fail NAME WHY.
#
#   load_dataset DIR CONNINFO N   a dataset on the server: the user BENCH,
#                                 the type PLAIN, N profiles without files
#   load_run DIR HOSTS ROUNDS N LINES LIMIT
#                                 the load; every process is killed after
#                                 LIMIT seconds (a hang or a deadlock fails)
#   load_check DIR HOSTS N LINES  the checks: no lost update, only -110
#                                 conflicts, imports whole, prints whole,
#                                 no lost connection, QLAdmin check clean

load_dataset() {
  local dir=$1 server=$2 n=$3
  "$BIN/QLAdmin" create "$dir" --postgresql "$server" >"$W/admin.out" 2>&1 &&
    printf 'code,fullname\nBENCH,Bench User\n' | "$BIN/QLAdmin" load "$dir" users - >>"$W/admin.out" 2>&1 &&
    printf 'code,description,retention_days,retention_action,index,maxversions\nPLAIN,Not indexed,0,,N,0\n' |
      "$BIN/QLAdmin" load "$dir" doctypes - >>"$W/admin.out" 2>&1 &&
    awk -v n="$n" 'BEGIN {
      print "DocNumber,type,author,name"
      for (i = 1; i <= n; i++) printf "%d,PLAIN,BENCH,Document %d of many hosts\n", i, i
    }' | "$BIN/QLAdmin" load "$dir" profiles - >>"$W/admin.out" 2>&1 || {
    echo "the dataset cannot be made:" >&2
    cat "$W/admin.out" >&2
    return 1
  }
  # Each profile's file where its Location and File say.
  "$BIN/QLAdmin" dump "$dir" profiles | awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    { print $col["Location"] $col["File"] }' >"$W/files.txt"
  sed 's,/[^/]*$,,' "$W/files.txt" | sort -u | xargs -r mkdir -p
  awk '{ print "the file of " $0 >$0; close($0) }' "$W/files.txt"
}

# The list of changer C (1..2*HOSTS) of N profiles: a window of 3/8 of them
# that starts C-1 eighths on (wrapping round), so every profile is in the
# lists of about three changers, and every list goes on into the imports.
_changer_list() {
  local c=$1 hosts=$2 n=$3 changers=$((2 * $2))
  local step=$((n / changers)) width=$((3 * n / 8))
  local from=$(((c - 1) * step + 1)) to
  to=$((from + width - 1))
  if [ "$to" -le "$n" ]; then
    echo "$from-$to $((n + 1))-"
  else
    echo "1-$((to - n)) $from-$n $((n + 1))-"
  fi
}

# One process on host H, in the background: its runtime directory, its
# output and exit code under $W/p/NAME. The PIDs are kept in LOAD_PIDS.
LOAD_PIDS=()
_load_start() {
  local h=$1 name=$2
  shift 2
  mkdir -p "$W/p/$name/run"
  (
    host_run "$h" env XDG_RUNTIME_DIR="$W/p/$name/run" TMPDIR="$W/p/$name/run" "$@"
  ) &
  LOAD_PIDS+=($!)
}

load_run() {
  local dir=$1 hosts=$2 rounds=$3 n=$4 lines=$5 limit=$6 h c k
  export BIN
  LOAD_ROUNDS=$rounds
  rm -rf "$W/p"
  mkdir -p "$W/p"
  printf 'type,"PLAIN"\ncreator,"BENCH"\nname,1\npath,2\n' >"$W/imp.def"
  for h in $(seq "$hosts"); do
    # The importer's files and its list.
    mkdir -p "$W/src$h"
    awk -v n="$lines" -v h="$h" -v s="$W/src$h" 'BEGIN {
      for (i = 1; i <= n; i++) {
        f = s "/f" i ".txt"
        printf "text %d of host %d\n", i, h >f
        close(f)
        printf "Import %d of host %d,%s\n", i, h, f
      }
    }' >"$W/imp$h.txt"
  done
  LOAD_PIDS=()
  for h in $(seq "$hosts"); do
    for k in 1 2; do
      c=$((2 * (h - 1) + k))
      _load_start "$h" "chg$c" timeout -s KILL "$limit" bash -c '
        dir=$1 c=$2 h=$3 rounds=$4 out=$5; shift 5
        field=$(printf "Custom%02d" "$c")
        for ((r = 1; r <= rounds; r++)); do
          "$BIN/QLChgPro" /nc /user=BENCH "/data=$dir" "/chg=$field,*,H${h}C${c}R$r" \
            "/log=$out/log$r" "/err=$out/err$r" "$@" </dev/null >"$out/out$r" 2>&1
          echo "$?" >"$out/rc$r"
        done' changer "$dir" "$c" "$h" "$rounds" "$W/p/chg$c" $(_changer_list "$c" "$hosts" "$n")
    done
    _load_start "$h" "imp$h" timeout -s KILL "$limit" bash -c '
      "$BIN/QLImpPro" "$2" "$3" /user=BENCH "/data=$1" "/log=$4/log" "/err=$4/err" "/fail=$4/fail" \
        </dev/null >"$4/out" 2>&1
      echo "$?" >"$4/rc"' importer "$dir" "$W/imp$h.txt" "$W/imp.def" "$W/p/imp$h"
    _load_start "$h" "prn$h" timeout -s KILL "$limit" bash -c '
      dir=$1 rounds=$2 out=$3
      for ((r = 1; r <= rounds; r++)); do
        "$BIN/QLPrnPro" 1- /sum /user=BENCH "/data=$dir" "/o=$out/sum$r" </dev/null >"$out/out$r" 2>&1
        echo "$?" >"$out/rc$r"
      done' printer "$dir" "$rounds" "$W/p/prn$h"
  done
  local pid
  for pid in "${LOAD_PIDS[@]}"; do wait "$pid"; done
  LOAD_PIDS=()
}

# Ends what load_run started and is still running (for the exit trap).
load_stop() {
  local pid
  for pid in "${LOAD_PIDS[@]}"; do
    pkill -KILL -P "$pid" 2>/dev/null
    kill -KILL "$pid" 2>/dev/null
  done
  LOAD_PIDS=()
}

load_check() {
  local dir=$1 hosts=$2 n=$3 lines=$4 c h f rounds
  local changers=$((2 * hosts))
  # Every round of every process ran to its end (an exit code written; a
  # process killed at the limit wrote none).
  local missing=""
  for f in "$W"/p/chg*/ "$W"/p/prn*/; do
    for ((r = 1; r <= LOAD_ROUNDS; r++)); do [ -s "$f/rc$r" ] || missing="$missing ${f%/}/rc$r"; done
  done
  for h in $(seq "$hosts"); do [ -s "$W/p/imp$h/rc" ] || missing="$missing imp$h"; done
  if [ -z "$missing" ]; then ok "every process ended within the limit"; else
    fail "every process ended within the limit (no deadlock, no hang)" "not ended:$missing"; fi

  # Changers: exit 0, or 20 when documents were passed over; every error a
  # -110 conflict ("Error trying to update document N" and its reason).
  local bad_rc="" bad_err="" conflicts=0 x
  for c in $(seq "$changers"); do
    for f in "$W/p/chg$c"/rc*; do
      x=$(cat "$f")
      [ "$x" = 0 ] || [ "$x" = 20 ] || bad_rc="$bad_rc chg$c/${f##*/}=$x"
    done
    for f in "$W/p/chg$c"/err*; do
      x=$(awk '
        /^Error trying to update document [0-9]+$/ { getline r; if (r == "  Error: (-1, -110) Record changed by another user") { n++; next } }
        { bad = 1 } END { print (bad ? "bad" : n + 0) }' "$f")
      if [ "$x" = bad ]; then bad_err="$bad_err $f"; else conflicts=$((conflicts + x)); fi
    done
  done
  if [ -z "$bad_rc" ]; then ok "changers: exit codes 0 or 20"; else fail "changers: exit codes 0 or 20" "$bad_rc"; fi
  if [ -z "$bad_err" ]; then ok "changers: every error a -110 conflict"; else
    fail "changers: every error a -110 conflict" "$(for f in $bad_err; do echo "$f:"; head -5 "$f"; done)"; fi
  LOAD_CONFLICTS=$conflicts

  # No lost update: every change each changer logged holds in the dataset
  # (its field is its own), and each round found the value its round
  # before had logged (an update overwritten in between would show there).
  "$BIN/QLAdmin" dump "$dir" profiles >"$W/final.csv" 2>"$W/dump.err" ||
    fail "dump of the profiles" "$(cat "$W/dump.err")"
  local lost changed=0 total=0
  lost=$(for c in $(seq "$changers"); do
    field=$(printf "Custom%02d" "$c")
    for ((r = 1; r <= LOAD_ROUNDS; r++)); do
      [ -f "$W/p/chg$c/log$r" ] && sed "s/^/$r /" "$W/p/chg$c/log$r"
    done | awk -v field="$field" -v c="$c" -v csv="$W/final.csv" '
      BEGIN {
        FS = ","
        while ((getline line < csv) > 0) {
          n = split(line, f, ",")
          if (!hdr) { for (i = 1; i <= n; i++) col[tolower(f[i])] = i; hdr = 1; continue }
          final[f[col["docnumber"]]] = f[col[tolower(field)]]
        }
        FS = " "
      }
      # "R Doc: N Field: F  Changed from: OLD to NEW" (an empty OLD at first)
      {
        doc = $3; changes++
        if (match($0, /Changed from: .* to /)) {
          old = substr($0, RSTART + 14, RLENGTH - 18); new = substr($0, RSTART + RLENGTH)
        }
        if ((doc in last) && last[doc] != old) { printf "chg%d: document %d changed from \"%s\", but it had logged \"%s\"\n", c, doc, old, last[doc] }
        last[doc] = new
      }
      END {
        for (d in last) if (final[d] != last[d])
          printf "chg%d: document %d holds \"%s\" in %s, but the change to \"%s\" was logged\n", c, d, final[d], field, last[d]
        print "changes " changes + 0 > "/dev/stderr"
      }' 2>>"$W/changes.count"
  done)
  LOAD_CHANGES=$(awk '{ s += $2 } END { print s + 0 }' "$W/changes.count")
  rm -f "$W/changes.count"
  if [ -z "$lost" ] && [ "$LOAD_CHANGES" -gt 0 ]; then ok "no lost update ($LOAD_CHANGES changes logged)"; else
    fail "no lost update" "changes logged: $LOAD_CHANGES; $(echo "$lost" | head -20)"; fi

  # Imports: each line a document, numbers drawn once across the hosts, and
  # every imported document in the dataset.
  local imp_bad=""
  for h in $(seq "$hosts"); do
    [ "$(cat "$W/p/imp$h/rc" 2>/dev/null)" = 0 ] || imp_bad="$imp_bad imp$h: exit $(cat "$W/p/imp$h/rc" 2>/dev/null), $(head -c 300 "$W/p/imp$h/err" 2>/dev/null);"
    [ "$(grep -c '^Profile [0-9]* added for file ' "$W/p/imp$h/log" 2>/dev/null)" = "$lines" ] ||
      imp_bad="$imp_bad imp$h: $(grep -c '^Profile' "$W/p/imp$h/log" 2>/dev/null) of $lines lines in the success log;"
  done
  local numbers
  numbers=$(cat "$W"/p/imp*/log 2>/dev/null | sed -n 's/^Profile \([0-9]*\) added .*/\1/p' | sort -n)
  [ "$(printf '%s\n' "$numbers" | uniq -d | head -1)" = "" ] || imp_bad="$imp_bad a document number given twice;"
  local stored
  stored=$(awk -F, -v n="$n" 'NR > 1 && $1 + 0 > n { print $1 + 0 }' "$W/final.csv" | sort -n)
  [ "$stored" = "$numbers" ] || imp_bad="$imp_bad the imported documents and the dataset's new ones differ;"
  if [ -z "$imp_bad" ]; then ok "imports: $((hosts * lines)) documents, each number once"; else
    fail "imports whole" "$imp_bad"; fi

  # Prints: exit 0 and every profile there at the start (two lines each,
  # and a header line) in every summary.
  local prn_bad=""
  for f in "$W"/p/prn*/rc*; do
    [ "$(cat "$f")" = 0 ] || prn_bad="$prn_bad $f=$(cat "$f") ($(head -c 300 "${f%/rc*}/out${f##*/rc}"));"
    x=$(wc -l <"${f%/rc*}/sum${f##*/rc}" 2>/dev/null || echo 0)
    [ "$x" -ge $((2 * n + 1)) ] || prn_bad="$prn_bad ${f%/rc*}/sum${f##*/rc}: $x lines;"
  done
  if [ -z "$prn_bad" ]; then ok "prints: every summary whole"; else fail "prints whole" "$prn_bad"; fi

  # No lost connection anywhere, no deadlock on the server.
  local said
  said=$(grep -rl -i --include='out*' --include='err*' --include=fail "lost\|connection" "$W/p" 2>/dev/null | head -5)
  if [ -z "$said" ]; then ok "no lost connection"; else
    fail "no lost connection" "$(for f in $said; do echo "$f:"; grep -i "lost\|connection" "$f" | head -3; done)"; fi

  if "$BIN/QLAdmin" check "$dir" >"$W/check.out" 2>&1; then ok "QLAdmin check clean"; else
    fail "QLAdmin check clean" "$(head -20 "$W/check.out")"; fi
}
