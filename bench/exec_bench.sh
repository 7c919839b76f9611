#!/usr/bin/env bash
# Root's copy of --headless beside the floor (qv_exec_reference) and a user's
# copy (uid 65534: no exec events, so the look at the program's own pace),
# all at once, each pinning its own copy of the probe to processor 1, while
# another process starts 0, 750 and 5 000 programs a second:
# - exec to pinned (the probe's --spawn: from just before the exec): median
#   and max over 30 instances of each;
# - short jobs of 5, 20, 100 and 500 ms: the share pinned before they end;
# - processor time of each at 0 and 750 starts a second over 20 s (two
#   passes), beside a listener that only counts the exec events (listen): the
#   starts the machine really made meanwhile (others' builds count too), and
#   each copy's time per start heard.
# QV_BEFORE=QUORVANE adds another build of it (say, the last release) as "old".
# QV_RUNS runs (3); each figure as min / median / max over them, then root's
# copies over the floor's, run by run.
#   exec_bench.sh QUORVANE PROBE REFERENCE LOAD
set -u

QV=$(realpath "$1")
PROBE=$(realpath "$2")
REF=$(realpath "$3")
LOAD=$(realpath "$4")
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
make_work exec-bench
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
chmod 0755 "$work"
results="$work/results"
: >"$results"
who=(qv ref look)
[ -n "${QV_BEFORE:-}" ] && who+=(old)
user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# as WHO COMMAND...: the command as the copy's own user, whose processes alone it may pin.
as() {
  local w=$1
  shift
  if [ "$w" = look ]; then "${user[@]}" "$@"; else "$@"; fi
}

# median FILE / max FILE of the numbers in it, one a line.
median() { sort -g "$1" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
maxof() { sort -g "$1" | tail -n 1; }

# headless DIR QUORVANE [look]: its copy, pinning DIR/Probe, root's or the user's; prints its pid.
headless() {
  local prefix=()
  [ "${3:-}" = look ] && prefix=("${user[@]}")
  mkdir -p "$1/folder" "$1/runtime"
  chmod 0700 "$1/runtime"
  cp "$PROBE" "$1/Probe"
  [ "${3:-}" = look ] && chown -R 65534:65534 "$1"
  XDG_RUNTIME_DIR="$1/runtime" "${prefix[@]}" "$2" --dir "$1/folder" --set "$1/Probe" 1 >/dev/null
  (cd "$1" && XDG_RUNTIME_DIR="$1/runtime" exec "${prefix[@]}" "$2" --dir "$1/folder" --headless) >"$1/out" 2>"$1/err" &
  echo $!
}

run() {  # run N
  local dir="$work/run$1" rate i life load w short order=("${who[@]}")
  local -A pid
  for w in "${who[@]}"; do mkdir -p "$dir/$w"; done
  chmod 0755 "$dir"
  pid[qv]=$(headless "$dir/qv" "$QV")
  pid[look]=$(headless "$dir/look" "$QV" look)
  [ -n "${QV_BEFORE:-}" ] && pid[old]=$(headless "$dir/old" "$(realpath "$QV_BEFORE")")
  cp "$PROBE" "$dir/ref/Probe"
  "$REF" "$dir/ref/Probe" 2 &
  pid[ref]=$!
  pids+=("${pid[@]}")
  # Up once an instance is pinned; the probe returns then.
  for w in "${who[@]}"; do as "$w" "$dir/$w/Probe" 2 8000 >/dev/null; done
  for rate in 0 750 5000; do
    load=
    if [ "$rate" -gt 0 ]; then
      "$LOAD" "$rate" >"$dir/load$rate" &
      load=$!
      pids+=("$load")
      sleep 1
    fi
    for w in "${who[@]}"; do : >"$dir/$w.$rate"; done
    for ((i = 0; i < 30; i++)); do
      # Each in turn first, right after the pause.
      order=("${order[@]:1}" "${order[0]}")
      for w in "${order[@]}"; do as "$w" "$dir/$w/Probe" 2 5000 --spawn >>"$dir/$w.$rate"; done
      sleep "0.$((RANDOM % 90 + 10))"
    done
    for w in "${who[@]}"; do
      sed -i 's/^-1.*/5000/' "$dir/$w.$rate"  # not pinned in 5 s counts as 5 s
      note "$w.median.$rate" "$(median "$dir/$w.$rate")"
      note "$w.max.$rate" "$(maxof "$dir/$w.$rate")"
    done
    # Short jobs, 20 of each life for each, at staggered moments.
    for life in 5 20 100 500; do
      short=()
      for w in "${who[@]}"; do : >"$dir/jobs.$w.$rate.$life"; done
      for ((i = 0; i < 20; i++)); do
        for w in "${who[@]}"; do
          as "$w" "$dir/$w/Probe" 2 "$life" --then-wait --spawn >>"$dir/jobs.$w.$rate.$life" &
          short+=($!)
        done
        sleep "0.0$((RANDOM % 9 + 1))"
      done
      wait "${short[@]}"
      for w in "${who[@]}"; do
        note "$w.jobs%.$rate.${life}ms" \
          "$(awk '{n++; if ($1 >= 0) p++} END {printf "%.0f", 100 * p / n}' "$dir/jobs.$w.$rate.$life")"
      done
    done
    if [ "$rate" -le 750 ]; then
      local measured=("listen=$counter")
      for w in "${who[@]}"; do measured+=("$w=${pid[$w]}"); done
      measure_cost 20 "$rate" "${measured[@]}"
    fi
    if [ -n "$load" ]; then
      kill -TERM "$load"
      wait "$load"
      note "load.reached.$rate" "$(awk '{print $2}' "$dir/load$rate")"
    fi
  done
  for w in "${who[@]}"; do kill -TERM "${pid[$w]}"; done
  for w in "${who[@]}"; do wait "${pid[$w]}" 2>/dev/null; done
}

# Heard by a listener that does nothing else: the floor of any copy that listens.
start_counter "$REF" "$work/heard"
for ((n = 1; n <= runs; n++)); do run "$n"; done

# Each figure over the runs; then root's copies over the floor's, run by run.
summary ref '^(qv|old|listen)\.(median|max|cost%)\.'
