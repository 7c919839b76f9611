#!/usr/bin/env bash
# End to end: data.txt edited by others while the real program runs (under
# Xvfb with trayer). An edit in place is taken in before the next pass; one
# made while the dialog is up survives its "&Save"; a file held by another
# program is told once and read when let go; a replace by rename made just
# before "&Exit" survives the save on the way out. At the end every one of
# those rules and the saved one are in the file.
#   outside.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed; 77: skipped (needs two processors).
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

need_two_processors

make_work outside

start_x11_tray

mkdir -p "$work/Bin" "$work/run"
start_helper() {  # start_helper NAME: a copy of the helper of that name; pid in $started
  cp "$SLEEPER" "$work/Bin/$1"
  run_helper "$work/Bin/$1" 2 300 "$work/$1.out" || fail "helper $1 not ready"
}
lower() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }
describe() { echo "pid $1 masks: $(masks_of "$1" | tr '\n' ' ')"; }

start_helper QvByHand; H=$started
start_helper QvPicked; P=$started
start_canary QvZCanary 1
data="$work/run/data.txt"
printf '/opt/at/start|0002\r\n%s\r\n' "$canary_rule" >"$data"

start_program "$work/run"; Q=$started
await_icon "$Q"
note "quorvane $Q, icon $ICON"

# ---- an edit in place: in force by the next pass -----------------------------------
printf '%s|0001\r\n' "$(lower "$work/Bin/QvByHand")" >>"$data"
t=$(now_ms)
if within_passes 2 all_threads "$H" 1; then
  note "hand-written rule in force after $(($(now_ms) - t)) ms"
else
  fail "hand-written rule not in force by the next pass: $(describe "$H")"
fi

# ---- an edit while the dialog is up, then "&Save" for another program ---------------
show_dialog || { fail "left press did not show the dialog"; exit 1; }
press_control 11 20 383 10          # first row: the list has the focus
xdotool type --delay 15 "$work/Bin/QvPicked"
sleep 0.3
press_control 11 142 34 12          # CPU 0 off: every other processor stays
picked=$((ALL & ~1))
printf '/opt/while/shown|0004\r\n' >>"$data"
press_control 350 129 50 14         # &Save
poll 3 all_threads "$P" $picked || fail "\"&Save\" did not apply its mask: $(describe "$P")"
poll 30 eval '[ -z "$(visible_dialog)" ]' || fail "dialog not hidden after \"&Save\""

# ---- changed and then held by another program: a lock keeps nothing out --------------
printf '/opt/while/held|0010\r\n' >>"$data"
(exec 9<"$data" && flock -x 9 && exec sleep 300) &
holder=$!
pids+=("$holder")
poll 30 eval '! flock -xn "$data" true' || fail "the holder did not take the file"

# ---- a replace by rename, then "&Exit" ------------------------------------------------
show_dialog || fail "dialog not shown for exit"
{ cat "$data"; printf '/opt/before/exit|0008\r\n'; } >"$work/run/edited"
mv "$work/run/edited" "$data"
press_control 350 222 50 14         # &Exit, its save beside the holder's lock
await_exit "$Q" 0 "program did not end on \"&Exit\""
kill "$holder"
wait "$holder" 2>/dev/null

# ---- every rule is in the file ----------------------------------------------------------
for line in "/opt/at/start|0002" "$canary_rule" "$(lower "$work/Bin/QvByHand")|0001" "/opt/while/shown|0004" \
  "$(lower "$work/Bin/QvPicked")|$(printf '%04x' $picked)" "/opt/while/held|0010" "/opt/before/exit|0008"; do
  grep -qxF "$line"$'\r' "$data" || fail "not in data.txt: $line"
done
[ "$(wc -l <"$data")" -eq 7 ] || fail "data.txt holds other lines: $(od -c "$data")"
[ "$(ls -A "$work/run")" = "data.txt" ] || fail "left in the folder: $(ls -A "$work/run")"
show_program_stderr

finish
