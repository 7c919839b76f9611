#!/usr/bin/env bash
# End to end on Wayland: the real program inside a headless weston of its own
# starts, enforces its rules and keeps running, its window in reach with no
# notification host, at start and after a second start; told to use Wayland where no
# compositor answers, it takes the clean way out that it takes with no
# display: one line on standard error, data.txt written back, status 1.
#   wayland.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed; 77: skipped (needs two processors).
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

need_two_processors

make_work e2e-wayland

# ---- no compositor: the clean way out -----------------------------------------
mkdir -p "$work/none/runtime" && chmod 700 "$work/none/runtime"
printf '/Opt/Some/App|1F\r\n' >"$work/none/data.txt"
(cd "$work/none" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$work/none/runtime" \
  timeout 20 "$QV" >"$work/none.out" 2>"$work/none.err")
rc=$?
[ $rc -eq 1 ] || fail "Wayland with no compositor: status $rc"
[ "$(wc -l <"$work/none.err")" -eq 1 ] || fail "Wayland with no compositor, standard error: $(cat "$work/none.err")"
expected=$(printf '/opt/some/app|001f\r\n' | od -An -c)
[ "$(od -An -c "$work/none/data.txt")" = "$expected" ] || fail "Wayland with no compositor, data.txt: $(od -An -c "$work/none/data.txt")"
note "Wayland with no compositor: status $rc, \"$(cat "$work/none.err")\""

# ---- inside weston ----------------------------------------------------------------
start_weston "$work" || exit 1
mkdir -p "$work/run"
helper="$work/QvSleeper"
cp "$SLEEPER" "$helper"
run_helper "$helper" 2 120 "$work/helper.out" || fail "helper not ready"
H=$started
printf '%s|0002\r\n' "$(printf '%s' "$helper" | tr 'A-Z' 'a-z')" >"$work/run/data.txt"

start_program "$work/run"; Q=$started
poll 10 all_threads "$H" 2 || fail "the rule was not enforced under Wayland: $(masks_of "$H" | tr '\n' ' ')"
# Some seconds later it still runs: the dialog and the enforcement are up.
sleep 3
if kill -0 "$Q" 2>/dev/null; then
  note "running under weston"
else
  wait "$Q"
  fail "the program ended under weston with status $?: $(cat "$work/qv.err")"
fi
grep -q "cannot show a window" "$work/qv.err" && fail "under weston: $(cat "$work/qv.err")"
# With no notification host, nothing could bring back a window hidden or
# minimised at start: it starts shown, and a second start shows it.
wayland_window "$Q" QuorvaneResident || fail "no window to reach under weston"
(cd "$work/run" && timeout 20 "$QV" >"$work/second.out" 2>"$work/second.err")
rc=$?
[ $rc -eq 0 ] || fail "second start under weston: status $rc: $(cat "$work/second.err")"
poll 30 wayland_window "$Q" QuorvaneResident || fail "no window to reach after a second start"
# Qt's stand-in tray speaks X alone: it must not be tried here.
grep -q "systemTrayWindowChanged" "$work/qv.err" && fail "a tray warning under weston: $(cat "$work/qv.err")"

finish
