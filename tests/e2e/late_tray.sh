#!/usr/bin/env bash
# End to end: the real program starts with no tray host, so hiding the dialog
# minimises it; a tray host comes later, and one press on the icon brings the
# dialog back, restored and with the focus.
#   late_tray.sh QUORVANE
set -u

QV=$(realpath "$1")
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "[$(date +%T.%3N)] $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-late-tray-XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

start_xserver "$work" || exit 1
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
root=$(xwininfo -root | awk '/Window id:/{print $4}')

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
  local w parent
  for w in $(xdotool search --class quorvane 2>/dev/null); do
    parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/{print $4}')
    if [ -n "$parent" ] && [ "$((parent))" -ne "$((root))" ] && viewable "$w"; then
      echo "$w"
      return 0
    fi
  done
  return 1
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
if poll 5 eval 'viewable $DLG && ! iconic $DLG && focused'; then
  note "one press: dialog shown, restored and focused"
else
  fail "after the press: viewable $(viewable "$DLG" && echo yes || echo no), iconic $(iconic "$DLG" && echo yes || echo no), focus $(xdotool getwindowfocus 2>/dev/null) (dialog $DLG)"
fi

# And the icon goes on toggling it, now that there is a tray.
press_icon
poll 5 eval '! viewable $DLG' || fail "a second press did not hide the dialog"
press_icon
poll 5 eval 'viewable $DLG && ! iconic $DLG' || fail "a third press did not show the dialog"

kill -0 "$Q" 2>/dev/null || fail "the program ended"
if [ $failures -ne 0 ]; then
  echo "program's standard error:"; cat "$work/qv.err"
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
