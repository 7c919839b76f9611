#!/usr/bin/env bash
# End to end: the real program under its own Xvfb with trayer as the tray
# host, in a fresh working folder, driven by XTEST presses on its real icon
# and controls, and checked against the kernel's view of the target's threads.
#   e2e.sh QUORVANE SLEEPER ARTIFACT_DIR
# Exit 0: passed; 1: failed; 77: skipped (needs two processors).
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")
mkdir -p "$3"
ART=$(realpath "$3")

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

need_two_processors

make_work e2e

# ---- display and tray host -------------------------------------------------
start_x11_tray

# ---- targets: a copy of the helper under a name with capitals ----------------
mkdir -p "$work/Bin" "$work/run"
helper="$work/Bin/QvSleeper"
cp "$SLEEPER" "$helper"
rule=$(printf '%s' "$helper" | tr 'A-Z' 'a-z')

start_helper() {  # start_helper NAME: pid in $started
  run_helper "$helper" 4 300 "$work/$1.out" || fail "helper $1 not ready"
}

describe() { echo "pid $1 masks: $(masks_of "$1" | tr '\n' ' ')"; }

start_helper a; A=$started
start_helper b; B=$started
all_threads "$A" "$ALL" && all_threads "$B" "$ALL" || fail "helpers do not start on every processor"

# ---- start with a rule already in data.txt ------------------------------------
printf '%s|0002\r\n' "$rule" >"$work/run/data.txt"
t0=$(now_ms)
start_program "$work/run"; Q=$started
note "quorvane pid $Q"

if poll 5 eval 'all_threads $A 2 && all_threads $B 2'; then
  note "first pass pinned both instances after $(($(now_ms) - t0)) ms"
else
  fail "first pass did not pin every thread to 2: $(describe "$A"); $(describe "$B")"
fi

dialog_ids() { xdotool search --name '^QuorvaneResident$' 2>/dev/null; }
is_shown() { [ -n "$(visible_dialog)" ]; }
is_hidden() { [ -n "$(dialog_ids)" ] && [ -z "$(visible_dialog)" ]; }

seen_shown=0
end=$(($(now_ms) + 30000))
while [ "$(now_ms)" -lt "$end" ]; do
  if is_shown; then seen_shown=1; elif is_hidden; then break; fi
  sleep 0.01
done
if is_hidden; then
  note "dialog hidden $(($(now_ms) - t0)) ms after start (seen shown first: $seen_shown)"
else
  fail "dialog not hidden after start"
fi

# ---- the icon: the program's window whose parent is not the root ---------------
icon_window() { tray_icon_of "$Q"; }
if poll 60 icon_window >/dev/null; then
  ICON=$(icon_window)
  note "icon $ICON embedded $(($(now_ms) - t0)) ms after start"
else
  fail "tray icon never embedded"
  xwininfo -root -tree >&2
  exit 1
fi

# ---- a left press shows the dialog, list filled ---------------------------------
if show_dialog; then
  note "dialog $DLG shown: $(geometry "$DLG")"
else
  fail "left press on the icon did not show the dialog; the program's windows: $(shown_windows "$Q")"
  exit 1
fi

# Pick the helper's entry by typing its path into the list: its boxes then
# show the rule's mask, "CPU 1" alone; one press on "CPU 1" and one on
# "CPU 0" leave exactly "CPU 0". (Any other entry would leave the helper's
# mask alone, which the checks below see.)
press_control 11 20 383 10          # first row: the list has the focus
xdotool type --delay 15 "$helper"
sleep 0.3
press_control 11 153 34 12          # CPU 1
press_control 11 142 34 12          # CPU 0
sleep 0.3
import -window "$DLG" "$ART/e2e-dialog.png" 2>/dev/null || xwd -id "$DLG" -out "$ART/e2e-dialog.xwd"
note "screenshot in $ART"

# ---- a box's tooltip and its right-press menu of sets, each in a picture -----
# A mapped window of the program's that is neither the dialog nor the icon:
# the tooltip, or the menu.
popup_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$Q" 2>/dev/null); do
    [ "$w" != "$DLG" ] && [ "$w" != "$ICON" ] && { echo "$w"; return 0; }
  done
  return 1
}
# shot_with WINDOW FILE: the screen around the dialog and WINDOW.
shot_with() {
  local d p
  read -ra d <<<"$(geometry "$DLG")"
  read -ra p <<<"$(geometry "$1")"
  awk -v a="${d[0]}" -v b="${d[1]}" -v c="${d[2]}" -v e="${d[3]}" \
      -v f="${p[0]}" -v g="${p[1]}" -v h="${p[2]}" -v i="${p[3]}" 'BEGIN{
    x = a < f ? a : f; y = b < g ? b : g
    r = a + c > f + h ? a + c : f + h; s = b + e > g + i ? b + e : g + i
    printf "%dx%d+%d+%d", r - x, s - y, x, y }' >"$work/crop"
  import -window root -crop "$(cat "$work/crop")" "$2" 2>/dev/null
}
read -ra box <<<"$(control_centre 11 153 34 12)"   # CPU 1
pointer_to "${box[0]}" "${box[1]}"
if poll 10 popup_window >/dev/null; then
  TIP=$(popup_window)
  note "tooltip $TIP mapped: $(geometry "$TIP")"
  shot_with "$TIP" "$ART/e2e-tooltip.png" || fail "no picture of the tooltip"
  # Its text is drawn, not named: only its being a line wide and of text
  # height can be seen from outside.
  read -ra tg <<<"$(geometry "$TIP")"
  [ "${tg[2]}" -gt "${tg[3]}" ] || fail "the tooltip is no line of text: $(geometry "$TIP")"
else
  fail "no tooltip mapped over the box of CPU 1; the program's windows: $(shown_windows "$Q")"
fi
xdotool click 3
if poll 30 eval '[ -n "$(popup_window)" ] && [ "$(popup_window)" != "${TIP:-}" ]'; then
  MENU=$(popup_window)
  note "menu of sets $MENU mapped: $(geometry "$MENU")"
  shot_with "$MENU" "$ART/e2e-sets-menu.png" || fail "no picture of the menu of sets"
  xdotool key Escape
  poll 30 eval '! xdotool search --onlyvisible --pid "$Q" 2>/dev/null | grep -qx "$MENU"' ||
    fail "Escape did not close the menu of sets"
else
  fail "a right press on the box of CPU 1 showed no menu"
fi
press_control 350 129 50 14         # &Save

if poll 2 eval 'all_threads $A 1 && all_threads $B 1'; then
  note "saved mask applied to both instances at once"
else
  fail "\"&Save\" did not pin every thread to 1: $(describe "$A"); $(describe "$B")"
fi
# The file is written just after the masks are set: wait for it as well.
expected=$(printf '%s|0001\r\n' "$rule" | od -An -c)
poll 2 eval '[ "$(od -An -c "$work/run/data.txt")" = "$expected" ]' ||
  fail "data.txt after save:$(od -An -c "$work/run/data.txt"); expected:$expected"
poll 30 is_hidden || fail "dialog not hidden after \"&Save\""

# ---- enforcement: a changed mask comes back; a new instance is pinned -------------
taskset -a -p 3 "$A" >/dev/null || fail "taskset could not change $A"
all_threads "$A" 3 || fail "taskset did not take: $(describe "$A")"
t1=$(now_ms)
# The passes, counted by B: under the same rule, and later in each pass.
canary=$B canary_mask=1
if within_passes 2 all_threads "$A" 1; then
  note "changed mask set back after $(($(now_ms) - t1)) ms"
else
  fail "changed mask not set back within one pass: $(describe "$A")"
fi
start_helper c; C=$started
t1=$(now_ms)
# C comes after B in a pass: the pass that starts after this may reach B
# before C.
if within_passes 3 all_threads "$C" 1; then
  note "new instance pinned after $(($(now_ms) - t1)) ms"
else
  fail "new instance not pinned by the next pass: $(describe "$C")"
fi

# ---- Escape hides, and the program goes on ------------------------------------------
show_dialog || fail "dialog not shown again"
press_control 11 20 383 10
xdotool key Escape
poll 30 is_hidden || fail "Escape did not hide the dialog"
sleep 0.5
kill -0 "$Q" 2>/dev/null || fail "program ended on Escape"

# ---- "&Exit" ends with status 0, rules written, icon gone --------------------------------
show_dialog || fail "dialog not shown for exit"
press_control 350 222 50 14         # &Exit
await_exit "$Q" 0 "program did not end on \"&Exit\""
actual=$(od -An -c "$work/run/data.txt")
[ "$actual" = "$expected" ] || fail "data.txt after exit:$actual; expected:$expected"
xwininfo -id "$ICON" >/dev/null 2>&1 && fail "tray icon window still there"
show_program_stderr

# ---- no display: the exit steps still run, and the status says it failed -------------
mkdir -p "$work/nodisplay"
# Written back in the saved form: the exit steps ran.
printf '/Opt/Some/App|1F\r\n' >"$work/nodisplay/data.txt"
(cd "$work/nodisplay" && env -u DISPLAY timeout 20 "$QV" >"$work/nd.out" 2>"$work/nd.err")
rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "without a display the status is $rc"
[ "$(wc -l <"$work/nd.err")" -eq 1 ] || fail "without a display, standard error: $(cat "$work/nd.err")"
actual=$(od -An -c "$work/nodisplay/data.txt")
expected=$(printf '/opt/some/app|001f\r\n' | od -An -c)
[ "$actual" = "$expected" ] || fail "without a display, data.txt:$actual"
note "without a display: status $rc, \"$(cat "$work/nd.err")\""

finish
