# Alternating pairs: ours against a baseline, measured side by side.
# Sourced by the bench/*.sh scripts:
#
#   pair_bench LABEL PAIRS PREPARE CHECK_OURS CHECK_BASE -- OURS... -- BASE...
#
# runs PAIRS pairs; in each, PREPARE (a shell command, not timed: it puts a
# fresh copy of the data at the same path and syncs it) runs before OURS and
# again before BASE, and the order of the two alternates from pair to pair,
# so that neither side always runs on a warmer machine. CHECK_OURS and
# CHECK_BASE (shell commands, not timed; ":" for none) prove after each run
# that it did the work. Each run's wall time (EPOCHREALTIME) and peak
# resident size (/usr/bin/time) are kept, and its CPU time (user + system),
# which does not count the time spent waiting for the processor: on a busy
# machine the wall times of a pair can differ by more than the programs do.
# The summary line, printed last, gives the median ratio ours/baseline, its
# range over the pairs and the largest peak of each side, then the same for
# CPU time:
#
#   LABEL: ratio 1.23x (median of 5 pairs, range 1.18-1.31); ours 0.412 s 7480 KB, baseline 0.335 s 5900 KB; CPU ratio 1.20x (1.15-1.26)
#
# PAIR_RESULT holds "median low high ours_kb base_kb" afterwards.
# Needs $W, a scratch directory.

# Seconds (with microseconds), peak KB and CPU seconds (bash's time, in
# milliseconds) of one command into $_secs $_kb $_cpu.
_pair_time() {
  local start end TIMEFORMAT='%3U %3S'
  start=$EPOCHREALTIME
  { time /usr/bin/time -f '%M' -o "$W/.pair_kb" "$@" </dev/null >"$W/.pair_err" 2>&1; } \
    2>"$W/.pair_cpu" || {
    echo "pair_bench: failed: $*" >&2
    cat "$W/.pair_err" >&2
    return 1
  }
  end=$EPOCHREALTIME
  _secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
  _kb=$(tail -n 1 "$W/.pair_kb")
  _cpu=$(awk '{ printf "%.3f", $1 + $2 }' "$W/.pair_cpu")
}

# The median and the range of the numbers given.
_pair_stats() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}

pair_bench() {
  local label=$1 pairs=$2 prepare=$3 check_ours=$4 check_base=$5
  shift 5
  [ "$1" = "--" ] || { echo "pair_bench: -- OURS... -- BASE..." >&2; return 1; }
  shift
  local ours=() base=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  base=("$@")
  local ratios=() cpu_ratios=() ours_secs=() base_secs=() ours_kb=0 base_kb=0 i side o_s b_s o_c b_c
  for ((i = 1; i <= pairs; i++)); do
    for side in $([ $((i % 2)) = 1 ] && echo "ours base" || echo "base ours"); do
      eval "$prepare"
      if [ "$side" = ours ]; then
        _pair_time "${ours[@]}" || return 1
        o_s=$_secs
        o_c=$_cpu
        ((_kb > ours_kb)) && ours_kb=$_kb
        eval "$check_ours" || { echo "pair_bench: $label: our run did not do the work" >&2; return 1; }
      else
        _pair_time "${base[@]}" || return 1
        b_s=$_secs
        b_c=$_cpu
        ((_kb > base_kb)) && base_kb=$_kb
        eval "$check_base" || { echo "pair_bench: $label: the baseline did not do the work" >&2; return 1; }
      fi
    done
    ours_secs+=("$o_s")
    base_secs+=("$b_s")
    ratios+=("$(awk -v a="$o_s" -v b="$b_s" 'BEGIN { printf "%.4f", a / b }')")
    cpu_ratios+=("$(awk -v a="$o_c" -v b="$b_c" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
    printf '  %s pair %d: ours %.3f s, baseline %.3f s, ratio %.2f (CPU %.3f s / %.3f s)\n' "$label" \
      "$i" "$o_s" "$b_s" "${ratios[-1]}" "$o_c" "$b_c" >&2
  done
  local r o b c
  read -r -a r < <(_pair_stats "${ratios[@]}")
  read -r -a c < <(_pair_stats "${cpu_ratios[@]}")
  read -r -a o < <(_pair_stats "${ours_secs[@]}")
  read -r -a b < <(_pair_stats "${base_secs[@]}")
  PAIR_RESULT="${r[0]} ${r[1]} ${r[2]} $ours_kb $base_kb"
  PAIR_LINES+=("$(printf '%s: ratio %.2fx (median of %d pairs, range %.2f-%.2f); ours %s s %s KB, baseline %s s %s KB; CPU ratio %.2fx (%.2f-%.2f)' \
    "$label" "${r[0]}" "$pairs" "${r[1]}" "${r[2]}" "${o[0]}" "$ours_kb" "${b[0]}" "$base_kb" \
    "${c[0]}" "${c[1]}" "${c[2]}")")
}

# The summary lines of every pair_bench so far, last in the output.
PAIR_LINES=()
pair_summary() {
  echo
  printf '%s\n' "${PAIR_LINES[@]}"
}

# Puts a fresh copy of directory SRC at DST (removed first) and syncs it.
fresh_copy() {
  rm -rf "$2"
  cp -a "$1" "$2"
  find "$2" -type f -exec sync {} +
}
