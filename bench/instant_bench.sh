#!/usr/bin/env bash
# New instances of a ruled program started while --headless runs: as root
# (the kernel's exec events) and as uid 65534 (the look once a second).
# Each instance times itself from its start to its pinning (qv_pin_probe);
# prints min / median / max over 50 instances started at random moments, and
# the share of 200 short jobs (0.2 to 2 s each) of a make -j pinned before
# they end.
#   instant_bench.sh QUORVANE PROBE
set -u

QV=$(realpath "$1")
PROBE=$(realpath "$2")

# shellcheck source=../tests/support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/support/harness.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || [ "$(nproc --all)" -lt 2 ]; then
  echo "needs root, setpriv and two processors"
  exit 1
fi
make_work instant-bench
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
chmod 0755 "$work"

# stats FILE: min / median / max of the numbers in it, one a line.
stats() { sort -g "$1" | awk '{v[NR]=$1} END {printf "%.1f / %.1f / %.1f ms (%d)\n", v[1], v[int((NR+1)/2)], v[NR], NR}'; }

run() {  # run WHO: root or nobody
  local who=$1 as=() dir="$work/$1" h i j
  [ "$who" = nobody ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  mkdir -p "$dir/folder" "$dir/runtime" "$dir/Bin" "$dir/build"
  cp "$PROBE" "$dir/Bin/Probe"
  chmod 0700 "$dir/runtime"
  [ "$who" = nobody ] && chown -R 65534:65534 "$dir"
  local probe="$dir/Bin/Probe"
  # Processor 1: mask 2, as the probe is told.
  XDG_RUNTIME_DIR="$dir/runtime" "${as[@]}" "$QV" --dir "$dir/folder" --set "$probe" 1 >/dev/null
  (cd "$dir" && XDG_RUNTIME_DIR="$dir/runtime" exec "${as[@]}" "$QV" --dir "$dir/folder" --headless) \
    >"$dir/out" 2>"$dir/err" &
  h=$!
  pids+=("$h")
  # Up once an instance is pinned (by its first pass, or what follows); the probe returns then.
  "${as[@]}" "$probe" 2 8000 >/dev/null
  : >"$dir/times"
  for ((i = 0; i < 50; i++)); do
    "${as[@]}" "$probe" 2 5000 >>"$dir/times"
    sleep "0.$((RANDOM % 900 + 100))"
  done
  local lost
  lost=$(grep -c -- '^-1' "$dir/times")
  grep -v -- '^-1' "$dir/times" >"$dir/pinned"
  echo "$who: exec to pinned, min / median / max: $(stats "$dir/pinned"), not pinned in 5 s: $lost"
  # A make -j of 200 short jobs, each through the shell as a compiler's is.
  {
    printf 'all:'
    for ((j = 0; j < 200; j++)); do printf ' j%d' "$j"; done
    printf '\n'
    for ((j = 0; j < 200; j++)); do
      printf 'j%d:\n\t@%s 2 %d --then-wait >>%s\n' "$j" "$probe" $((200 + RANDOM % 1801)) "$dir/jobs"
    done
  } >"$dir/build/Makefile"
  : >"$dir/jobs"
  [ "$who" = nobody ] && chown 65534:65534 "$dir/jobs" "$dir/build/Makefile"
  "${as[@]}" make -s -C "$dir/build" -j"$(($(nproc) * 2))"
  local ran pinned
  ran=$(wc -l <"$dir/jobs")
  pinned=$(grep -vc -- '^-1' "$dir/jobs")
  echo "$who: make -j$(($(nproc) * 2)) of $ran short jobs: $pinned pinned before they ended ($((pinned * 100 / ran)) %)"
  kill -TERM "$h"
  wait "$h"
}

run root
run nobody
