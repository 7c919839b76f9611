#!/usr/bin/env bash
# The Windows program end to end under Wine: a fresh prefix of the test's own,
# its own Xvfb with trayer as the tray host, and a helper of ours (several
# threads, sleeping) as the application to pin. Checked against the kernel's
# view of the helper's threads (Wine runs Windows threads as Linux threads)
# and the bytes of data.txt; Wine's exit status is not looked at.
#   smoke.sh win32|win64 QUORVANE_EXE HELPER_EXE ARTIFACT_DIR
# Exit 0: passed; 1: failed; 77: skipped (needs processors 0 and 1).
set -u

ARCH=$1
QV=$(realpath "$2")
HELPER_EXE=$(realpath "$3")
mkdir -p "$4"
ART=$(realpath "$4")

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
# shellcheck source=prefix.sh
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"

# Notes tell the time since the start (Wine's steps are what takes long). The
# rule pins to processor 1, the dialog then to processor 0.
prefix_work winsmoke

# ---- display and tray host ----------------------------------------------------
start_display "$work" || exit 1
panel() { xdotool search --classname '^panel$' 2>/dev/null | head -n1; }
has_panel() { [ -n "$(panel)" ]; }
poll 15 has_panel || { echo "trayer did not start"; cat "$work/trayer.log"; exit 1; }
PANEL=$(panel)
note "display $DISPLAY, tray panel $PANEL"

# ---- prefix ---------------------------------------------------------------------
make_prefix "$work/wineboot.log" || { echo "no prefix made"; cat "$work/wineboot.log"; exit 1; }
note "$ARCH prefix made"

# The helper as drive A:'s "QvHelper.exe": its path sorts before every Wine
# process in the dialog's list, so it is the entry that a showing selects.
mkdir -p "$work/app" "$work/run"
cp "$HELPER_EXE" "$work/app/QvHelper.exe"
ln -s "$work/app" "$WINEPREFIX/dosdevices/a:"
rule='a:\qvhelper.exe'

describe() { echo "pid $1 threads' masks: $(masks_of "$1" | tr '\n' ' ')"; }
taskset_is() {  # taskset_is PID MASK: the main thread's mask as taskset reads it
  [ $((16#$(taskset -p "$1" 2>/dev/null | awk '{print $NF}'))) -eq "$2" ]
}

wine 'A:\QvHelper.exe' 4 --max-seconds 300 </dev/null >"$work/helper.out" 2>&1 &
pids+=($!)
poll 180 grep -q ready "$work/helper.out" || { fail "helper not ready"; exit 1; }
H=$(linux_pid 'QvHelper.exe') ||
  { fail "no Linux process for the helper; this prefix's processes:"; prefix_processes >&2; exit 1; }
tasks=(/proc/"$H"/task/*)
threads=${#tasks[@]}
note "helper ready: Linux pid $H, $threads threads"
[ "$threads" -ge 4 ] || fail "helper has $threads threads, not 4 or more"
all_threads "$H" 2 && fail "helper starts pinned to processor 1 already"

# ---- start with a rule in data.txt: the first pass pins the helper ------------
printf 'A:\\QvHelper.exe|0002\r\n' >"$work/run/data.txt"
t_start=$(now_ms)
(cd "$work/run" && exec wine "$QV" </dev/null >"$work/qv.out" 2>&1) &
pids+=($!)
poll 60 linux_pid 'quorvane.exe' >/dev/null ||
  { fail "program did not start; this prefix's processes:"; prefix_processes >&2; cat "$work/qv.out" >&2; exit 1; }
Q=$(linux_pid 'quorvane.exe')
note "program started: Linux pid $Q"
if poll 60 all_threads "$H" 2; then
  note "first pass pinned every helper thread to processor 1 ($(($(now_ms) - t_start)) ms after start)"
  taskset_is "$H" 2 || fail "taskset disagrees: $(taskset -p "$H" 2>&1)"
else
  fail "first pass did not pin the helper: $(describe "$H")"
fi

dialog_ids() { xdotool search --name '^QuorvaneResident$' 2>/dev/null; }
dialog() { dialog_ids | head -n1; }
shown() { xdotool search --onlyvisible --name '^QuorvaneResident$' >/dev/null 2>&1; }
has_dialog() { [ -n "$(dialog)" ]; }
hidden() { has_dialog && ! shown; }
poll 60 has_dialog || { fail "no dialog window"; exit 1; }
DLG=$(dialog)
# Hidden for good: the dialog manager shows it at creation and the program
# hides it again; a press on the icon before that would be taken back.
settled_hidden() {
  local i
  for ((i = 0; i < 30; i++)); do
    hidden || return 1
    sleep 0.05
  done
}
if poll 60 settled_hidden; then
  note "dialog hidden after start ($(($(now_ms) - t_start)) ms after start)"
else
  fail "dialog not hidden after start: windows $(dialog_ids | tr '\n' ' '), shown: $(shown && echo yes || echo no)"
  import -window root "$ART/windows-smoke-failure.png" 2>/dev/null
  xwininfo -root -tree >&2
  exit 1
fi

# ---- the tray icon: the Wine shell's window embedded in trayer's panel -----------
icon() { xwininfo -tree -id "$PANEL" 2>/dev/null | awk '/"explorer.exe"/{print $1; exit}'; }
has_icon() { [ -n "$(icon)" ]; }
if poll 60 has_icon; then
  ICON=$(icon)
  note "tray icon $ICON embedded ($(($(now_ms) - t_start)) ms after start)"
else
  fail "tray icon never embedded"
  xwininfo -root -tree >&2
  exit 1
fi

# ---- a left press shows the dialog, listing the helper first ----------------------
press_icon
if poll 10 shown; then
  note "dialog shown by a left press on the icon: $(geometry "$DLG")"
else
  fail "a left press on the icon did not show the dialog"
  exit 1
fi
sleep 0.5  # let the list and boxes paint before the picture
import -window root "$ART/windows-smoke-dialog.png" 2>/dev/null ||
  fail "no screenshot"
note "screenshot: $ART/windows-smoke-dialog.png"

# Entry 0 is the helper, its boxes showing "CPU 1": one press on "CPU 1" and
# one on "CPU 0" leave "CPU 0" alone; then "&Save".
press_control 11 153 34 12
press_control 11 142 34 12
press_control 350 129 50 14
printf '%s|0001\r\n' "$rule" >"$work/expected.txt"
file_is() { cmp -s "$work/expected.txt" "$work/run/data.txt"; }
if poll 20 file_is; then
  note "Save wrote data.txt: $(od -An -c "$work/run/data.txt" | tr -s ' ' | tr '\n' ' ')"
else
  fail "data.txt after Save is not the helper's rule in CR LF form: $(od -An -c "$work/run/data.txt" 2>&1 | tr '\n' ' ')"
fi
if poll 20 all_threads "$H" 1; then
  note "Save pinned every helper thread to processor 0"
  taskset_is "$H" 1 || fail "taskset disagrees: $(taskset -p "$H" 2>&1)"
else
  fail "Save did not pin the helper to processor 0: $(describe "$H")"
fi
poll 10 hidden || fail "dialog not hidden after Save"

# ---- "&Exit" ends the program; the rules are written once more -----------------------
rm -f "$work/run/data.txt"
press_icon
poll 10 shown || fail "second left press did not show the dialog"
press_control 350 222 50 14
t_exit=$(now_ms)
if poll 30 ended "$Q"; then
  note "program ended $(($(now_ms) - t_exit)) ms after the press on Exit"
else
  fail "program still runs after Exit"
fi
poll 30 file_is || fail "data.txt not written at exit: $(od -An -c "$work/run/data.txt" 2>&1 | tr '\n' ' ')"
ended "$H" && fail "the helper ended with the program"
all_threads "$H" 1 || fail "the helper's mask changed at exit: $(describe "$H")"
has_icon && fail "tray icon still there after Exit"

# ---- a save that fails: a box says why, nothing is applied, the dialog stays -------
copies() { linux_pids 'quorvane.exe' | wc -l; }
mkdir -p "$work/run3"
: >"$work/run3/data.txt"
(cd "$work/run3" && exec wine "$QV" </dev/null >"$work/qv-c.out" 2>&1) &
pids+=($!)
poll 60 eval '[ "$(copies)" -eq 1 ]' || { fail "copy in run3 did not start; this prefix's processes:"; prefix_processes >&2; }
poll 60 settled_hidden || fail "copy in run3: dialog not hidden after start"
poll 60 has_icon || fail "copy in run3: no tray icon"
ICON=$(icon)
DLG=$(dialog)
# Read-only: data.txt cannot be replaced. (A change of the file itself, a
# folder in its place, would be read again and told by the next pass.)
chmod 444 "$work/run3/data.txt"
box() { xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | head -n1; }
has_box() { [ -n "$(box)" ]; }
answer_wine_box() {  # Return, with the pointer over the box so that Wine lets the key in
  local g
  read -ra g <<<"$(geometry "$(box)")"
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 2))
  sleep 0.3
  xdotool key Return
}
press_icon
poll 10 shown || fail "copy in run3: a left press did not show the dialog"
# Entry 0, the helper, shows "CPU 0": "CPU 1" added, then "&Save".
press_control 11 153 34 12
press_control 350 129 50 14
if poll 20 has_box; then
  note "a failed save shows a box: $(geometry "$(box)")"
  import -window root "$ART/windows-smoke-failed-save.png" 2>/dev/null
  # A change is in force only once saved: the helper keeps processor 0.
  all_threads "$H" 1 || fail "a mask that was not saved was applied: $(describe "$H")"
  shown || fail "the dialog closed after a failed save"
  answer_wine_box
  poll 10 eval '! has_box' || fail "the box did not go on Return"
  all_threads "$H" 1 || fail "a mask that was not saved was applied after the box: $(describe "$H")"
else
  fail "no box for a failed save"
fi
# "&Exit" whose save fails: a box again, then the program ends.
press_control 350 222 50 14
if poll 20 has_box; then
  note "an exit whose save fails shows a box"
  answer_wine_box
else
  fail "no box for an exit whose save failed"
fi
poll 30 eval '[ "$(copies)" -eq 0 ]' || { fail "copy in run3 still runs after its exit; this prefix's processes:"; prefix_processes >&2; }
[ -f "$work/run3/data.txt" ] && [ ! -s "$work/run3/data.txt" ] || fail "the read-only data.txt was replaced"

# ---- copies: a second start in the folder shows the running one -----------------
stamp() { stat -c '%i %s %y' "$1"; }

printf '%s|0001\r\n' "$rule" >"$work/run/data.txt"
(cd "$work/run" && exec wine "$QV" </dev/null >"$work/qv-a.out" 2>&1) &
pids+=($!)
poll 60 eval '[ "$(copies)" -eq 1 ]' || fail "first copy did not start"
poll 60 settled_hidden || fail "first copy's dialog not hidden after start"
before=$(stamp "$work/run/data.txt")
t_second=$(now_ms)
(cd "$work/run" && exec wine "$QV" </dev/null >"$work/qv-second.out" 2>&1) &
second=$!
pids+=("$second")
if poll 60 ended "$second"; then
  note "second start in the same folder ended after $(($(now_ms) - t_second)) ms"
else
  fail "second start in the same folder still runs"
fi
poll 10 shown || fail "second start did not bring up the running copy's dialog"
[ "$(copies)" -eq 1 ] || fail "$(copies) copies run in one folder"
[ "$(stamp "$work/run/data.txt")" = "$before" ] || fail "second start touched data.txt"
file_is || fail "data.txt changed by the second start"

mkdir -p "$work/run2"
(cd "$work/run2" && exec wine "$QV" </dev/null >"$work/qv-b.out" 2>&1) &
pids+=($!)
poll 60 eval '[ "$(copies)" -eq 2 ]' || fail "a copy in another folder did not start beside the first"
sleep 3
[ "$(copies)" -eq 2 ] && note "copies in two folders run side by side" ||
  fail "copies in two folders do not run side by side: $(copies) run"

# ---- the end of the session: both take the path of "&Exit" ------------------------
rm -f "$work/run/data.txt" "$work/run2/data.txt"
t_end=$(now_ms)
wine wineboot --end-session </dev/null >"$work/endsession.out" 2>&1
if poll 30 eval '[ "$(copies)" -eq 0 ]'; then
  note "the end of the session ended both copies after $(($(now_ms) - t_end)) ms"
else
  fail "copies still run after the end of the session: $(linux_pids 'quorvane.exe' | tr '\n' ' ')"
fi
poll 30 file_is || fail "data.txt not saved at the end of the session: $(od -An -c "$work/run/data.txt" 2>&1 | tr '\n' ' ')"
[ -f "$work/run2/data.txt" ] && [ ! -s "$work/run2/data.txt" ] ||
  fail "the other folder's data.txt not saved at the end of the session"
has_icon && fail "tray icon still there after the end of the session"

# ---- the icon's menu: "&Rules...", "&Remove" there, then "E&xit" ----------------------
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }
rules_window() { xdotool search --onlyvisible --name '^Quorvane rules$' 2>/dev/null | head -n1; }
menu_up() {  # a window that showed after the right press, in $MENU
  MENU=$(comm -13 <(printf '%s\n' "$before_menu") <(visible_windows) | head -n1)
  [ -n "$MENU" ]
}
pick() {  # pick LETTER: a right press on the icon, then the item's letter over the menu
  local g
  before_menu=$(visible_windows)
  read -ra g <<<"$(geometry "$ICON")"
  sleep 0.6
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 2))
  xdotool click 3
  poll 10 menu_up || { fail "a right press on the icon showed no menu (for $1)"; return 1; }
  read -ra g <<<"$(geometry "$MENU")"
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 2))
  sleep 0.3
  xdotool key "$1"
}
mkdir -p "$work/run4"
printf '%s|0001\r\n' "$rule" >"$work/run4/data.txt"
(cd "$work/run4" && exec wine "$QV" </dev/null >"$work/qv-menu.out" 2>&1) &
pids+=($!)
poll 60 eval '[ "$(copies)" -eq 1 ]' || fail "copy in run4 did not start"
poll 60 settled_hidden || fail "copy in run4: dialog not hidden after start"
poll 60 has_icon || fail "copy in run4: no tray icon"
ICON=$(icon)
poll 20 all_threads "$H" 1 || fail "copy in run4 did not pin the helper: $(describe "$H")"
if pick r && poll 10 eval '[ -n "$(rules_window)" ]'; then
  note "\"&Rules...\" from the icon's menu showed the rules window"
  RW=$(rules_window)
  import -window "$RW" "$ART/windows-rules.png" 2>/dev/null
  read -ra g <<<"$(geometry "$RW")"
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 3))
  sleep 0.3
  xdotool key alt+r
  poll 10 all_threads "$H" "$online" || fail "\"&Remove\" did not free the helper: $(describe "$H")"
  poll 30 eval '[ ! -s "$work/run4/data.txt" ]' ||
    fail "\"&Remove\" left data.txt as $(od -An -c "$work/run4/data.txt" 2>&1 | tr '\n' ' ')"
  xdotool key Escape
  poll 10 eval '[ -z "$(rules_window)" ]' || fail "Escape did not close the rules window"
else
  fail "\"&Rules...\" from the icon's menu showed no rules window"
fi
pick x
poll 30 eval '[ "$(copies)" -eq 0 ]' || fail "\"E&xit\" from the icon's menu did not end the program"
[ -f "$work/run4/data.txt" ] && [ ! -s "$work/run4/data.txt" ] || fail "data.txt in run4 after the menu's exit"

# ---- Alt+C closes the rules window: a rule listed, so that "C&hange..." counts too ----
mkdir -p "$work/run5"
printf 'c:\\absent\\program.exe|0001\r\n' >"$work/run5/data.txt"
(cd "$work/run5" && exec wine "$QV" </dev/null >"$work/qv-keys.out" 2>&1) &
pids+=($!)
poll 60 eval '[ "$(copies)" -eq 1 ]' || fail "copy in run5 did not start"
poll 60 settled_hidden || fail "copy in run5: dialog not hidden after start"
poll 60 has_icon || fail "copy in run5: no tray icon"
ICON=$(icon)
if pick r && poll 10 eval '[ -n "$(rules_window)" ]'; then
  read -ra g <<<"$(geometry "$(rules_window)")"
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 3))
  sleep 0.3
  xdotool key alt+c
  poll 10 eval '[ -z "$(rules_window)" ]' || fail "Alt+C did not close the rules window"
  change=$(xdotool search --onlyvisible --name '^Processors of the rule$' 2>/dev/null | head -n1)
  if [ -n "$change" ]; then
    fail "Alt+C opened \"C&hange...\" in place of closing the rules window"
    xdotool windowclose "$change" 2>/dev/null
  fi
else
  fail "\"&Rules...\" from the icon's menu showed no rules window (run5)"
fi
pick x
poll 30 eval '[ "$(copies)" -eq 0 ]' || fail "\"E&xit\" from the icon's menu did not end the copy in run5"

note "done, $failures failure(s)"
[ "$failures" -eq 0 ]
