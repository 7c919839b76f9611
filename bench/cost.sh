# shellcheck shell=bash disable=SC2154 # results and pids are the sourcing script's
# What the benchmarks of new processes share (sourced after
# tests/support/harness.sh): the machine's exec events as a listener of the
# benchmark's own hears them (qv_exec_reference --count), each copy's
# processor time over a window beside the starts heard in it, and the
# summary of the runs. Every copy that listens hears every start of the
# machine, others' builds' too, so a cost is only comparable beside the starts
# heard, or as the time it took per start. The sourcing script sets
# `results` (a file) and keeps what it starts in `pids`.

note() { echo "$1 $2" >>"$results"; }
# Nanoseconds of processor time of every thread of PID so far, in the kernel
# on its behalf included.
cputime() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s+=$1} END {printf "%.0f\n", s}'; }

# start_counter REFERENCE FILE: the exec counter, its answers in FILE; sets
# `counter`. In a process id namespace of its own too it hears the machine's.
counter=
start_counter() {
  counter_out=$2
  : >"$counter_out"
  "$1" --count >"$counter_out" &
  counter=$!
  pids+=("$counter")
}
answered() { [ "$(wc -l <"$counter_out")" -gt "$1" ]; }
# heard: "EXECS LOSSES" the counter has heard so far; its answer is waited for.
heard() {
  local lines
  lines=$(wc -l <"$counter_out")
  kill -USR1 "$counter"
  # A start wakes a counter that took the signal just before its read; the
  # poll's own commands are starts.
  poll 10 answered "$lines" || return 1
  tail -n 1 "$counter_out"
}

# measure_cost SECONDS TAG NAME=PID...: each NAME's processor time over the
# window as a share of one processor (NAME.cost%.TAG) and, with a counter,
# per start heard (NAME.us/start.TAG), beside the starts heard a second
# (machine.execs/s.TAG) and the times the counter lost some (machine.lost.TAG).
measure_cost() {
  local span=$1 tag=$2 w t t0 h0 h1 execs=
  local -A before spent
  shift 2
  [ -n "$counter" ] && h0=$(heard)
  for w in "$@"; do before[${w%%=*}]=$(cputime "${w#*=}"); done
  t0=$(date +%s%N)
  sleep "$span"
  for w in "$@"; do spent[${w%%=*}]=$(($(cputime "${w#*=}") - before[${w%%=*}])); done
  t=$(($(date +%s%N) - t0))
  # A counter that did not answer leaves the window with no starts told.
  if [ -n "${h0:-}" ] && h1=$(heard); then
    execs=$((${h1% *} - ${h0% *}))
    note "machine.execs/s.$tag" "$(awk -v n="$execs" -v t="$t" 'BEGIN {printf "%.0f", n / t * 1e9}')"
    note "machine.lost.$tag" $((${h1#* } - ${h0#* }))
  elif [ -n "$counter" ]; then
    echo "the exec counter did not answer: no starts heard for $tag" >&2
  fi
  for w in "$@"; do
    note "${w%%=*}.cost%.$tag" "$(awk -v s="${spent[${w%%=*}]}" -v t="$t" 'BEGIN {printf "%.3f", s / t * 100}')"
    [ -n "$execs" ] || continue
    note "${w%%=*}.us/start.$tag" \
      "$(awk -v s="${spent[${w%%=*}]}" -v n="$execs" 'BEGIN {if (n > 0) printf "%.2f", s / 1000 / n; else print "inf"}')"
  done
}

# summary BASE PATTERN: each figure noted as min / median / max over the runs;
# then, run by run, each figure whose name matches PATTERN (an awk regular
# expression) over BASE's figure of the same name.
summary() {
  awk -v base="$1" -v pattern="$2" '
    { v[$1] = v[$1] " " $2; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
    function line(name, list,   a, n, i, j, t) {
      n = split(list, a, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
      printf "%-26s %s / %s / %s\n", name, a[1], a[int((n + 1) / 2)], a[n]
    }
    END {
      for (i = 1; i <= k; i++) line(order[i], v[order[i]])
      for (i = 1; i <= k; i++) if (order[i] ~ pattern) {
        q = order[i]; f = q; sub(/^[^.]+/, base, f)
        if (!(f in seen)) continue
        n = split(v[q], a, " "); split(v[f], b, " "); r = ""
        for (j = 1; j <= n; j++) r = r " " (b[j] > 0 ? sprintf("%.2f", a[j] / b[j]) : "inf")
        line(q "/" base, r)
      }
    }' "$results"
}
