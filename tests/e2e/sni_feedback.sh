#!/usr/bin/env bash
# End to end: what "&Save" and "&Remove" tell, under a StatusNotifierItem host
# (lxqt-panel with its statusnotifier plugin alone, on a private session
# bus): each sends one notification saying how many instances it pinned or
# freed, watched on the bus as it goes to org.freedesktop.Notifications; and
# the item's tooltip counts the rules and the instances held after a pass.
#   sni_feedback.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed; 77: skipped.
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")
if [ -z "${QV_PRIVATE_BUS:-}" ]; then
  QV_PRIVATE_BUS=1 exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

need_two_processors

make_work sni-feedback
start_xserver "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/lxqt" "$work/run" "$work/Bin"
printf '[General]\n__userfile__=true\n\n[panel1]\nplugins=sni\nposition=Top\n\n[sni]\ntype=statusnotifier\n' \
  >"$XDG_CONFIG_HOME/lxqt/panel.conf"
lxqt-panel >"$work/panel.log" 2>&1 &
pids+=($!)
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
  >"$work/notify.log" 2>&1 &
pids+=($!)
watcher() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null
}
poll 15 watcher >/dev/null || { fail "no StatusNotifierWatcher from the panel"; cat "$work/panel.log"; exit 1; }

helper="$work/Bin/QvSleeper"
cp "$SLEEPER" "$helper"
rule=$(printf '%s' "$helper" | tr 'A-Z' 'a-z')
helpers=()
for name in a b; do
  run_helper "$helper" 4 300 "$work/$name.out" || fail "helper $name not ready"
  helpers+=("$started")
done
printf '%s|0002\r\n' "$rule" >"$work/run/data.txt"

start_program "$work/run"; Q=$started
ITEM=
poll 15 eval 'ITEM=$(watcher | grep -o "'"'"':[0-9.]*/" | tr -d "/'"'"'"); [ -n "$ITEM" ]' || { fail "the icon never reached the host"; exit 1; }
MENU=$(gdbus call --session -d "$ITEM" -o /StatusNotifierItem -m org.freedesktop.DBus.Properties.Get \
  org.kde.StatusNotifierItem Menu | grep -o "'/[^']*'" | tr -d "'")
note "quorvane $Q, item $ITEM, menu $MENU"

tooltip() {
  gdbus call --session -d "$ITEM" -o /StatusNotifierItem -m org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem ToolTip 2>/dev/null
}
tip_is() { tooltip | grep -qF "'$1'"; }
# The notifications sent so far whose text holds $1.
notified() { grep -cF "string \"$1\"" "$work/notify.log"; }

menu_call() { gdbus call --session -d "$ITEM" -o "$MENU" -m "com.canonical.dbusmenu.$1" -- "${@:2}"; }
pick() {  # pick LABEL, as a host does
  local layout id
  menu_call AboutToShow 0 >/dev/null || { fail "AboutToShow failed (for $1)"; return 1; }
  layout=$(menu_call GetLayout 0 -1 '[]')
  id=$(grep -o "<([0-9]*, {[^}]*'label': <'$1'>" <<<"$layout" | grep -o '^<([0-9]*' | tr -d '<(')
  [ -n "$id" ] || { fail "no item $1 in $layout"; return 1; }
  menu_call Event "$id" clicked "<0>" 0 >/dev/null || fail "Event on $1 failed"
}

# The dialog comes up at the start and hides itself shortly after.
dialog_ids() { xdotool search --name '^QuorvaneResident$' 2>/dev/null; }
# A showing too short for the poll to see is over already.
poll 10 eval '[ -n "$(visible_dialog)" ]' || note "dialog not seen shown at the start"
poll 10 eval '[ -n "$(dialog_ids)" ] && [ -z "$(visible_dialog)" ]' || fail "dialog not hidden after the start"

# ---- the tooltip after the first pass ------------------------------------------------
poll 15 tip_is "Quorvane: 1 rule, 2 processes" || fail "tooltip after the first pass: $(tooltip)"

# ---- "&Save": the two helpers on CPU 0 ----------------------------------------------
pick _Open
poll 30 eval '[ -n "$(visible_dialog)" ]' || { fail "\"&Open\" did not show the dialog"; exit 1; }
DLG=$(visible_dialog)
press_control 11 20 383 10          # first row: the list has the focus
xdotool type --delay 15 "$helper"
sleep 0.3
press_control 11 142 34 12          # CPU 0: on beside CPU 1 of the rule
press_control 11 153 34 12          # CPU 1: off
press_control 350 129 50 14         # &Save
pinned="Pinned 2 instances of $helper to CPU 0"
poll 10 eval '[ "$(notified "$pinned")" = 1 ]' || fail "no notification \"$pinned\": $(cat "$work/notify.log")"
poll 30 eval '[ -z "$(visible_dialog)" ]' || fail "dialog not hidden after \"&Save\""
for p in "${helpers[@]}"; do all_threads "$p" 1 || fail "\"&Save\" did not pin $p: $(masks_of "$p" | tr '\n' ' ')"; done

# ---- "&Remove" in the rules window: the two freed -----------------------------------
pick _Rules...
poll 30 eval '[ -n "$(visible_named "^Quorvane rules$")" ]' || { fail "\"&Rules...\" showed no window"; exit 1; }
RW=$(visible_named "^Quorvane rules$")
read -ra g <<<"$(geometry "$RW")"
pointer_to $((g[0] + 11 * g[2] / 320 + 20)) $((g[1] + 18 * g[3] / 184 + 4))
xdotool click 1                     # the one rule's row
sleep 0.3
xdotool key alt+r
freed="Freed 2 instances of $rule"
poll 10 eval '[ "$(notified "$freed")" = 1 ]' || fail "no notification \"$freed\": $(cat "$work/notify.log")"
poll 15 tip_is "Quorvane: 0 rules, 0 processes" || fail "tooltip after the removal: $(tooltip)"
xdotool key Escape

pick E_xit
await_exit "$Q" 0 "program did not end on \"E&xit\""
show_program_stderr
finish
