#!/usr/bin/env bash
# Figures of the resident program under its own Xvfb with trayer:
#  - resident memory when idle, beside a bare Qt Widgets program with the
#    same 40 controls and a tray icon (target: at most 1.15 times);
#  - time from start to the tray icon being embedded;
#  - CPU time over 60 idle seconds with 1000 other processes running, from
#    the threads' own run times (nanoseconds) beside the clock ticks; run as
#    root, once as root (new processes from the kernel's exec events) and
#    once as uid 65534 (from the look once a second).
#   ui_bench.sh QUORVANE BARE [IDLE_SECONDS]
set -u
QV=$(realpath "$1")
BARE=$(realpath "$2")
IDLE=${3:-60}
RUNS=5

# shellcheck source=../tests/support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/support/harness.sh"

make_work bench

start_display "$work" || exit 1
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
root=$(xwininfo -root | awk '/Window id:/{print $4}')
sleep 1

embedded() {  # embedded CLASS: a window of that class inside another window
  local w parent
  for w in $(xdotool search --class "$1" 2>/dev/null); do
    parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/{print $4}')
    [ -n "$parent" ] && [ "$((parent))" -ne "$((root))" ] && return 0
  done
  return 1
}
rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$1/status"; }
pss_kb() { awk '/^Pss:/{print $2}' "/proc/$1/smaps_rollup" 2>/dev/null; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
run_ns() {  # the run time of every thread of the process, in ns
  local t sum=0 ns
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null && sum=$((sum + ns))
  done
  echo "$sum"
}

# 100 rules that match nothing, the program's rules unless a start names others
# (the substitution drops the last line end, which is put back).
hundred=$(for ((r = 0; r < 100; r++)); do printf '/nonexistent/app%d|0001\r\n' "$r"; done)$'\n'
# start_prog EXE CLASS: starts it in a fresh folder, waits for its icon; sets $prog and $embed_ms
as_user=()  # the command's start, to run the program as another user
start_prog() {  # start_prog EXE CLASS [RULES]
  local dir="$work/run-$RANDOM"
  mkdir -p "$dir"
  printf '%s' "${3:-$hundred}" >"$dir/data.txt"
  [ ${#as_user[@]} -gt 0 ] && chown -R 65534:65534 "$dir"
  local t0
  t0=$(now_ms)
  (cd "$dir" && exec "${as_user[@]}" "$1" >/dev/null 2>&1) &
  prog=$!
  pids+=("$prog")
  if poll 20 embedded "$2"; then embed_ms=$(($(now_ms) - t0)); else embed_ms=-1; fi
}
stop_prog() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

qv_class=$(basename "$QV")
bare_class=$(basename "$BARE")

echo "== time from start to tray icon embedded ($RUNS runs each, ms)"
for which in QV BARE; do
  exe=${!which}
  class=$qv_class
  [ $which = BARE ] && class=$bare_class
  times=()
  for i in $(seq $RUNS); do
    start_prog "$exe" "$class"
    times+=("$embed_ms")
    stop_prog "$prog"
    sleep 0.3
  done
  printf '%-10s %s\n' "$(basename "$exe")" "${times[*]}"
done

echo "== resident memory, idle 5 s after the icon is embedded (kB)"
start_prog "$QV" "$qv_class"
q=$prog
start_prog "$BARE" "$bare_class"
b=$prog
sleep 5
qr=$(rss_kb "$q"); br=$(rss_kb "$b")
qp=$(pss_kb "$q"); bp=$(pss_kb "$b")
printf 'quorvane  RSS %6d  PSS %6d\n' "$qr" "$qp"
printf 'bare      RSS %6d  PSS %6d\n' "$br" "$bp"
awk -v a="$qr" -v b="$br" 'BEGIN{printf "RSS ratio quorvane/bare: %.3f (target <= 1.15)\n", a / b}'
stop_prog "$b"

echo "== CPU time over $IDLE idle seconds with 1000 other processes"
others=()
for i in $(seq 1000); do
  sleep 3600 &
  others+=($!)
done
pids+=("${others[@]}")
sleep 2
tck=$(getconf CLK_TCK)
procs=(/proc/[0-9]*)
echo "processes on the machine: ${#procs[@]}"
idle_cpu() {  # idle_cpu PID LABEL
  local c0 c1 n0 n1
  c0=$(cpu_ticks "$1")
  n0=$(run_ns "$1")
  sleep "$IDLE"
  c1=$(cpu_ticks "$1")
  n1=$(run_ns "$1")
  awk -v d=$((c1 - c0)) -v t="$tck" -v s="$IDLE" -v l="$2" -v n=$((n1 - n0)) \
    'BEGIN{printf "%s: %.1f ms CPU over %d s (%.3f%% of one processor; %d ms in clock ticks)\n",
           l, n / 1e6, s, n / 1e7 / s, d * 1000 / t}'
}
idle_cpu "$q" "100 rules, none matches"
printf 'quorvane RSS after: %d kB\n' "$(rss_kb "$q")"
stop_prog "$q"
if [ "$(id -u)" -eq 0 ] && [ "${QV_BENCH_AS_ROOT_ONLY:-0}" != 1 ]; then
  # A user's copy has no exec events: it looks for new processes once a second.
  chmod o+rx "$work"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent XDG_RUNTIME_DIR=)
  start_prog "$QV" "$qv_class"
  as_user=()
  q=$prog
  sleep 2
  idle_cpu "$q" "100 rules, none matches, as uid 65534 (the look)"
  stop_prog "$q"
fi

# Every one of the 1000 has a rule, already met: a mask read each, no set.
sleep_exe=$(readlink "/proc/${others[0]}/exe")
mask=$(awk '/^Cpus_allowed:/{gsub(",", "", $2); print $2}' "/proc/${others[0]}/status")
start_prog "$QV" "$qv_class" "$(printf '%s|%04x\r\n' "$sleep_exe" "$((16#$mask))")"
q=$prog
sleep 2
idle_cpu "$q" "a rule for all 1000 ($sleep_exe)"
stop_prog "$q"
for p in "${others[@]}"; do kill "$p" 2>/dev/null; done
for p in "${others[@]}"; do wait "$p" 2>/dev/null || true; done
