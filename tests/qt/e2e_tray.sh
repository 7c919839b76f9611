#!/bin/bash
# End to end under a real X server (Xvfb) with a real tray host (trayer): the
# tray icon embeds even though the host starts after the program, an XTEST
# left press on it reaches the dialog procedure as the callback message with
# WM_LBUTTONDOWN, and a real click on a checkbox found from the template and
# the window's geometry ticks it.
set -u
probe=$1
rc=$2
tmp=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- probe log"; cat "$tmp/log" 2>/dev/null; echo "--- probe stderr"; cat "$tmp/err" 2>/dev/null; exit 1; }

# Polls a command until it succeeds or the deadline (seconds) passes.
wait_for() {
  local deadline=$(($(date +%s) + $1)); shift
  until "$@"; do
    [ "$(date +%s)" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$tmp/display" 2> "$tmp/xvfb.err" &
pids+=($!)
wait_for 20 test -s "$tmp/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
wait_for 20 xdpyinfo >/dev/null 2>&1 || fail "X server not answering"

"$probe" "$tmp/log" 2> "$tmp/err" &
probe_pid=$!
pids+=($probe_pid)
wait_for 30 grep -sqx init "$tmp/log" || fail "dialog not initialised"
grep -qx "icon 1" "$tmp/log" || fail "icon 1 not loaded"
grep -qx "add 1" "$tmp/log" || fail "tray add failed with no tray yet"

# The tray host comes after the program.
start_tray() {
  trayer --edge top --align right --widthtype request --height 32 --SetDockType false \
    --SetPartialStrut false --transparent false >> "$tmp/trayer.log" 2>&1 &
  tray_pid=$!
  pids+=($tray_pid)
}
start_tray

root=$(xwininfo -root | awk '/Window id:/ {print $4}')
name=$(basename "$probe")
# The icon window shares the program's class with the dialog: it is the one
# whose parent is not the root, once embedded.
find_icon() {
  local w parent
  for w in $(xdotool search --classname "$name" 2>/dev/null); do
    parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/ {print $4}')
    [ -n "$parent" ] && [ "$parent" != "$root" ] || continue
    xwininfo -id "$w" | grep -q "Map State: IsViewable" || continue
    icon=$w
    return 0
  done
  return 1
}
wait_for 30 find_icon || fail "tray icon never embedded"
geom() {  # window -> "x y width height" in root coordinates
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}
read -r ix iy iw ih < <(geom "$icon")
echo "icon window $icon at $ix,$iy size ${iw}x$ih"
[ "$iw" -gt 0 ] && [ "$ih" -gt 0 ] || fail "icon window has no size"

xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
wait_for 10 grep -qx "tray 1 513" "$tmp/log" || fail "left press on the icon not received as WM_LBUTTONDOWN"
# The other mouse events come as their own messages: the move onto the icon
# before the press, the release after it.
wait_for 10 grep -qx "tray 1 514" "$tmp/log" || fail "release on the icon not received as WM_LBUTTONUP"
grep -qx "tray 1 512" "$tmp/log" || fail "no WM_MOUSEMOVE over the icon"
[ "$(grep -cx "tray 1 513" "$tmp/log")" -eq 1 ] || fail "one press gave more than one WM_LBUTTONDOWN"
awk '/^tray 1 51[34]$/ {print $3}' "$tmp/log" | tr '\n' ' ' | grep -qx "513 514 " || fail "press and release out of order"

# The checkbox "CPU 5", placed from the template in dialog units.
dialog=$(xdotool search --name '^QuorvaneResident$' | head -n1)
[ -n "$dialog" ] || fail "dialog window not found"
read -r dx dy dw dh < <(geom "$dialog")
read -r tw th < <(awk -F'[ ,]+' '/DIALOGEX/ {print $(NF-1), $NF}' "$rc" | tr -d '\r')
read -r cx cy cw ch < <(grep 'CONTROL "CPU 5",' "$rc" | tr -d '\r' | awk -F', *' '{print $5, $6, $7, $8}')
px=$((dx + (cx + 6) * dw / tw))
py=$((dy + (cy + ch / 2) * dh / th))
echo "dialog $dialog at $dx,$dy size ${dw}x$dh (template ${tw}x$th); CPU 5 at $cx,$cy -> click $px,$py"
xdotool mousemove "$px" "$py" click 1
wait_for 10 grep -qx "command 205 0 checked 1" "$tmp/log" || fail "checkbox click did not tick CPU 5"

# The tray host goes and another one comes: the icon embeds in the new one
# and still reaches the dialog procedure.
kill "$tray_pid"
wait "$tray_pid" 2>/dev/null
no_icon() { ! find_icon; }
wait_for 10 no_icon || fail "icon still embedded after the tray host ended"
start_tray
wait_for 30 find_icon || fail "tray icon not embedded in the new tray host"
read -r ix iy iw ih < <(geom "$icon")
xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 1
wait_for 10 test "$(grep -cx "tray 1 513" "$tmp/log")" -eq 2 || fail "press on the icon in the new tray host not received"

# "&Close" ends the probe (its procedure posts the quit message on command 2).
read -r bx by bw bh < <(grep 'CONTROL "&Close",' "$rc" | tr -d '\r' | awk -F', *' '{print $5, $6, $7, $8}')
xdotool mousemove $((dx + (bx + bw / 2) * dw / tw)) $((dy + (by + bh / 2) * dh / th)) click 1
wait_for 10 grep -qx "result 0" "$tmp/log" || fail "probe did not end through its Close button"
wait "$probe_pid"
grep -qx destroy "$tmp/log" || fail "no WM_DESTROY"
echo "--- probe log"; cat "$tmp/log"
echo PASS
