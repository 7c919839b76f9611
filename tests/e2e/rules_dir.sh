#!/usr/bin/env bash
# rules.d beside data.txt while --headless runs: its files added, changed and
# removed, each change in force once a real process's threads have its mask;
# a pattern of one file beside an exact rule of another; data.txt's rule over
# rules.d's, and a save that leaves rules.d's files as they were; --list and
# --status saying where each rule comes from. As root, a file that another
# user owns is refused and told, and read once it is root's.
#   rules_dir.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed; 77: fewer than two processors.
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")

. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

online=$(online_mask)
if [ $((online & 3)) -ne 3 ]; then
  echo "needs processors 0 and 1"
  exit 77
fi
make_work rules-dir
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
chmod 755 "$work"
mkdir -m 755 "$work/Bin" "$work/folder" "$work/folder/rules.d"
for name in Alpha Beta Gamma; do cp "$SLEEPER" "$work/Bin/$name"; done
lower() { printf '%s' "$1" | LC_ALL=C tr '[:upper:]' '[:lower:]'; }
threads_run() { [ "$(find /proc/"$1"/task -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)" -ge 3 ]; }
start() {  # start NAME: an instance of 3 threads on every processor; its pid in $started
  "$work/Bin/$1" 3 --max-seconds 300 >/dev/null &
  started=$!
  pids+=("$started")
  poll 10 threads_run "$started" || fail "$1 $started did not start"
}
rules="$work/folder/rules.d"
alpha=$(lower "$work/Bin/Alpha")
beta=$(lower "$work/Bin/Beta")
gamma=$(lower "$work/Bin/Gamma")
# Written as a configuration manager writes: a new file renamed into place.
put() {  # put NAME TEXT
  printf '%s' "$2" >"$rules/.$1.new" && mv "$rules/.$1.new" "$rules/$1"
}
# Passes come every 10 seconds; a file read before one is in force after it.
held() {  # held PID MASK WHAT
  poll 40 all_threads "$1" "$2" || fail "$3: masks of $1 are $(masks_of "$1" | tr '\n' ' ')"
}

start Alpha
pid_a=$started
"$QV" --dir "$work/folder" --headless >/dev/null 2>"$work/headless.err" &
headless=$!
pids+=("$headless")
poll 10 grep -q "enforcing" "$work/headless.err" || fail "--headless did not start: $(cat "$work/headless.err")"

note "a file comes: a pattern over every program of the folder"
put 20-broad.txt "$(lower "$work/Bin")/*|0001"$'\r\n'
held "$pid_a" 1 "the pattern of 20-broad.txt"

note "a second file, first in name order: an exact rule beside the pattern"
put 10-alpha.txt "$alpha|0002"$'\r\n'
held "$pid_a" 2 "the exact rule of 10-alpha.txt"

note "the file changed in place"
printf '%s|0003\r\n' "$alpha" >"$rules/10-alpha.txt"
held "$pid_a" 3 "10-alpha.txt changed in place"

note "the file removed: the pattern holds again"
rm "$rules/10-alpha.txt"
held "$pid_a" 1 "the pattern of 20-broad.txt after 10-alpha.txt went"

note "--list and --status say where each rule comes from"
printf '%s|0002\r\n' "$beta" >"$rules/30-beta.txt"
list=$(cd "$work/folder" && "$QV" --list 2>&1)
[ "$list" = "$(lower "$work/Bin")/*"$'\t'0$'\t'0x1$'\t'rules.d/20-broad.txt$'\n'"$beta"$'\t'1$'\t'0x2$'\t'rules.d/30-beta.txt ] ||
  fail "--list printed: $list"
json=$(cd "$work/folder" && "$QV" --status --json 2>&1)
# The pattern's line holds Alpha's instance with its program's path.
broad=$(grep -F "\"path\":\"$(lower "$work/Bin")/*\"" <<<"$json")
[[ "$broad" == *'"from":"rules.d/20-broad.txt","read_only":true,"pattern":true,"overridden":false,'* &&
  "$broad" == *'"instances":1,'* ]] || fail "--status --json of the pattern: $json"
[[ "$broad" == *"{\"pid\":$pid_a,"*"\"state\":\"held\",\"path\":\"$work/Bin/Alpha\"}"* ]] ||
  fail "--status --json of Alpha's instance: $json"
text=$(cd "$work/folder" && "$QV" --status 2>&1)
grep -qF "$(lower "$work/Bin")/* (from rules.d/20-broad.txt, read-only)  CPU 0: 1 instance" <<<"$text" ||
  fail "--status of the pattern: $text"
grep -qE "^  pid $pid_a .* held  $work/Bin/Alpha\$" <<<"$text" || fail "--status of Alpha's instance: $text"

rm "$rules/30-beta.txt"

note "data.txt's rule wins, and its save leaves rules.d as it was"
before=$(cd "$rules" && for f in *; do stat -c '%n %i %s %Y %y' "$f" && md5sum <"$f"; done)
(cd "$work/folder" && "$QV" --set "$work/Bin/Alpha" 1 >/dev/null 2>"$work/set.err") || fail "--set: $(cat "$work/set.err")"
held "$pid_a" 2 "data.txt's rule over the pattern of rules.d"
[ "$(cat "$work/folder/data.txt")" = "$alpha|0002"$'\r' ] || fail "data.txt holds '$(cat -A "$work/folder/data.txt")'"
after=$(cd "$rules" && for f in *; do stat -c '%n %i %s %Y %y' "$f" && md5sum <"$f"; done)
[ "$before" = "$after" ] || fail "a save changed rules.d: before '$before', after '$after'"
(cd "$work/folder" && "$QV" --remove "$work/Bin/Alpha" >/dev/null 2>"$work/set.err") || fail "--remove: $(cat "$work/set.err")"
held "$pid_a" 1 "the pattern of rules.d again once data.txt's rule went"

note "a pattern of data.txt with a longer literal start: given at once, and taken back"
(cd "$work/folder" && "$QV" --set "$work/Bin/Alph?" 1 >"$work/set.out" 2>&1) || fail "--set of a pattern: $(cat "$work/set.out")"
all_threads "$pid_a" 2 || fail "--set of a pattern did not give Alpha its processors: $(masks_of "$pid_a" | tr '\n' ' ')"
grep -q "is a pattern: the rule holds every program whose path it matches" "$work/set.out" ||
  fail "--set of a pattern said: $(cat "$work/set.out")"
(cd "$work/folder" && "$QV" --remove "$work/Bin/Alph?" >/dev/null 2>"$work/set.err") || fail "--remove of a pattern: $(cat "$work/set.err")"
held "$pid_a" 1 "the pattern of rules.d again once data.txt's pattern went"

if [ "$(id -u)" -eq 0 ]; then
  note "as root: a file another user owns is refused and told, and read once it is root's"
  start Beta
  pid_b=$started
  start Gamma
  pid_g=$started
  printf '%s|0002\r\n' "$beta" >"$rules/.05-beta.new"
  chown 65534:65534 "$rules/.05-beta.new"
  mv "$rules/.05-beta.new" "$rules/05-beta.txt"
  put 06-gamma.txt "$gamma|0002"$'\r\n'
  # Gamma's rule came with Beta's: once Gamma has it, the folder was read.
  held "$pid_g" 2 "root's own 06-gamma.txt"
  all_threads "$pid_b" 1 || fail "the rule of another user's 05-beta.txt was applied: $(masks_of "$pid_b" | tr '\n' ' ')"
  grep -q "rules.d/05-beta.txt are not read: another user may write it (owner nobody 65534" "$work/headless.err" ||
    fail "the refusal of 05-beta.txt was not told: $(cat "$work/headless.err")"
  [ "$(grep -c "05-beta.txt are not read" "$work/headless.err")" -eq 1 ] ||
    fail "the refusal was told more than once: $(cat "$work/headless.err")"
  chown 0:0 "$rules/05-beta.txt"
  held "$pid_b" 2 "05-beta.txt once it is root's"
else
  note "skipped another user's file: needs root"
fi

kill "$headless"
wait "$headless"
finish
