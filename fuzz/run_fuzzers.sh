#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (make fuzz) side by side for a time.
#   fuzz/run_fuzzers.sh BUILD SECONDS [NAME...]
# Each target starts from its corpus in the tree; what it finds new goes to
# BUILD/fuzz/work/NAME (the tree is never written), crashes and their inputs
# to BUILD/fuzz/artifacts/NAME/. Prints each target's final statistics and
# ends with 1 when any target found a crash, a leak or a hang.
set -u
# The build directory as an absolute path: a target may change its working
# directory (into a scratch directory of its own).
build=$(cd "$1" && pwd) seconds=$2; shift 2
list="$build/fuzz/targets.txt"
[ -f "$list" ] || { echo "no $list: configure the fuzz build first" >&2; exit 2; }
jobs=${FUZZ_JOBS:-$(nproc)}
status=0
pids=()
names=()
while IFS=$'\t' read -r name corpus; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ]; then
    case " $* " in *" $name "*) ;; *) continue ;; esac
  fi
  work="$build/fuzz/work/$name" art="$build/fuzz/artifacts/$name"
  mkdir -p "$work" "$art"
  # `times` adds the CPU time the target used (the children's line).
  ( "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$art/" "$work" "$corpus"
    rc=$?; times; exit $rc ) >"$build/fuzz/$name.log" 2>&1 &
  pids+=($!) names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done <"$list"
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then r=ok; else r=FAILED; status=1; fi
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/$name.log" | grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$build/fuzz/$name.log" | grep -o '[0-9]*$')
  cpu=$(tail -n 1 "$build/fuzz/$name.log" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } printf "%.1f", n / 60 }')
  printf '%-24s %-7s %12s executions %8s/s %8s CPU-minutes\n' "$name" "$r" "${execs:-?}" "${rate:-?}" "${cpu:-?}"
  [ "$r" = ok ] || tail -n 30 "$build/fuzz/$name.log"
done
exit $status
