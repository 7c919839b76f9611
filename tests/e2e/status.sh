#!/usr/bin/env bash
# --status and --status --json of the real program against real processes:
# an instance held, one not yet pinned, one of another user (as root, with
# CAP_SYS_NICE dropped, so that its path can be read but its mask not
# changed), one under a rule naming processors this machine lacks, a rule
# whose program is there but not running, one whose program does not exist;
# the exit status that each mix gives, and the JSON read back.
#   status.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")

. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

end_signal=KILL
make_work status
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Another user must reach the programs to run them.
chmod 755 "$work"
mkdir -m 755 "$work/Bin" "$work/folder"
for name in Held Loose Other Absent Idle; do cp "$SLEEPER" "$work/Bin/$name"; done
lower() { printf '%s' "$1" | LC_ALL=C tr '[:upper:]' '[:lower:]'; }
threads_run() { [ "$(find /proc/"$1"/task -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)" -ge 3 ]; }
# start NAME [RUNNER...]: an instance of 3 threads; its pid in $started.
start() {
  local name=$1
  shift
  "$@" "$work/Bin/$name" 3 --max-seconds 300 >/dev/null &
  started=$!
  pids+=("$started")
  poll 10 threads_run "$started" || fail "$name $started did not start"
}
# status WANT ARGS...: the program's --status; output in $out.
status() {
  local want=$1
  shift
  out=$(cd "$work/folder" && "$@" "$QV" --status ${json:+--json} 2>"$work/err")
  local got=$?
  [ "$got" -eq "$want" ] || fail "--status ${json:+--json}: status $got, not $want ($(cat "$work/err"))"
}
# check PYTHON-EXPRESSION...: each true of the rules read back from $out,
# a dict by stored path in r (and the lines as a list in lines).
check() {
  printf '%s\n' "$out" | python3 -c '
import json, sys
lines = [json.loads(l) for l in sys.stdin.read().splitlines()]
r = {o["path"]: o for o in lines}
bad = [e for e in sys.argv[1:] if not eval(e)]
for e in bad: print("not true: " + e, file=sys.stderr)
sys.exit(1 if bad else 0)' "$@" || fail "JSON: $out"
}

ncpu=$(nproc --all)
start Held
held=$started
start Loose
loose=$started
(cd "$work/folder" && "$QV" --set "$work/Bin/Held" 0 >/dev/null) || fail "--set of Held failed"
poll 10 all_threads "$held" 1 || fail "Held not pinned by --set"
idle=$(lower "$work/Bin/Idle")
missing=$(lower "$work/nowhere/Prog")
printf '%s|1\n%s|2\n' "$idle" "$missing" >>"$work/folder/data.txt"

# Held, a program not running, a program missing: all held, status 0. The
# threads as the kernel counts them: a sanitizer's build has one of its own.
tasks() { find /proc/"$1"/task -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
n=$(tasks "$held")
json=1 status 0
check 'len(lines) == 3' \
  "r['$(lower "$work/Bin/Held")']['running_path'] == '$work/Bin/Held'" \
  "r['$(lower "$work/Bin/Held")']['instances'] == 1 and r['$(lower "$work/Bin/Held")']['held'] == 1" \
  "r['$(lower "$work/Bin/Held")']['threads'] == $n" \
  "r['$(lower "$work/Bin/Held")']['processes'] == [{'pid': $held, 'threads': $n, 'cpus': '0', 'state': 'held'}]" \
  "r['$idle']['instances'] == 0 and r['$idle']['exists'] is True" \
  "r['$missing']['exists'] is False and r['$missing']['cpus'] == '1'"
json='' status 0
grep -q "^$work/Bin/Held  CPU 0: 1 instance, $n threads, 1 held$" <<<"$out" || fail "text of Held: $out"
grep -q "^$missing  CPU 1: not running; no program at this path$" <<<"$out" || fail "text of the missing program: $out"

# An instance ours to change that no pass has pinned: status 1, and why.
printf '%s|1\n' "$(lower "$work/Bin/Loose")" >>"$work/folder/data.txt"
json=1 status 1
check "r['$(lower "$work/Bin/Loose")']['processes'][0]['state'] == 'not-pinned'" \
  "r['$(lower "$work/Bin/Loose")']['held'] == 0"
kill -KILL "$loose"
wait "$loose" 2>/dev/null
json=1 status 0

# A rule naming only a processor this machine lacks holds nothing here.
if [ "$ncpu" -lt 32 ]; then
  start Absent
  printf '%s|%x\n' "$(lower "$work/Bin/Absent")" $((1 << ncpu)) >>"$work/folder/data.txt"
  json=1 status 1
  check "r['$(lower "$work/Bin/Absent")']['processes'][0]['state'] == 'absent-processors'" \
    "r['$(lower "$work/Bin/Absent")']['cpus_here'] == ''"
  json='' status 1
  grep -q "not held: the rule names processors this machine lacks" <<<"$out" || fail "text of Absent: $out"
  kill -KILL "$started"
  wait "$started" 2>/dev/null
  sed -i "\\|absent|d" "$work/folder/data.txt"
else
  note "skipped the absent processors: this machine has all 32 a rule can name"
fi

# Another user's instance: seen, not ours to change, and no cause for status 1.
if [ "$(id -u)" -eq 0 ]; then
  start Other setpriv --reuid=65534 --regid=65534 --clear-groups
  other=$(lower "$work/Bin/Other")
  printf '%s|1\n' "$other" >>"$work/folder/data.txt"
  json=1 status 0 setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice
  check "r['$other']['processes'][0]['state'] == 'other-user'" "r['$other']['processes'][0]['pid'] == $started" \
    "r['$other']['processes'][0]['cpus'] != ''"
  # Put on its processors by someone who may: held, though not ours.
  taskset -a -p 1 "$started" >/dev/null || fail "taskset of $started"
  json=1 status 0 setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice
  check "r['$other']['processes'][0]['state'] == 'held'" "r['$other']['held'] == 1"
  taskset -a -p "$(printf '%x' "$(online_mask)")" "$started" >/dev/null || fail "taskset of $started"
  # With CAP_SYS_NICE it is root's to change, and not pinned yet.
  json=1 status 1
  check "r['$other']['processes'][0]['state'] == 'not-pinned'"
else
  note "skipped another user's instance: needs root"
fi

# --json alone is refused as bad input.
(cd "$work/folder" && "$QV" --json >/dev/null 2>&1)
[ $? -eq 2 ] || fail "--json without --status was not refused with status 2"
finish
