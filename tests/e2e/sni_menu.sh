#!/usr/bin/env bash
# End to end: the icon's menu under a StatusNotifierItem host (lxqt-panel
# with its statusnotifier plugin alone, on a private session bus). The menu
# is opened and picked by the D-Bus calls a host makes: "Start at &login" is
# a check item in either state, so that the host draws its mark, "&Open"
# shows the dialog and "E&xit" ends the program with status 0; and by a user: ten
# right presses on the panel's button, each opening the menu for a pick.
#   sni_menu.sh QUORVANE
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")
if [ -z "${QV_PRIVATE_BUS:-}" ]; then
  QV_PRIVATE_BUS=1 exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

make_work sni
start_xserver "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/lxqt" "$work/run"
printf '[General]\n__userfile__=true\n\n[panel1]\nplugins=sni\nposition=Top\n\n[sni]\ntype=statusnotifier\n' \
  >"$XDG_CONFIG_HOME/lxqt/panel.conf"
lxqt-panel >"$work/panel.log" 2>&1 &
panel=$!
pids+=("$panel")
watcher() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null
}
poll 15 watcher >/dev/null || { fail "no StatusNotifierWatcher from the panel"; cat "$work/panel.log"; exit 1; }

start_program "$work/run"; Q=$started
ITEM=
poll 15 eval 'ITEM=$(watcher | grep -o "'"'"':[0-9.]*/" | tr -d "/'"'"'"); [ -n "$ITEM" ]' || { fail "the icon never reached the host"; exit 1; }
MENU=$(gdbus call --session -d "$ITEM" -o /StatusNotifierItem -m org.freedesktop.DBus.Properties.Get \
  org.kde.StatusNotifierItem Menu | grep -o "'/[^']*'" | tr -d "'")
note "quorvane $Q, item $ITEM, menu $MENU"
[ -n "$MENU" ] && [ "$MENU" != /NO_DBUSMENU ] || { fail "the item has no menu: '$MENU'"; exit 1; }

menu_call() { gdbus call --session -d "$ITEM" -o "$MENU" -m "com.canonical.dbusmenu.$1" -- "${@:2}"; }
layout=
open_menu() {  # as a host does before it shows the menu
  menu_call AboutToShow 0 >/dev/null || return 1
  layout=$(menu_call GetLayout 0 -1 '[]')
}
id_of() {  # id_of LABEL: the item's id in the last layout
  grep -o "<([0-9]*, {[^}]*'label': <'$1'>" <<<"$layout" | grep -o '^<([0-9]*' | tr -d '<('
}
pick() {  # pick LABEL
  local id
  open_menu || { fail "AboutToShow failed (for $1)"; return 1; }
  id=$(id_of "$1")
  [ -n "$id" ] || { fail "no item $1 in $layout"; return 1; }
  menu_call Event "$id" clicked "<0>" 0 >/dev/null || fail "Event on $1 failed"
}

open_menu || fail "AboutToShow failed"
for label in _Open _Rules... 'Start at _login' E_xit; do
  [ -n "$(id_of "$label")" ] || fail "the menu lacks $label: $layout"
done
grep -q "'type': <'separator'>" <<<"$layout" || fail "the menu lacks its separator: $layout"

# ---- "Start at &login": a check item, its mark as the system holds the entry ----------
entries() { ls "$XDG_CONFIG_HOME/autostart/"*.desktop 2>/dev/null; }
login_is() {  # login_is STATE WHEN: the item in the last layout, checked (1) or not (0)
  local props
  props=$(grep -o "<([0-9]*, {[^}]*}" <<<"$layout" | grep -F "'label': <'Start at _login'>")
  grep -qF "'toggle-type': <'checkmark'>" <<<"$props" || fail "$2: \"Start at &login\" is no check item: $props"
  grep -qF "'toggle-state': <$1>" <<<"$props" || fail "$2: \"Start at &login\" is not in state $1: $props"
}
login_is 0 "at the start"
pick 'Start at _login'
poll 5 eval '[ -n "$(entries)" ]' || fail "the first pick of \"Start at &login\" wrote no entry"
open_menu || fail "AboutToShow failed"
login_is 1 "after the first pick"
pick 'Start at _login'
poll 5 eval '[ -z "$(entries)" ]' || fail "the second pick of \"Start at &login\" left $(entries)"
open_menu || fail "AboutToShow failed"
login_is 0 "after the second pick"

# ---- "&Open": the dialog ---------------------------------------------------------------
sleep 1
[ -z "$(visible_named "^QuorvaneResident$")" ] || fail "dialog up before \"&Open\""
pick _Open
poll 30 eval '[ -n "$(visible_named "^QuorvaneResident$")" ]' || fail "\"&Open\" did not show the dialog"

# ---- ten right presses on the panel's button, each opening the menu, a pick from each ----
PANEL=$(xdotool search --onlyvisible --pid "$panel" 2>/dev/null | head -n1)
# The panel's popup is any other window of the panel's that shows.
panel_menu() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$panel" 2>/dev/null); do
    [ "$w" != "$PANEL" ] && { echo "$w"; return 0; }
  done
  return 1
}
read -ra g <<<"$(geometry "$PANEL")"
# Its plugin alone: the item's button is the first, at the left end.
bx=$((g[0] + g[3] / 2)); by=$((g[1] + g[3] / 2))
for press in 1 2 3 4 5 6 7 8 9 10; do
  # "Start at &login" turns over at each pick; the tenth opens the rules window.
  letter=l; [ $press -eq 10 ] && letter=r
  sleep 0.6  # not a double click with the last press
  pointer_to "$bx" "$by"
  xdotool click 3
  poll 30 panel_menu >/dev/null || { fail "right press $press showed no menu"; continue; }
  xdotool key "$letter"
  poll 30 eval '! panel_menu >/dev/null' || fail "menu still up after picking $letter at press $press"
  if [ $letter = l ]; then
    if [ $((press % 2)) -eq 1 ]; then
      poll 30 eval '[ -n "$(entries)" ]' || fail "press $press: \"Start at &login\" wrote no entry"
    else
      poll 30 eval '[ -z "$(entries)" ]' || fail "press $press: \"Start at &login\" left $(entries)"
    fi
  fi
done
poll 30 eval '[ -n "$(visible_named "^Quorvane rules$")" ]' || fail "\"&Rules...\" at the tenth press showed no window"

# ---- "E&xit" -----------------------------------------------------------------------------
pick E_xit
await_exit "$Q" 0 "program did not end on \"E&xit\""
show_program_stderr
finish
