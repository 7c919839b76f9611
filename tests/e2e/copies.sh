#!/usr/bin/env bash
# End to end: copies of the real program under one Xvfb with trayer. A
# second start in a working folder shows the running copy's dialog and ends
# with status 0, leaving data.txt alone; copies in other folders run side
# by side; SIGTERM, SIGINT and SIGHUP end a copy as "&Exit" does.
#   copies.sh QUORVANE
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

end_signal=KILL
make_work copies

start_x11_tray
# A runtime folder of the test's own: the copies find each other there only.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

dialog_of() { xdotool search --all --pid "$1" --name '^QuorvaneResident$' 2>/dev/null | head -n1; }
shown_of() { xdotool search --all --onlyvisible --pid "$1" --name '^QuorvaneResident$' 2>/dev/null | head -n1; }
hidden_of() { [ -n "$(dialog_of "$1")" ] && [ -z "$(shown_of "$1")" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
stamp() { stat -c '%i %s %y' "$1"; }

# start_copy FOLDER: a copy in its folder, ready (icon embedded, dialog
# hidden); its pid in $started.
start_copy() {
  mkdir -p "$work/$1"
  start_program "$work/$1" "$1"
  poll 60 tray_icon_of "$started" >/dev/null || fail "copy in $1: icon never embedded"
  poll 30 hidden_of "$started" || fail "copy in $1: dialog not hidden after start"
}

rule=$(printf '/opt/some/app|0003\r\n' | od -An -c)

# ---- a second start in the same folder --------------------------------------
mkdir -p "$work/a"
printf '/opt/some/app|0003\r\n' >"$work/a/data.txt"
start_copy a; A=$started
note "first copy in a: pid $A"
before=$(stamp "$work/a/data.txt")
t0=$(now_ms)
(cd "$work/a" && timeout 20 "$QV" >"$work/a2.out" 2>"$work/a2.err")
rc=$?
note "second start in a ended after $(($(now_ms) - t0)) ms with status $rc"
[ $rc -eq 0 ] || fail "second start in the same folder: status $rc"
poll 30 eval '[ -n "$(shown_of $A)" ]' || fail "second start did not bring up the first copy's dialog"
[ "$(stamp "$work/a/data.txt")" = "$before" ] || fail "second start touched data.txt: $before -> $(stamp "$work/a/data.txt")"
[ "$(od -An -c "$work/a/data.txt")" = "$rule" ] || fail "data.txt changed: $(od -An -c "$work/a/data.txt")"
kill -0 "$A" 2>/dev/null || fail "the first copy ended"
[ -s "$work/a2.err" ] && fail "second start wrote: $(cat "$work/a2.err")"

# Shown already: a further start keeps it shown.
(cd "$work/a" && timeout 20 "$QV" >/dev/null 2>&1) || fail "third start in a: status $?"
sleep 0.5
[ -n "$(shown_of "$A")" ] || fail "a start while the dialog was up hid it"

# ---- other folders: side by side ------------------------------------------------
start_copy b; B=$started
sleep 1
ended "$A" && fail "copy in a ended when b started"
ended "$B" && fail "copy in b did not stay"
[ -n "$(shown_of "$B")" ] && fail "copy in b showed its dialog at start"

# ---- signals: the path of "&Exit" ------------------------------------------------
# The rules are saved again (data.txt taken away before), the icon goes, and
# the status is 0.
end_by() {  # end_by SIGNAL PID FOLDER EXPECTED_OD
  local sig=$1 pid=$2 folder=$3 want=$4 icon rc was=$failures
  icon=$(tray_icon_of "$pid")
  rm -f "$work/$folder/data.txt"
  kill -"$sig" "$pid"
  await_exit "$pid" 0 "SIG$sig did not end the copy in $folder" "SIG$sig: status %s" || return
  [ -f "$work/$folder/data.txt" ] && [ "$(od -An -c "$work/$folder/data.txt")" = "$want" ] ||
    fail "SIG$sig: data.txt not saved: $(od -An -c "$work/$folder/data.txt" 2>&1)"
  [ -n "$icon" ] && xwininfo -id "$icon" >/dev/null 2>&1 && fail "SIG$sig: icon still there"
  [ $failures -eq $was ] && note "SIG$sig: copy in $folder ended with status 0, rules saved, icon gone"
}
end_by TERM "$A" a "$rule"
kill -0 "$B" 2>/dev/null || fail "copy in b ended with a"
end_by INT "$B" b ""
start_copy c; C=$started
end_by HUP "$C" c ""

# A folder whose copy ended is free again.
start_copy a; A=$started
ended "$A" && fail "a new copy in a did not stay after the first ended"
end_by TERM "$A" a "$rule"

# ---- "&Exit" whose save fails: told in a box and on stderr, status 1 ----------------
mkdir -p "$work/d"
printf '/opt/some/app|0003\r\n' >"$work/d/data.txt"
start_copy d; D=$started
# Read-only: the rules file may not be replaced, by root either.
chmod 0444 "$work/d/data.txt"
(cd "$work/d" && timeout 20 "$QV" >/dev/null 2>&1) || fail "second start in d: status $?"
poll 30 eval '[ -n "$(shown_of $D)" ]' || fail "copy in d not shown"
DLG=$(shown_of "$D")
press_control 350 222 50 14         # &Exit
if poll 10 eval '[ -n "$(box_of $D)" ]'; then
  BOX=$(box_of "$D")
  note "a failed save at exit shows a box: $(geometry "$BOX")"
  read -ra g <<<"$(geometry "$BOX")"
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 2))
  xdotool key Return
else
  fail "no message box for a failed save at exit"
fi
await_exit "$D" 1 "copy in d did not end after its box" "exit whose save failed: status %s, not 1"
want="quorvane: Could not save the rules to $work/d/data.txt: Permission denied."
grep -qxF "$want" "$work/d.err" || fail "standard error after a failed save: $(cat "$work/d.err")"
[ "$(od -An -c "$work/d/data.txt")" = "$rule" ] || fail "the read-only data.txt changed"
note "exit whose save failed: box, status ${rc:-?}"

for f in a b c; do
  [ -s "$work/$f.err" ] && { echo "standard error of the copy in $f:"; cat "$work/$f.err"; }
done
finish
