#!/usr/bin/env bash
# The look's pace in a user's copy (uid 65534: no exec events), side by side
# in one run: copies that look every 1000, 250 and 100 ms (the benchmark's
# own setting QUORVANE_BENCH_LOOK_MS) beside the program's own pace (100 ms
# after a look that found new processes, else 1000 ms), each in --headless
# with 100 rules that match nothing and one for its own copy of the probe,
# while another process starts 0 and 750 programs a second:
# - short jobs of 100 and 500 ms (the probe's --spawn --then-wait): the
#   share pinned before they end, 20 of each for each copy;
# - processor time of each copy over 20 s (two passes), beside the exec
#   events the machine made meanwhile (others' builds count too), as the
#   benchmark's own listener (REFERENCE --count) hears them.
# QV_RUNS runs (3); each figure as min / median / max over them, then each
# copy's cost over the 1000 ms copy's, run by run. QV_OWN_PIDS=1 runs it all
# in a process id namespace of its own, where the looks see no starts but the
# benchmark's: a quiet machine on one that others' builds keep busy (the
# machine's starts counted are still the whole machine's).
#   look_bench.sh QUORVANE PROBE LOAD REFERENCE
set -u
if [ "${QV_OWN_PIDS:-}" = 1 ]; then
  QV_OWN_PIDS=0 exec unshare --pid --fork --mount-proc bash "${BASH_SOURCE[0]}" "$@"
fi

QV=$(realpath "$1")
PROBE=$(realpath "$2")
LOAD=$(realpath "$3")
REF=$(realpath "$4")
runs=${QV_RUNS:-3}

here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../tests/support/harness.sh
. "$here/../tests/support/harness.sh"
# shellcheck source=cost.sh
. "$here/cost.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || [ "$(nproc --all)" -lt 2 ]; then
  echo "needs root, setpriv and two processors"
  exit 1
fi
make_work look-bench
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
chmod 0755 "$work"
results="$work/results"
: >"$results"
as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
who=(p1000 p250 p100 own)
declare -A pace=([p1000]=1000 [p250]=250 [p100]=100 [own]="")

# headless DIR PACE: a user's copy pinning DIR/Probe; prints its pid.
headless() {
  mkdir -p "$1/folder" "$1/runtime"
  chmod 0700 "$1/runtime"
  cp "$PROBE" "$1/Probe"
  for ((r = 0; r < 100; r++)); do printf '/nonexistent/app%d|0001\r\n' "$r"; done >"$1/folder/data.txt"
  chown -R 65534:65534 "$1"
  XDG_RUNTIME_DIR="$1/runtime" "${as[@]}" "$QV" --dir "$1/folder" --set "$1/Probe" 1 >/dev/null
  (cd "$1" && XDG_RUNTIME_DIR="$1/runtime" QUORVANE_BENCH_LOOK_MS="$2" exec "${as[@]}" "$QV" --dir "$1/folder" \
    --headless) >"$1/out" 2>"$1/err" &
  echo $!
}

run() {  # run N
  local dir="$work/run$1" rate i life load w short measured
  local -A pid
  for w in "${who[@]}"; do pid[$w]=$(headless "$dir/$w" "${pace[$w]}"); done
  pids+=("${pid[@]}")
  # Up once an instance is pinned; the probe returns then.
  for w in "${who[@]}"; do "${as[@]}" "$dir/$w/Probe" 2 8000 >/dev/null; done
  for rate in 0 750; do
    load=
    if [ "$rate" -gt 0 ]; then
      "$LOAD" "$rate" >"$dir/load$rate" &
      load=$!
      pids+=("$load")
      sleep 1
    fi
    for life in 100 500; do
      short=()
      for w in "${who[@]}"; do : >"$dir/jobs.$w.$rate.$life"; done
      for ((i = 0; i < 20; i++)); do
        for w in "${who[@]}"; do
          "${as[@]}" "$dir/$w/Probe" 2 "$life" --then-wait --spawn >>"$dir/jobs.$w.$rate.$life" &
          short+=($!)
        done
        sleep "0.$((RANDOM % 90 + 10))"
      done
      wait "${short[@]}"
      for w in "${who[@]}"; do
        note "$w.jobs%.$rate.${life}ms" \
          "$(awk '{n++; if ($1 >= 0) p++} END {printf "%.0f", 100 * p / n}' "$dir/jobs.$w.$rate.$life")"
      done
    done
    measured=()
    for w in "${who[@]}"; do measured+=("$w=${pid[$w]}"); done
    measure_cost 20 "$rate" "${measured[@]}"
    if [ -n "$load" ]; then
      kill -TERM "$load"
      wait "$load"
      note "load.reached.$rate" "$(awk '{print $2}' "$dir/load$rate")"
    fi
  done
  for w in "${who[@]}"; do kill -TERM "${pid[$w]}"; done
  for w in "${who[@]}"; do wait "${pid[$w]}" 2>/dev/null; done
}

start_counter "$REF" "$work/heard"
for ((n = 1; n <= runs; n++)); do run "$n"; done

# Each figure over the runs; then each copy's cost over the 1000 ms copy's, run by run.
summary p1000 '^(p250|p100|own)\.cost%\.'
