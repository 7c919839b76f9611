#!/bin/bash
# End to end under a real X server (Xvfb) with a real tray host (trayer): the
# tray icon embeds even though the host starts after the program, an XTEST
# left press on it reaches the dialog procedure as the callback message with
# WM_LBUTTONDOWN, and a real click on a checkbox found from the template and
# the window's geometry ticks it.
set -u
probe=$1
rc=$2
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
make_work tray
fail() { echo "FAIL: $*"; echo "--- probe log"; cat "$work/log" 2>/dev/null; echo "--- probe stderr"; cat "$work/err" 2>/dev/null; exit 1; }

start_xserver "$work" || fail "Xvfb did not start"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
poll 20 eval 'xdpyinfo >/dev/null 2>&1' || fail "X server not answering"

"$probe" "$work/log" 2> "$work/err" &
probe_pid=$!
pids+=("$probe_pid")
poll 30 grep -sqx init "$work/log" || fail "dialog not initialised"
grep -qx "icon 1" "$work/log" || fail "icon 1 not loaded"
grep -qx "add 1" "$work/log" || fail "tray add failed with no tray yet"

# The tray host comes after the program.
tray() { start_tray "$work" --SetDockType false --SetPartialStrut false --transparent false; }
tray

name=$(basename "$probe")
find_icon() { icon=$(tray_icon_of "$probe_pid" "$name") && xwininfo -id "$icon" | grep -q "Map State: IsViewable"; }
poll 30 find_icon || fail "tray icon never embedded"
read -r ix iy iw ih < <(geometry "$icon")
echo "icon window $icon at $ix,$iy size ${iw}x$ih"
[ "$iw" -gt 0 ] && [ "$ih" -gt 0 ] || fail "icon window has no size"

xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
poll 10 grep -qx "tray 1 513" "$work/log" || fail "left press on the icon not received as WM_LBUTTONDOWN"
# The other mouse events come as their own messages: the move onto the icon
# before the press, the release after it.
poll 10 grep -qx "tray 1 514" "$work/log" || fail "release on the icon not received as WM_LBUTTONUP"
grep -qx "tray 1 512" "$work/log" || fail "no WM_MOUSEMOVE over the icon"
[ "$(grep -cx "tray 1 513" "$work/log")" -eq 1 ] || fail "one press gave more than one WM_LBUTTONDOWN"
awk '/^tray 1 51[34]$/ {print $3}' "$work/log" | tr '\n' ' ' | grep -qx "513 514 " || fail "press and release out of order"

# The checkbox "CPU 5", placed from the template in dialog units.
dialog=$(xdotool search --name '^QuorvaneResident$' | head -n1)
[ -n "$dialog" ] || fail "dialog window not found"
read -r dx dy dw dh < <(geometry "$dialog")
read -r tw th < <(awk -F'[ ,]+' '/DIALOGEX/ {print $(NF-1), $NF}' "$rc" | tr -d '\r')
read -r cx cy _ ch < <(grep 'CONTROL "CPU 5",' "$rc" | tr -d '\r' | awk -F', *' '{print $5, $6, $7, $8}')
px=$((dx + (cx + 6) * dw / tw))
py=$((dy + (cy + ch / 2) * dh / th))
echo "dialog $dialog at $dx,$dy size ${dw}x$dh (template ${tw}x$th); CPU 5 at $cx,$cy -> click $px,$py"
xdotool mousemove "$px" "$py" click 1
poll 10 grep -qx "command 205 0 checked 1" "$work/log" || fail "checkbox click did not tick CPU 5"

# The tray host goes and another one comes: the icon embeds in the new one
# and still reaches the dialog procedure.
kill "$tray_pid"
wait "$tray_pid" 2>/dev/null
no_icon() { ! find_icon; }
poll 10 no_icon || fail "icon still embedded after the tray host ended"
tray
poll 30 find_icon || fail "tray icon not embedded in the new tray host"
read -r ix iy iw ih < <(geometry "$icon")
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
poll 10 test "$(grep -cx "tray 1 513" "$work/log")" -eq 2 || fail "press on the icon in the new tray host not received"

# "&Close" ends the probe (its procedure posts the quit message on command 2).
read -r bx by bw bh < <(grep 'CONTROL "&Close",' "$rc" | tr -d '\r' | awk -F', *' '{print $5, $6, $7, $8}')
xdotool mousemove $((dx + (bx + bw / 2) * dw / tw)) $((dy + (by + bh / 2) * dh / th)) click 1
poll 10 grep -qx "result 0" "$work/log" || fail "probe did not end through its Close button"
wait "$probe_pid"
grep -qx destroy "$work/log" || fail "no WM_DESTROY"
echo "--- probe log"; cat "$work/log"
echo PASS
