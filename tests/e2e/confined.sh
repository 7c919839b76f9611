#!/usr/bin/env bash
# Processes confined by a cpuset control group of the test's own (the unified
# tree's where its cpuset controller is on, else version 1's): a rule partly
# outside the group's processors gives the part inside, is told once by
# --headless and not set again by the passes that follow; a rule wholly
# outside is told once and not asked again; --status names both. The program
# itself started inside the group offers only the group's processors: --map
# lists those alone and says why on stderr, and every set word gives some of
# them.
#   confined.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed; 77: skipped (not root, no cpuset group, fewer
# than processors 0 to 7).
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")

. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to make a cpuset group"; exit 77; }
ALL=$(online_mask)
[ $((ALL & 0xFF)) -eq $((0xFF)) ] || { echo "SKIP: needs processors 0 to 7"; exit 77; }
tree=
while read -r _ _ _ root point _ rest; do
  [ "$root" = / ] || continue
  type=${rest#*- }
  case "$type" in
    cgroup2\ *) grep -qw cpuset "$point/cgroup.subtree_control" 2>/dev/null && { tree=$point; break; } ;;
    cgroup\ *cpuset*) [ -z "$tree" ] && [ -e "$point/cpuset.cpus" ] && tree=$point ;;
  esac
done </proc/self/mountinfo
[ -n "$tree" ] || { echo "SKIP: no cpuset control group tree"; exit 77; }

make_work confined
group="$tree/qvtest-confined-$$"
remove_group() {
  [ -d "$group" ] && { poll 10 rmdir "$group" 2>/dev/null || echo "could not remove $group"; }
}
trap 'cleanup; remove_group' EXIT
mkdir "$group" || { echo "SKIP: cannot make $group"; exit 77; }
# Version 1 takes no task before its processors and memory nodes are set.
[ -e "$group/cpuset.mems" ] && [ -z "$(cat "$group/cpuset.mems")" ] && cat "$tree/cpuset.mems" >"$group/cpuset.mems"
echo 0-3 >"$group/cpuset.cpus" || fail "cannot give the group processors 0-3"
note "group $group"

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/Bin" "$work/folder"
lower() { printf '%s' "$1" | LC_ALL=C tr '[:upper:]' '[:lower:]'; }
for name in Cut Outside Idle; do cp "$SLEEPER" "$work/Bin/$name"; done
# confined NAME: an instance of 3 threads in the group; its pid in $started.
confined() {
  run_helper "$work/Bin/$1" 3 300 "$work/$1.out" || fail "$1 not ready"
  echo "$started" >"$group/cgroup.procs" || fail "$1 not moved into the group"
  poll 10 all_threads "$started" 15 || fail "$1 not confined to 0-3: $(masks_of "$started")"
}
confined Cut
cut=$started
confined Outside
outside=$started
start_canary Canary 1
printf '%s|003c\r\n%s|0030\r\n%s\r\n' "$(lower "$work/Bin/Cut")" "$(lower "$work/Bin/Outside")" "$canary_rule" \
  >"$work/folder/data.txt"

# Every set the resident copy makes, with the thread it was for.
(cd "$work" && exec strace -f -qq -e trace=sched_setaffinity -o "$work/sets" "$QV" --dir "$work/folder" --headless) \
  >"$work/headless.out" 2>"$work/headless.err" &
tracer=$!
# The program itself is ended first (strace leaves a traced program running).
poll 10 eval 'headless=$(ps -o pid= --ppid "$tracer" | tr -d " "); [ -n "$headless" ]' || fail "no program under strace"
pids+=("$tracer")
# The program is strace's child, not ours, so cleanup would pass it over; it
# goes first while strace, still ours, vouches that the id is still its.
before_cleanup() {
  [ -n "${headless:-}" ] && ours "$tracer" && [ "$(ps -o ppid= -p "$headless" | tr -d ' ')" = "$tracer" ] &&
    kill -TERM "$headless" 2>/dev/null
}
# Cut is pinned by the first pass; then three more passes go by.
poll 30 all_threads "$cut" 12 || fail "Cut not given the group's part of its rule: $(masks_of "$cut")"
await_passes 4
all_threads "$cut" 12 || fail "Cut: $(masks_of "$cut")"
all_threads "$outside" 15 || fail "Outside: $(masks_of "$outside")"
sets_of() {  # sets_of PID: the sets asked for its threads
  local tids
  tids=$(find /proc/"$1"/task -mindepth 1 -maxdepth 1 -printf '%f\n' | paste -sd'|')
  grep -cE "sched_setaffinity\(($tids)," "$work/sets"
}
# As many threads as the kernel has: a sanitizer's build adds one of its own.
threads_of() { find /proc/"$1"/task -mindepth 1 -maxdepth 1 | wc -l; }
cut_threads=$(threads_of "$cut")
outside_threads=$(threads_of "$outside")
[ "$(sets_of "$cut")" -eq "$cut_threads" ] ||
  fail "Cut set again by later passes: $(grep -c . "$work/sets") sets, $(sets_of "$cut") for Cut's $cut_threads threads"
[ "$(sets_of "$outside")" -le "$outside_threads" ] ||
  fail "Outside asked again by later passes: $(sets_of "$outside") sets for its $outside_threads threads"
log=$(cat "$work/headless.err")
[ "$(grep -c "pid $cut " <<<"$log")" -eq 1 ] || fail "Cut told other than once: $log"
grep -qF "pinned pid $cut ($work/Bin/Cut) to CPU 2-3 of its rule's 2-5: its control group confines it to CPU 0-3" <<<"$log" ||
  fail "Cut's line: $log"
[ "$(grep -c "pid $outside " <<<"$log")" -eq 1 ] || fail "Outside told other than once: $log"
grep -qF "cannot pin pid $outside ($work/Bin/Outside) to CPU 4-5: its control group confines it to CPU 0-3" <<<"$log" ||
  fail "Outside's line: $log"

out=$(cd "$work" && "$QV" --dir "$work/folder" --status)
grep -q "^  pid $cut  $cut_threads threads  CPU 2-3  not held: confined to CPU 2-3 by its control group$" <<<"$out" ||
  fail "--status of Cut: $out"
grep -q "^  pid $outside  $outside_threads threads  CPU 0-3  not held: its control group allows none of the rule's processors$" <<<"$out" ||
  fail "--status of Outside: $out"
out=$(cd "$work" && "$QV" --dir "$work/folder" --status --json)
printf '%s\n' "$out" | python3 -c '
import json, sys
r = {o["path"]: o for o in map(json.loads, sys.stdin.read().splitlines())}
cut, outside = r[sys.argv[1]]["processes"][0], r[sys.argv[2]]["processes"][0]
ok = cut["state"] == "confined" and cut["cpus"] == "2-3" and outside["state"] == "outside-control-group"
sys.exit(0 if ok else 1)' "$(lower "$work/Bin/Cut")" "$(lower "$work/Bin/Outside")" || fail "--status --json: $out"

# The program itself in the group: its processors are the group's.
inside() {  # inside ARGS...: the program run in the group; status in $rc, stdout in $out, stderr in $err
  out=$(cd "$work" && sh -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' sh "$group" "$QV" "$@" 2>"$work/inside.err")
  rc=$?
  err=$(cat "$work/inside.err")
}
inside --dir "$work/folder" --set "$work/Bin/Idle" 6-7
[ "$rc" -eq 2 ] && [[ "$err" == *"processors 6-7 are not on this system (it has 0-3)"* ]] ||
  fail "--set of processors outside its own group: status $rc, stderr '$err'"
inside --dir "$work/folder" --set "$work/Bin/Idle" 2-3
[ "$rc" -eq 0 ] || fail "--set within its own group: status $rc, stderr '$err'"
(cd "$work" && "$QV" --dir "$work/folder" --set "$work/Bin/Idle" 6-7 2>/dev/null) || fail "--set outside the group, from outside it"

inside --map
rows=$(awk -F'\t' 'NR > 1 { print $1 }' <<<"$out" | paste -sd,)
[ "$rc" -eq 0 ] && [ "$rows" = 0,1,2,3 ] || fail "--map in the group: status $rc, processors '$rows': $out"
[[ "$err" == *"confined to CPU 0-3 by its control group"* ]] || fail "--map in the group says nothing of it: '$err'"
rows=$(cd "$work" && "$QV" --map 2>/dev/null | awk -F'\t' 'NR > 1 && $1 > 3' | wc -l)
[ "$rows" -ge 4 ] || fail "--map from outside the group: $rows processors past 3"
# stored_mask: the mask of Idle's rule in data.txt, as a number; 0 for none.
stored_mask() {
  local line
  line=$(grep -ai "^$(lower "$work/Bin/Idle")|" "$work/folder/data.txt" | tr -d '\r')
  printf '%d' "0x${line##*|}"
}
# Each word is some of the group's processors: a part of them is stored; all
# of them is the group's system mask, no rule, so the rule set before goes.
for word in performance one-per-core node:0 efficiency; do
  (cd "$work" && "$QV" --dir "$work/folder" --set "$work/Bin/Idle" 2-3 2>/dev/null) || fail "--set 2-3 before $word"
  inside --dir "$work/folder" --set "$work/Bin/Idle" "$word"
  mask=$(stored_mask)
  [ "$rc" -eq 0 ] && [ $((mask & ~0xF)) -eq 0 ] && [ "$mask" -ne $((0xC)) ] ||
    fail "--set $word in the group: status $rc, stored mask '$mask', stderr '$err'"
done
finish
