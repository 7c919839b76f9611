#!/usr/bin/env bash
# Root's copy of --headless beside the floor (qv_exec_reference), all
# listening at once, each pinning its own copy of the probe to processor 1,
# while another process starts 0, 750 and 5 000 programs a second:
# - exec to pinned (the probe's --spawn: from just before the exec): median
#   and max over 30 instances of each;
# - short jobs of 5, 20, 100 and 500 ms: the share pinned before they end;
# - processor time of each at 0 and 750 starts a second, over 20 s (two passes),
#   and the machine's own starts meanwhile (others' builds count too).
# QV_BEFORE=QUORVANE adds another build of it (say, the last release) as "old".
# QV_RUNS runs (3); each figure as min / median / max over them, then ours
# over the floor's, run by run.
#   exec_bench.sh QUORVANE PROBE REFERENCE LOAD
set -u

QV=$(realpath "$1")
PROBE=$(realpath "$2")
REF=$(realpath "$3")
LOAD=$(realpath "$4")
runs=${QV_RUNS:-3}

# shellcheck source=../tests/support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/support/harness.sh"

if [ "$(id -u)" -ne 0 ] || [ "$(nproc --all)" -lt 2 ]; then
  echo "needs root and two processors"
  exit 1
fi
make_work exec-bench
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
results="$work/results"
: >"$results"
who=(qv ref)
[ -n "${QV_BEFORE:-}" ] && who+=(old)

# median FILE / max FILE of the numbers in it, one a line.
median() { sort -g "$1" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
maxof() { sort -g "$1" | tail -n 1; }
# Nanoseconds of processor time of every thread of PID so far.
cputime() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s+=$1} END {print s+0}'; }
forks() { awk '/^processes/ {print $2}' /proc/stat; }
note() { echo "$1 $2" >>"$results"; }

# headless DIR QUORVANE: its copy, pinning DIR/Probe; prints its pid.
headless() {
  mkdir -p "$1/folder" "$1/runtime"
  chmod 0700 "$1/runtime"
  cp "$PROBE" "$1/Probe"
  XDG_RUNTIME_DIR="$1/runtime" "$2" --dir "$1/folder" --set "$1/Probe" 1 >/dev/null
  (cd "$1" && XDG_RUNTIME_DIR="$1/runtime" exec "$2" --dir "$1/folder" --headless) >"$1/out" 2>"$1/err" &
  echo $!
}

run() {  # run N
  local dir="$work/run$1" rate i life load w t0 t1 f0 f1 short
  local -A pid before
  for w in "${who[@]}"; do mkdir -p "$dir/$w"; done
  pid[qv]=$(headless "$dir/qv" "$QV")
  [ -n "${QV_BEFORE:-}" ] && pid[old]=$(headless "$dir/old" "$(realpath "$QV_BEFORE")")
  cp "$PROBE" "$dir/ref/Probe"
  "$REF" "$dir/ref/Probe" 2 &
  pid[ref]=$!
  pids+=("${pid[@]}")
  # Up once an instance is pinned; the probe returns then.
  for w in "${who[@]}"; do "$dir/$w/Probe" 2 8000 >/dev/null; done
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
      for w in "${who[@]}"; do "$dir/$w/Probe" 2 5000 --spawn >>"$dir/$w.$rate"; done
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
          "$dir/$w/Probe" 2 "$life" --then-wait --spawn >>"$dir/jobs.$w.$rate.$life" &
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
      for w in "${who[@]}"; do before[$w]=$(cputime "${pid[$w]}"); done
      f0=$(forks)
      t0=$(date +%s%N)
      sleep 20
      t1=$(date +%s%N)
      f1=$(forks)
      for w in "${who[@]}"; do
        note "$w.cost%.$rate" "$(awk -v a="${before[$w]}" -v b="$(cputime "${pid[$w]}")" -v t=$((t1 - t0)) \
          'BEGIN {printf "%.3f", (b - a) / t * 100}')"
      done
      note "machine.starts/s.$rate" "$(awk -v a="$f0" -v b="$f1" -v t=$((t1 - t0)) 'BEGIN {printf "%.0f", (b - a) / t * 1e9}')"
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

for ((n = 1; n <= runs; n++)); do run "$n"; done

# Each figure over the runs; then ours (and the old build's) over the floor's, run by run.
awk '
  { v[$1] = v[$1] " " $2; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
  function line(name, list,   a, n, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    printf "%-24s %s / %s / %s\n", name, a[1], a[int((n + 1) / 2)], a[n]
  }
  END {
    for (i = 1; i <= k; i++) line(order[i], v[order[i]])
    for (i = 1; i <= k; i++) if (order[i] ~ /^(qv|old)\.(median|max|cost%)\./) {
      q = order[i]; f = q; sub(/^(qv|old)/, "ref", f)
      n = split(v[q], a, " "); split(v[f], b, " "); r = ""
      for (j = 1; j <= n; j++) r = r " " (b[j] > 0 ? sprintf("%.2f", a[j] / b[j]) : "inf")
      line(q "/ref", r)
    }
  }' "$results"
