#!/usr/bin/env bash
# End to end: the real program starts with no tray host, so hiding the dialog
# minimises it; a tray host comes later, and one press on the icon brings the
# dialog back, restored and with the focus.
#   late_tray.sh QUORVANE
set -u

QV=$(realpath "$1")
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

make_work late-tray

start_xserver "$work" || exit 1
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS

mkdir -p "$work/run"
(cd "$work/run" && exec "$QV" >"$work/qv.out" 2>"$work/qv.err") &
Q=$!
pids+=("$Q")

dialog() { xdotool search --name '^QuorvaneResident$' 2>/dev/null | head -n1; }
# With no window manager a minimised window stays mapped; its hints say it.
iconic() { xprop -id "$1" WM_HINTS 2>/dev/null | grep -q "Iconic State"; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }

poll 20 eval '[ -n "$(dialog)" ]' || { fail "no dialog window"; exit 1; }
DLG=$(dialog)
if poll 10 iconic "$DLG"; then
  note "no tray: the dialog was minimised in place of hiding"
else
  fail "with no tray the dialog was not minimised"
fi

start_tray "$work"
icon_window() {
  local w
  w=$(tray_icon_of "$Q") && viewable "$w" && echo "$w"
}
if poll 30 icon_window >/dev/null; then
  ICON=$(icon_window)
  note "icon $ICON embedded in the late tray host"
else
  fail "tray icon never embedded in the late tray host"
  exit 1
fi

press_icon
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$DLG" ]; }
if poll 30 eval 'viewable $DLG && ! iconic $DLG && focused'; then
  note "one press: dialog shown, restored and focused"
else
  fail "after the press: viewable $(viewable "$DLG" && echo yes || echo no), iconic $(iconic "$DLG" && echo yes || echo no), focus $(xdotool getwindowfocus 2>/dev/null) (dialog $DLG)"
fi

# And the icon goes on toggling it, now that there is a tray.
press_icon
poll 30 eval '! viewable $DLG' || fail "a second press did not hide the dialog"
press_icon
poll 30 eval 'viewable $DLG && ! iconic $DLG' || fail "a third press did not show the dialog"

kill -0 "$Q" 2>/dev/null || fail "the program ended"
if [ $failures -ne 0 ]; then
  echo "program's standard error:"; cat "$work/qv.err"
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
