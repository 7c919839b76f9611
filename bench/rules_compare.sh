#!/usr/bin/env bash
# BM_Load100k of qv_rules_bench built from this tree beside the same bench
# source built from another commit (main by default), both Release, run in
# turns that swap which goes first; prints min / median / max of each load's
# median, of their ratio (ours / theirs) and of the memory per rule.
#   rules_compare.sh [COMMIT [ROUNDS]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/lib.sh
. "$top/tools/lib.sh"
python=$QV_PYTHON
base=${1:-main}
rounds=${2:-7}
work=$(mktemp -d "${TMPDIR:-/tmp}/qvRulesCompare.XXXXXX")
cleanup() {
  git -C "$top" worktree remove --force "$work/base" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

git -C "$top" worktree add --quiet --detach "$work/base" "$base"
# The same measurement on both sides: only the code under it differs.
cp "$top/bench/rules_bench.cpp" "$work/base/bench/rules_bench.cpp"
opts=(-DCMAKE_BUILD_TYPE=Release -DQV_UI=OFF)
# qv_build configures the tree its own lib.sh is in.
qv_build "$work/ours" 4 "${opts[@]}" -- --target qv_rules_bench
# shellcheck source=tools/lib.sh
(. "$work/base/tools/lib.sh" && qv_build "$work/theirs" 4 "${opts[@]}" -- --target qv_rules_bench)

run() {  # build dir -> one JSON file name
  local out=$work/$1.$2.json
  "$work/$1/bench/qv_rules_bench" --benchmark_filter=BM_Load100k --benchmark_format=json >"$out" 2>/dev/null
  echo "$out"
}
ours=()
theirs=()
for ((i = 0; i < rounds; i++)); do
  if ((i % 2)); then
    theirs+=("$(run theirs "$i")")
    ours+=("$(run ours "$i")")
  else
    ours+=("$(run ours "$i")")
    theirs+=("$(run theirs "$i")")
  fi
done

"$python" - "${#ours[@]}" "${ours[@]}" "${theirs[@]}" <<'EOF'
import json, sys
n = int(sys.argv[1])
def counters(path):
    with open(path) as f:
        return json.load(f)["benchmarks"][0]
ours = [counters(p) for p in sys.argv[2:2 + n]]
theirs = [counters(p) for p in sys.argv[2 + n:]]
def show(name, values):
    v = sorted(values)
    print(f"{name:28} min {v[0]:8.3f}  median {v[len(v) // 2]:8.3f}  max {v[-1]:8.3f}")
show("load_ms ours", [o["load_ms_median"] for o in ours])
show("load_ms theirs", [t["load_ms_median"] for t in theirs])
show("ratio ours/theirs", [o["load_ms_median"] / t["load_ms_median"] for o, t in zip(ours, theirs)])
show("bytes_per_rule ours", [o["bytes_per_rule"] for o in ours])
show("bytes_per_rule theirs", [t["bytes_per_rule"] for t in theirs])
show("bytes_per_rule_indexed ours", [o["bytes_per_rule_indexed"] for o in ours])
show("bytes_per_rule_indexed theirs", [t["bytes_per_rule_indexed"] for t in theirs])
EOF
