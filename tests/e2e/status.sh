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
  "r['$(lower "$work/Bin/Held")']['processes'] == [{'pid': $held, 'path': '$work/Bin/Held', 'threads': $n, 'cpus': '0', 'state': 'held'}]" \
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

# Hostile names of real running programs: each --status --json line strict
# UTF-8 JSON that gives the name's bytes back (the rule's lower-cased) (in "path_hex" where they are
# no UTF-8); the text of --status, --list and the --headless log free of
# controls, direction marks, separators and bytes of no character.
mkdir -m 755 "$work/hostile" "$work/hostile/bin"
names=(
  'esc\033[31mred' 'csi\302\23331m' 'nel\302\205' 'del\177' 'tab\there' 'quote"back\\slash'
  'rlo\342\200\256gpj.exe' 'lri\342\201\246x\342\201\251' 'lrm\342\200\216rlm\342\200\217alm\330\234'
  'ls\342\200\250ps\342\200\251' 'f5\365\200\200' 'ff\377\200\200' 'f8\370\210\200\200\200'
  'surrogate\355\240\200' 'overlong\300\257' 'cut\342\202' 'latin\351' 'max\364\217\277\277'
  'beyond\364\220\200\200' 'caf\303\251'
)
hostile=()
: >"$work/hostile/data.txt"
for n in "${names[@]}"; do
  # shellcheck disable=SC2059 # the names are printf formats
  p=$(printf "$work/hostile/bin/$n")
  cp "$SLEEPER" "$p" || fail "could not copy the sleeper to $(printf '%q' "$p")"
  printf '%s|1\r\n' "$p" >>"$work/hostile/data.txt"
  "$p" 1 --max-seconds 300 >/dev/null &
  pids+=("$!")
  hostile+=("$!")
done
one_thread() { [ -e "/proc/$1/task" ]; }
for p in "${hostile[@]}"; do poll 10 one_thread "$p" || fail "hostile $p did not start"; done
# Every running name read back from /proc, as the program reads it.
running_all() {
  local p
  for p in "${hostile[@]}"; do readlink "/proc/$p/exe" >/dev/null || return 1; done
}
poll 10 running_all || fail "the hostile programs do not all run"
for json in 1 ''; do
  (cd "$work/hostile" && "$QV" --status ${json:+--json}) >"$work/hostile.out" 2>"$work/err"
  got=$?
  [ "$got" -le 1 ] || fail "--status ${json:+--json} of hostile names: status $got ($(cat "$work/err"))"
done
(cd "$work/hostile" && "$QV" --status --json) >"$work/hostile.json" 2>"$work/err"
(cd "$work/hostile" && "$QV" --list) >"$work/hostile.list" 2>>"$work/err"
printf '%s\0' "${names[@]}" >"$work/hostile.names"
python3 - "$work/hostile.json" "$work/hostile.names" "$work/hostile" <<'PY' || fail "hostile names in --status --json: $(cat -A "$work/hostile.json")"
import json, sys
raw = open(sys.argv[1], "rb").read()
names = [n for n in open(sys.argv[2], "rb").read().split(b"\0") if n]
folder = sys.argv[3].encode()
want = set()
for n in names:
    # The names as printf wrote them: octal and the escapes used above.
    out = b""
    i = 0
    while i < len(n):
        if n[i:i+1] == b"\\":
            if n[i+1:i+2].isdigit():
                out += bytes([int(n[i+1:i+4], 8)]); i += 4; continue
            out += {b"t": b"\t", b"\\": b"\\"}[n[i+1:i+2]]; i += 2; continue
        out += n[i:i+1]; i += 1
    want.add(folder + b"/bin/" + out)
bad = []
lines = raw.split(b"\n")
if lines[-1] != b"": bad.append("no line end at the end")
seen = set()
for line in lines[:-1]:
    try:
        o = json.loads(line.decode("utf-8", errors="strict"))
    except ValueError as e:
        bad.append("not strict UTF-8 JSON (%s): %r" % (e, line)); continue
    for key in ("path", "running_path"):
        if key not in o: continue
        b = bytes.fromhex(o[key + "_hex"]) if key + "_hex" in o else o[key].encode("utf-8")
        if key + "_hex" in o and o[key].encode("utf-8", errors="surrogatepass") == b:
            bad.append("%s_hex given for UTF-8: %r" % (key, line))
        if key == "running_path": seen.add(b)
        elif b not in {w.lower() for w in want}: bad.append("path %r is none of the rules" % b)
    if o.get("instances") != 1: bad.append("not one instance: %r" % line)
if seen != want: bad.append("running paths %r, not %r" % (sorted(seen), sorted(want)))
for b in bad: print(b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
# shown: no raw control but the line end (and the tab where asked), no C1,
# direction mark or separator, and strict UTF-8.
shown_safely() {  # FILE [tabs]
  python3 - "$@" <<'PY'
import sys, unicodedata
text = open(sys.argv[1], "rb").read()
try:
    s = text.decode("utf-8", errors="strict")
except UnicodeDecodeError as e:
    print("not UTF-8: %s" % e)
    sys.exit(1)
allowed = "\n" + ("\t" if len(sys.argv) > 2 else "")
hidden = set(range(0x20)) | set(range(0x7f, 0xa0)) | {0x061c, 0x200e, 0x200f, 0x2028, 0x2029} | set(range(0x202a, 0x202f)) | set(range(0x2066, 0x206a))
bad = [c for c in s if ord(c) in hidden and c not in allowed]
if bad:
    print("shows %s raw" % ", ".join("U+%04X" % ord(c) for c in sorted(set(bad))))
    sys.exit(1)
PY
}
m=$(shown_safely "$work/hostile.out") || fail "--status of hostile names: $m: $(cat -A "$work/hostile.out")"
m=$(shown_safely "$work/hostile.list" tabs) || fail "--list of hostile names: $m: $(cat -A "$work/hostile.list")"
[ "$(wc -l <"$work/hostile.list")" -eq "${#names[@]}" ] || fail "--list of hostile names: $(cat -A "$work/hostile.list")"
# The journal's lines: each pinning told, with the running name.
(cd "$work/hostile" && exec "$QV" --headless) >/dev/null 2>"$work/hostile.log" &
h=$!
pids+=("$h")
all_told() { [ "$(grep -c ' pinned pid ' "$work/hostile.log")" -ge "${#names[@]}" ]; }
poll 30 all_told || fail "--headless did not tell every pinning: $(cat -A "$work/hostile.log")"
kill -TERM "$h"
wait "$h"
m=$(shown_safely "$work/hostile.log") || fail "--headless log of hostile names: $m: $(cat -A "$work/hostile.log")"

# --json alone is refused as bad input.
(cd "$work/folder" && "$QV" --json >/dev/null 2>&1)
[ $? -eq 2 ] || fail "--json without --status was not refused with status 2"
finish
