#!/usr/bin/env bash
# Root's copy of --headless beside the floor (qv_exec_reference), both
# listening at once, each pinning its own copy of the probe to processor 1,
# while another process starts 0, 750 and 5 000 programs a second:
# - exec to pinned: median and max over 30 instances of each;
# - short jobs of 5, 20, 100 and 500 ms: the share pinned before they end;
# - root's processor time at 0 and 750 starts a second, over 20 s (two passes).
# QV_RUNS runs (3); each figure as min / median / max over them.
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

# median FILE / max FILE of the numbers in it, one a line.
median() { sort -g "$1" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
maxof() { sort -g "$1" | tail -n 1; }
# Nanoseconds of processor time of every thread of PID so far.
cputime() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s+=$1} END {print s+0}'; }
note() { echo "$1 $2" >>"$results"; }

run() {  # run N
  local dir="$work/run$1" rate i life h r load
  mkdir -p "$dir/folder" "$dir/runtime" "$dir/qv" "$dir/ref"
  chmod 0700 "$dir/runtime"
  cp "$PROBE" "$dir/qv/Probe"
  cp "$PROBE" "$dir/ref/Probe"
  XDG_RUNTIME_DIR="$dir/runtime" "$QV" --dir "$dir/folder" --set "$dir/qv/Probe" 1 >/dev/null
  (cd "$dir" && XDG_RUNTIME_DIR="$dir/runtime" exec "$QV" --dir "$dir/folder" --headless) >"$dir/out" 2>"$dir/err" &
  h=$!
  "$REF" "$dir/ref/Probe" 2 &
  r=$!
  pids+=("$h" "$r")
  # Up once an instance is pinned; the probe returns then.
  "$dir/qv/Probe" 2 8000 >/dev/null
  "$dir/ref/Probe" 2 8000 >/dev/null
  for rate in 0 750 5000; do
    load=
    if [ "$rate" -gt 0 ]; then
      "$LOAD" "$rate" >"$dir/load$rate" &
      load=$!
      pids+=("$load")
      sleep 1
    fi
    : >"$dir/qv$rate"
    : >"$dir/ref$rate"
    for ((i = 0; i < 30; i++)); do
      "$dir/qv/Probe" 2 5000 >>"$dir/qv$rate"
      "$dir/ref/Probe" 2 5000 >>"$dir/ref$rate"
      sleep "0.$((RANDOM % 90 + 10))"
    done
    for who in qv ref; do
      sed -i 's/^-1.*/5000/' "$dir/$who$rate"  # not pinned in 5 s counts as 5 s
      note "$who.median.$rate" "$(median "$dir/$who$rate")"
      note "$who.max.$rate" "$(maxof "$dir/$who$rate")"
    done
    # Short jobs, 20 of each life for each, started together at staggered moments.
    for life in 5 20 100 500; do
      : >"$dir/jobs.qv.$rate.$life"
      : >"$dir/jobs.ref.$rate.$life"
      local short=()
      for ((i = 0; i < 20; i++)); do
        "$dir/qv/Probe" 2 "$life" --then-wait >>"$dir/jobs.qv.$rate.$life" &
        short+=($!)
        "$dir/ref/Probe" 2 "$life" --then-wait >>"$dir/jobs.ref.$rate.$life" &
        short+=($!)
        sleep "0.0$((RANDOM % 9 + 1))"
      done
      wait "${short[@]}"
      for who in qv ref; do
        note "$who.jobs.$rate.${life}ms" \
          "$(awk '{n++; if ($1 >= 0) p++} END {printf "%.0f", 100 * p / n}' "$dir/jobs.$who.$rate.$life")"
      done
    done
    if [ "$rate" -le 750 ]; then
      local q0 f0 q1 f1
      q0=$(cputime "$h")
      f0=$(cputime "$r")
      sleep 20
      q1=$(cputime "$h")
      f1=$(cputime "$r")
      note "qv.cost%.$rate" "$(awk -v a="$q0" -v b="$q1" 'BEGIN {printf "%.3f", (b - a) / 20e9 * 100}')"
      note "ref.cost%.$rate" "$(awk -v a="$f0" -v b="$f1" 'BEGIN {printf "%.3f", (b - a) / 20e9 * 100}')"
    fi
    if [ -n "$load" ]; then
      kill -TERM "$load"
      wait "$load"
      note "load.reached.$rate" "$(awk '{print $2}' "$dir/load$rate")"
    fi
  done
  kill -TERM "$h" "$r"
  wait "$h" "$r" 2>/dev/null
}

for ((n = 1; n <= runs; n++)); do run "$n"; done

# Each figure over the runs; the ratios of ours to the floor beside it.
awk '
  { v[$1] = v[$1] " " $2; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
  function line(name, list,   a, n, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    printf "%-22s %s / %s / %s\n", name, a[1], a[int((n + 1) / 2)], a[n]
  }
  END {
    for (i = 1; i <= k; i++) line(order[i], v[order[i]])
    for (i = 1; i <= k; i++) if (order[i] ~ /^qv\.(median|max)\./) {
      q = order[i]; f = q; sub(/^qv/, "ref", f)
      n = split(v[q], a, " "); split(v[f], b, " "); r = ""
      for (j = 1; j <= n; j++) r = r " " (b[j] > 0 ? sprintf("%.2f", a[j] / b[j]) : "inf")
      ratio = q; sub(/^qv/, "ratio", ratio); line(ratio, r)
    }
  }' "$results"
