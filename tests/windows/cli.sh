#!/usr/bin/env bash
# shellcheck disable=SC1003  # 'R:\' is a Windows folder, not an escape
# The Windows program's command line under Wine, with no display: --set,
# --list and --remove on data.txt and on a running helper; refused input
# (status 2, nothing changed); --headless pinning a helper started after it,
# taking a --set made while it runs, and ending on Ctrl+C from its console
# and, run again, at the end of the session, with the rules saved. Checked
# against the kernel's view of the helper's threads (Wine runs Windows
# threads as Linux threads) and the bytes of data.txt.
#   cli.sh win32|win64 QUORVANE_EXE HELPER_EXE
# Exit 0: passed; 1: failed; 77: skipped (needs processors 0 and 1).
set -u

ARCH=$1
QV=$(realpath "$2")
HELPER_EXE=$(realpath "$3")

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
# shellcheck source=prefix.sh
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"

prefix_work wincli
unset DISPLAY WAYLAND_DISPLAY

make_prefix "$work/wineboot.log" || { echo "no prefix made"; cat "$work/wineboot.log"; exit 1; }
# With no display, windows are made by the null driver: --headless needs one
# to be told of the end of the session.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>"$work/wineboot.log" 2>&1 ||
  { echo "cannot choose the null driver"; cat "$work/wineboot.log"; exit 1; }
# A desktop takes its driver when it is made, and one made before this
# choice (while the prefix was made) lives on as long as programs of the
# prefix follow each other closely: only once this server has ended is the
# next desktop sure to take the null driver.
wineserver -w
note "$ARCH prefix made"

mkdir -p "$work/app" "$work/folder" "$work/home"
cp "$HELPER_EXE" "$work/app/QvHelper.exe"
ln -s "$work/app" "$WINEPREFIX/dosdevices/a:"
ln -s "$work/folder" "$WINEPREFIX/dosdevices/r:"
target='A:\QvHelper.exe'
rule='a:\qvhelper.exe'

# run NAME EXPECTED-STATUS ARGS...: the program started in $work/home; its
# output in $out and $err (line ends as Linux writes them).
run() {
  local name=$1 want=$2
  shift 2
  (cd "$work/home" && wine "$QV" "$@") </dev/null >"$work/out" 2>"$work/err"
  status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
  [ "$status" -eq "$want" ] || fail "$name: status $status, not $want (stderr: $err)"
}
helpers=0
# Each helper is found by a mark in its environment, not among the others.
helper() {  # a new instance of the helper; its Linux pid in $started
  helpers=$((helpers + 1))
  QV_TEST_HELPER=$helpers wine 'A:\QvHelper.exe' 2 --max-seconds 300 </dev/null >"$work/helper.$helpers" 2>&1 &
  pids+=($!)
  poll 120 grep -q ready "$work/helper.$helpers" ||
    { fail "helper not ready: $(cat "$work/helper.$helpers")"; prefix_processes >&2; return 1; }
  note "helper $helpers ready"
  started=$(linux_pid 'QvHelper.exe' "QV_TEST_HELPER=$helpers") ||
    { fail "no Linux process for the new helper"; prefix_processes >&2; return 1; }
}
stamp() { md5sum <"$work/folder/data.txt"; }

run "version" 0 --version
[[ "$out" =~ ^quorvane\ [0-9]+\.[0-9]+ ]] || fail "version: printed '$out'"
note "version: $out"

helper || exit 1
h1=$started
note "helper: Linux pid $h1"
run "set" 0 --dir 'R:\' --set "$target" 1
all_threads "$h1" 2 || fail "set: helper has masks $(masks_of "$h1")"
printf '%s|0002\r\n' "$rule" | cmp -s - "$work/folder/data.txt" || fail "set: data.txt holds '$(cat -A "$work/folder/data.txt")'"
run "set another" 0 --dir 'R:\' --set '\\Server\Share\Tool.exe' 0-1
run "list" 0 --dir 'R:\' --list
expect=$(printf '%s\t1\t0x2\n\\\\server\\share\\tool.exe\t0-1\t0x3' "$rule")
[ "$out" = "$expect" ] || fail "list: printed '$out', not '$expect'"

before=$(stamp)
bad() {  # bad NAME EXPECTED-TEXT ARGS...
  local name=$1 text=$2
  shift 2
  run "$name" 2 --dir 'R:\' "$@"
  [[ "$err" == *"$text"* ]] || fail "$name: stderr '$err' does not say '$text'"
}
bad "unknown option" "unknown option '--bogus'" --bogus
bad "bad list" "bad processor list '1-0'" --set "$target" 1-0
bad "root of the drive only" "not a full path" --set '\QvHelper.exe' 1
bad "drive-relative" "not a full path" --set 'A:QvHelper.exe' 1
bad "relative" "not a full path" --remove 'QvHelper.exe'
bad "a Linux path" "not a full path" --set /usr/bin/x 1
run "missing folder" 2 --dir 'R:\none' --list
[ "$(stamp)" = "$before" ] || fail "refused input changed data.txt"
all_threads "$h1" 2 || fail "refused input changed the helper: $(masks_of "$h1")"

# What a path names is looked at: a folder is refused, nothing changed; a
# link (here one of Linux, which Wine follows) gets the rule of its file.
mkdir "$work/app/Tools"
ln -s QvHelper.exe "$work/app/Link.exe"
before=$(stamp)
bad "folder" 'A:\Tools is a folder' --set 'A:\Tools' 1
bad "folder with a separator" "is a folder" --set 'A:\Tools\' 1
[ "$(stamp)" = "$before" ] || fail "a folder changed data.txt"
run "set of a link" 0 --dir 'R:\' --set 'A:\Link.exe' 0
note "set of a link: $out"
[[ "$out" == *'A:\Link.exe is a link to '*'QvHelper.exe; the rule is for that file' ]] ||
  fail "set of a link: printed '$out'"
all_threads "$h1" 1 || fail "set of a link: helper has masks $(masks_of "$h1")"
# A device, a loop of links and a #! file (read through the handle that
# looked at it) are refused, nothing changed.
ln -s /dev/zero "$work/app/Zero.exe"
ln -s Loop.exe "$work/app/Loop.exe"
printf '#!/bin/sh\nexit 0\n' >"$work/app/Run.exe"
before=$(stamp)
bad "link to a device" "which is a device: a rule is for a program's file" --set 'A:\Zero.exe' 1
bad "loop of links" 'A:\Loop.exe is a loop of links' --set 'A:\Loop.exe' 1
bad "script" 'A:\Run.exe is a script run by /bin/sh' --set 'A:\Run.exe' 1
[ "$(stamp)" = "$before" ] || fail "a device, a loop or a script changed data.txt"
# A rule of processors above 31 is stored as its list after an "@", and gives
# what this machine has of it.
run "set an @ rule" 0 --dir 'R:\' --set "$target" @0,64-71
grep -qaF "$rule|@0,64-71"$'\r' "$work/folder/data.txt" || fail "set an @ rule: data.txt holds '$(cat -A "$work/folder/data.txt")'"
[[ "$out" == *"stored as @0,64-71, but here it gives only CPU 0"* ]] || fail "set an @ rule: printed '$out'"
all_threads "$h1" 1 || fail "set an @ rule: helper has masks $(masks_of "$h1")"
run "set back" 0 --dir 'R:\' --set "$target" 1
[ -z "$out" ] || fail "set of the file itself: printed '$out'"
all_threads "$h1" 2 || fail "set back: helper has masks $(masks_of "$h1")"

run "remove" 0 --dir 'R:\' --remove 'A:\QVHELPER.EXE'
all_threads "$h1" "$online" || fail "remove: helper not freed: $(masks_of "$h1")"
printf '\\\\server\\share\\tool.exe|0003\r\n' | cmp -s - "$work/folder/data.txt" ||
  fail "remove: data.txt holds '$(cat -A "$work/folder/data.txt")'"
run "remove of no rule" 1 --dir 'R:\' --remove "$target"
[[ "$err" == *"no rule for $rule"* ]] || fail "remove of no rule: stderr '$err'"
note "set, list, remove and refused input checked"

# Writers at once take turns through data.txt.lock, deleted on close by the
# system itself: every change kept, and nothing left beside data.txt.
cp "$work/folder/data.txt" "$work/data.before-writers"
for ((i = 0; i < 8; i++)); do
  (cd "$work/home" && wine "$QV" --dir 'R:\' --set "\\\\Server\\Share\\Writer$i.exe" 1) </dev/null \
    >"$work/writer.out.$i" 2>"$work/writer.err.$i" &
  writers[i]=$!
done
for ((i = 0; i < 8; i++)); do wait "${writers[i]}"; done
for ((i = 0; i < 8; i++)); do
  grep -qixF "\\\\server\\share\\writer$i.exe|0002"$'\r' "$work/folder/data.txt" ||
    fail "writer $i: its rule is not in data.txt (stderr: $(tr -d '\r' <"$work/writer.err.$i"))"
done
[ -e "$work/folder/data.txt.lock" ] && fail "the writers' turn left data.txt.lock"
note "8 writers at once: every rule kept, no turn left behind"
cp "$work/data.before-writers" "$work/folder/data.txt"

# A --headless started in the background: its Linux pid in $q.
headless_started() {  # failure-text out-file err-file
  poll 60 linux_pid 'quorvane.exe' >/dev/null || {
    fail "$1: $(cat "$2" "$3")"
    prefix_processes >&2
    exit 1
  }
  q=$(linux_pid 'quorvane.exe')
}
# Beside a running --headless, a new helper is pinned to the rule (processors
# 1), and a --set is taken at once (2); the helpers' pids in $first, $second.
pins_beside_headless() {  # what
  helper || exit 1
  first=$started
  # The look for new processes, once a second, pins it well before the next pass.
  poll 5 all_threads "$first" 1 || fail "$1: new helper not pinned in 5 s: $(masks_of "$first")"
  run "set beside $1" 0 --dir 'R:\' --set "$target" 1
  helper || exit 1
  second=$started
  poll 30 all_threads "$second" 2 || fail "$1: the --set not taken: $(masks_of "$second")"
}
# At its end, a --headless wrote data.txt anew with both rules, in either
# order, and its standard error told only what it did: the rules read, the
# two helpers each pinned once, the --set read again; no failure.
saved_at_end() {  # what inode-before err-file
  [ "$(stat -c %i "$work/folder/data.txt")" != "$2" ] || fail "$1: no save at its end"
  printf '%s|0002\r\n\\\\server\\share\\tool.exe|0003\r\n' "$rule" | cmp -s - "$work/folder/data.txt" ||
    printf '\\\\server\\share\\tool.exe|0003\r\n%s|0002\r\n' "$rule" | cmp -s - "$work/folder/data.txt" ||
    fail "$1: data.txt holds '$(cat -A "$work/folder/data.txt")'"
  local told
  told=$(tr -d '\r' <"$3")
  [ "$(head -n1 <<<"$told")" = 'quorvane: enforcing 2 rules from R:\data.txt' ] || fail "$1 wrote: $told"
  [ "$(grep -c '^quorvane: pinned pid [0-9]* (A:\\QvHelper.exe) to CPU [01]$' <<<"$told")" -eq 2 ] ||
    fail "$1: not each helper pinned once: $told"
  grep -qx 'quorvane: rules read again: 2 rules from R:\\data.txt' <<<"$told" || fail "$1: the --set not told: $told"
  if grep -v -e '^quorvane: enforcing ' -e '^quorvane: pinned pid ' -e '^quorvane: rules read again: ' <<<"$told"; then
    fail "$1 wrote more: $told"
  fi
}

# Headless, with a console (that of cmd) whose Ctrl+C ends it.
run "set for headless" 0 --dir 'R:\' --set "$target" 0
exe=$(winepath -w "$QV")
(cd "$work/home" && exec wine cmd /c start /wait /b "$exe" --dir 'R:\' --headless) </dev/null \
  >"$work/headless.out" 2>"$work/headless.err" &
pids+=($!)
headless_started "headless did not start" "$work/headless.out" "$work/headless.err"
note "headless: Linux pid $q"
run "second headless" 1 --dir 'R:\' --headless
[[ "$err" == *"already runs in this folder"* ]] || fail "second headless: stderr '$err'"
run "second headless through the other case" 1 --dir 'r:\' --headless
[[ "$err" == *"already runs in this folder"* ]] || fail "second headless, other case: stderr '$err'"
pins_beside_headless headless
all_threads "$first" 2 || fail "headless: the old rule put back: $(masks_of "$first")"
inode=$(stat -c %i "$work/folder/data.txt")
kill -INT "$q"
poll 30 ended "$q" || fail "headless: still runs after Ctrl+C"
saved_at_end headless "$inode" "$work/headless.err"
note "headless checked"

# Headless again, until the end of the session: a program with windows gets
# no console event for it, only the messages to its top-level windows.
run "set for the session" 0 --dir 'R:\' --set "$target" 0
(cd "$work/home" && exec wine "$QV" --dir 'R:\' --headless) </dev/null \
  >"$work/session.out" 2>"$work/session.err" &
session_job=$!
pids+=("$session_job")
headless_started "headless did not start again" "$work/session.out" "$work/session.err"
pins_beside_headless session
inode=$(stat -c %i "$work/folder/data.txt")
wine wineboot --end-session </dev/null >"$work/endsession.out" 2>&1
if poll 30 ended "$q"; then
  wait "$session_job"
  status=$?
  [ "$status" -eq 0 ] || fail "session: ended with status $status"
else
  fail "session: still runs after the end of the session"
  status=none
fi
saved_at_end session "$inode" "$work/session.err"
note "end of the session checked (status $status)"

# Writers at once in one folder: each one that says done is in the file.
mkdir -p "$work/folder/many"
writers=()
for i in 0 1 2 3 4 5 6 7; do
  ( (cd "$work/home" && wine "$QV" --dir 'R:\many' --set "\\\\server\\share\\p$i.exe" 0) </dev/null \
      >"$work/par.out.$i" 2>"$work/par.err.$i"
    echo $? >"$work/par.status.$i") &
  writers+=($!)
done
wait "${writers[@]}"
for i in 0 1 2 3 4 5 6 7; do
  [ "$(cat "$work/par.status.$i")" = 0 ] || fail "parallel --set $i ended $(cat "$work/par.status.$i"): $(cat "$work/par.err.$i")"
  grep -qxF "\\\\server\\share\\p$i.exe|0001"$'\r' "$work/folder/many/data.txt" ||
    fail "parallel --set $i said done, its rule is not in data.txt: $(cat -A "$work/folder/many/data.txt")"
done
note "8 parallel --set checked"

finish
