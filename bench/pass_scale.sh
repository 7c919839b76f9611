#!/usr/bin/env bash
# BM_SideBySide of qv_process_bench at scale: over 1 000, 5 000 and 20 000
# idle processes of one thread and over 1 000 of 50 threads, or the sizes
# given (PROCESSESxTHREADS); prints min / median / max of most/floor,
# pass1/floor and floor_us for each.
#   pass_scale.sh BENCH [SIZE...]    (or QV_SCALE_SIZES="16000x1 17500x1")
# Each idle process has a thread of its own that watches its parent, so one
# of one thread takes two ids: 20 000 of them (40 000 ids) or 1 000 of 50 do
# not fit under a pid_max of 32768, and their start then fails with EAGAIN.
# As root, kernel.pid_max (and kernel.threads-max, if short) are raised for
# the run and put back on exit, and the benchmark's open-file limit is that
# of a service under systemd (hard 524288), so that the thread cache may
# hold a task folder for each process (half the limit above 1024). Without
# root a size that does not fit is skipped.
set -u

bench=$(realpath "$1")
shift
sizes=("$@")
# shellcheck disable=SC2206 # sizes split at spaces
[ ${#sizes[@]} -eq 0 ] && sizes=(${QV_SCALE_SIZES:-1000x1 5000x1 20000x1 1000x50})

root=0
[ "$(id -u)" -eq 0 ] && root=1
declare -A saved=()
restore() {
  local key
  for key in "${!saved[@]}"; do
    echo "${saved[$key]}" >"/proc/sys/kernel/$key" || echo "could not put back kernel.$key = ${saved[$key]}" >&2
  done
}
trap restore EXIT
trap 'exit 130' INT TERM

# raise KEY NEED [TO]: kernel.KEY to TO (else NEED) when below NEED, as
# root; false when it stays short.
raise() {
  local key=$1 need=$2 to=${3:-$2} now
  now=$(cat "/proc/sys/kernel/$key")
  [ "$now" -ge "$need" ] && return 0
  [ $root -eq 1 ] || return 1
  [ -n "${saved[$key]+set}" ] || saved[$key]=$now
  echo "$to" >"/proc/sys/kernel/$key"
}

# A hard limit is raised only with CAP_SYS_RESOURCE, which a container's
# root may lack: then the hard limit stands, shown beside each result.
[ $root -eq 1 ] && ulimit -Hn 524288 2>/dev/null
ulimit -Sn "$(ulimit -Hn)"
ulimit -Su "$(ulimit -Hu)" 2>/dev/null

# What the benchmark's JSON gives for one aggregate of BM_SideBySide.
pick() {  # pick FILE AGGREGATE COUNTER
  awk -v agg="$2" -v key="\"$3\":" '
    /"aggregate_name":/ { gsub(/[",]/, "", $2); name = $2 }
    $1 == key && name == agg { gsub(/,/, "", $2); printf "%.3g", $2; exit }' "$1"
}

out=$(mktemp -d)
trap 'rm -rf "$out"; restore' EXIT
for size in "${sizes[@]}"; do
  procs=${size%x*}
  threads=${size#*x}
  each=$threads
  [ "$each" -lt 2 ] && each=2
  live=$(awk '{ split($4, a, "/"); print a[2] }' /proc/loadavg)
  # The idle ones, the ten ruled instances of eight threads, what runs
  # already, and room for the rest of the machine meanwhile.
  need=$((procs * each + 80 + live + 4096))
  # pid_max as most 64-bit systems boot with, so that free ids stay plenty.
  if ! raise pid_max "$need" 4194304 || ! raise threads-max "$need"; then
    echo "$size: skipped, needs $need ids (pid_max $(cat /proc/sys/kernel/pid_max)); run as root"
    continue
  fi
  if ! QV_BENCH_IDLE=$procs QV_BENCH_THREADS=$threads "$bench" --benchmark_filter=SideBySide \
    --benchmark_format=json >"$out/$size.json" 2>"$out/$size.err"; then
    echo "$size: the benchmark failed:"
    tail -n 5 "$out/$size.err"
    continue
  fi
  grep -q 'did not start' "$out/$size.err" && echo "$size: some processes did not start"
  line="$size:"
  for counter in most/floor pass1/floor floor_us; do
    line+=" $counter $(pick "$out/$size.json" min "$counter") / $(pick "$out/$size.json" median "$counter") / $(pick "$out/$size.json" max "$counter")"
  done
  echo "$line (procs $(pick "$out/$size.json" median procs), pid_max $(cat /proc/sys/kernel/pid_max), open files $(ulimit -n))"
done
