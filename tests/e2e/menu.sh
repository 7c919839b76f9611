#!/usr/bin/env bash
# End to end: the icon's menu and the rules window of the real program under
# Xvfb with trayer. Each item is picked from a menu opened by a right press:
# "&Open" shows the dialog, "&Rules..." the rules window, whose "&Remove"
# takes a rule of a running program out of the file and frees its threads,
# "Start at &login" writes and then removes this folder's autostart entry,
# and "E&xit" ends the program with the rules saved; ten right presses in
# all, each opening the menu.
#   menu.sh QUORVANE SLEEPER [SCREENSHOT]
# Exit 0: passed; 1: failed; 77: skipped (needs two processors).
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")
SHOT=${3:-}

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

need_two_processors

make_work menu
start_x11_tray
export XDG_CONFIG_HOME="$work/config"

mkdir -p "$work/Bin" "$work/run"
cp "$SLEEPER" "$work/Bin/QvPinned"
run_helper "$work/Bin/QvPinned" 2 300 "$work/pinned.out" || fail "helper not ready"
H=$started
pinned=$(printf '%s' "$work/Bin/QvPinned" | tr 'A-Z' 'a-z')
# Its rule sorts after the helper's in the rules window.
start_canary QvZCanary 1
data="$work/run/data.txt"
# A rule of a program that does not run, with '&' and bytes beyond ASCII.
other=$'/opt/a&b/\xc3\xa9t\xc3\xa9|0103'
printf '%s|0002\r\n%s\r\n%s\r\n' "$pinned" "$other" "$canary_rule" >"$data"

start_program "$work/run"; Q=$started
await_icon "$Q"
note "quorvane $Q, icon $ICON"
within_passes 2 all_threads "$H" 2 || fail "rule not in force at start: $(masks_of "$H" | tr '\n' ' ')"

# The menu is a window of the program's that is neither the icon nor a dialog.
menu_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$Q" 2>/dev/null); do
    [ "$w" = "$ICON" ] && continue
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in QuorvaneResident | "Quorvane rules") continue ;; esac
    echo "$w"
    return 0
  done
  return 1
}
presses=0
pick() {  # pick LETTER: opens the menu with a right press and picks by mnemonic
  local g
  read -ra g <<<"$(geometry "$ICON")"
  sleep 0.6
  presses=$((presses + 1))
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 2))
  xdotool click 3
  poll 30 menu_window >/dev/null || { fail "right press showed no menu (for $1)"; return 1; }
  xdotool key "$1"
  poll 30 eval '! menu_window >/dev/null' || fail "menu still up after picking $1"
}

# ---- "&Open": the dialog, as a left press shows it ------------------------------------
pick o
poll 30 eval '[ -n "$(visible_named "^QuorvaneResident$")" ]' || fail "\"&Open\" did not show the dialog"
press_icon
poll 30 eval '[ -z "$(visible_named "^QuorvaneResident$")" ]' || fail "left press did not hide the dialog"

# ---- "&Rules...": the rules window; "&Remove" on the running program's rule --------------
pick r
poll 30 eval '[ -n "$(visible_named "^Quorvane rules$")" ]' || { fail "\"&Rules...\" showed no window"; exit 1; }
RW=$(visible_named "^Quorvane rules$")
[ -n "$SHOT" ] && { sleep 0.5; import -window "$RW" "$SHOT" || fail "screenshot"; }
read -ra g <<<"$(geometry "$RW")"
# Rows are sorted: "/opt/..." first, the helper's path under /tmp second.
# The first row is below the list's header (some 12 dialog units high).
pointer_to $((g[0] + 11 * g[2] / 420 + 20)) $((g[1] + 34 * g[3] / 184))
xdotool click 1
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key alt+r
poll 30 all_threads "$H" "$ALL" || fail "\"&Remove\" did not free the program: $(masks_of "$H" | tr '\n' ' ')"
poll 30 eval '! grep -qF "$pinned" "$data"' || fail "\"&Remove\" left the rule in data.txt"
grep -qxF "$other"$'\r' "$data" && grep -qxF "$canary_rule"$'\r' "$data" || fail "the other rules went too: $(od -c "$data" | head)"
xdotool key Escape
poll 30 eval '[ -z "$(visible_named "^Quorvane rules$")" ]' || fail "Escape did not close the rules window"
# A whole pass after the removal: the freed program stays free.
await_passes 2
all_threads "$H" "$ALL" || fail "the removed rule came back: $(masks_of "$H" | tr '\n' ' ')"

# ---- "Start at &login": on, then off again -------------------------------------------
entries() { ls "$XDG_CONFIG_HOME/autostart/"*.desktop 2>/dev/null; }
pick l
poll 30 eval '[ -n "$(entries)" ]' || fail "\"Start at &login\" wrote no autostart entry"
e=$(entries | head -n1)
[ -n "$e" ] && { grep -q "^Path=.*run" "$e" || fail "entry without the working folder: $(cat "$e")"; }
pick l
poll 30 eval '[ -z "$(entries)" ]' || fail "\"Start at &login\" picked again left $(entries)"
# Every right press opens the menu, however many came before: ten in all
# with the "E&xit" below.
for turn in on off on off on; do
  pick l
  if [ $turn = on ]; then
    poll 30 eval '[ -n "$(entries)" ]' || fail "\"Start at &login\" at press $presses wrote no entry"
  else
    poll 30 eval '[ -z "$(entries)" ]' || fail "\"Start at &login\" at press $presses left $(entries)"
  fi
done

# ---- "E&xit" ------------------------------------------------------------------------------
pick x
await_exit "$Q" 0 "program did not end on \"E&xit\""
[ "$(cat "$data")" = "$other"$'\r\n'"$canary_rule"$'\r' ] || fail "data.txt after exit: $(od -c "$data" | head)"
show_program_stderr
finish
