#!/usr/bin/env bash
# The Windows installer's round trip in a 64-bit Wine prefix of its own, with
# no display: a silent install (/S) for the user, the entry in the list of
# installed programs under the program's own name, version and icon (the
# installer and the uninstaller carry that icon too), the program started as
# its Start-menu shortcut says
# (the shortcut file's target, in its working folder) writing its rules
# there, then the silent uninstall that the entry names, which removes the
# program, the shortcut, the entry and the program's "Start at login" values
# and keeps the rules.
# Usage: tools/installer-wine.sh INSTALLER.exe QUORVANE-64BIT.exe
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/lib.sh
. "$top/tools/lib.sh"
installer=$(realpath "${1:?usage: $0 INSTALLER.exe QUORVANE-64BIT.exe}")
exe64=$(realpath "${2:?usage: $0 INSTALLER.exe QUORVANE-64BIT.exe}")
fail() {
  echo "installer: $*" >&2
  exit 1
}
for tool in wine wineboot wineserver winepath; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian package wine)"
done
version=$(sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
icon=$top/resources/quorvane.ico
# The icon that Explorer shows for a program is its first icon group.
has_our_icon() {  # has_our_icon PROGRAM WHAT: the program's icon is the project's own
  "$QV_PYTHON" "$top/tools/pe-icon.py" "$1" "$icon" || fail "$2 does not show the program's icon"
}
has_our_icon "$installer" "the installer"

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-installer-XXXXXX")
mkdir "$work/home"
# winemenubuilder would put the shortcut in the menus of this machine's user.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all HOME="$work/home" \
  WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

wineboot -i </dev/null >"$work/wine.log" 2>&1 || true
# The registry is on disk once the prefix's server has ended.
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] || { cat "$work/wine.log"; fail "no Wine prefix made"; }
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >>"$work/wine.log" 2>&1 ||
  { cat "$work/wine.log"; fail "cannot choose Wine's null display driver"; }
wineserver -w

# A value of the registry, as reg query prints it: "    NAME    TYPE    DATA".
reg_value() {  # KEY NAME
  wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# A Windows path as the prefix's own Linux path.
unix() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_env() { wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r'; }

cp "$installer" "$work/installer.exe"
(cd "$work" && wine installer.exe /S) </dev/null >>"$work/wine.log" 2>&1 || true
wineserver -w
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
location=$(reg_value "$key" InstallLocation)
[ -n "$location" ] || { cat "$work/wine.log"; fail "no entry in the installed programs after the silent install ($key)"; }
local_app=$(win_env LOCALAPPDATA)
[ "$location" = "$local_app\\Programs\\Quorvane" ] ||
  fail "installed into $location, not the user's programs folder $local_app\\Programs\\Quorvane"
for v in UninstallString QuietUninstallString; do
  [ -n "$(reg_value "$key" "$v")" ] || fail "the entry of the installed programs has no $v"
done
for pair in "DisplayName=Quorvane" "DisplayVersion=$version" "Publisher=The Quorvane developers" \
            "DisplayIcon=$location\\quorvane.exe,0"; do
  got=$(reg_value "$key" "${pair%%=*}")
  [ "$got" = "${pair#*=}" ] || fail "the entry of the installed programs has ${pair%%=*} \"$got\", not \"${pair#*=}\""
done
dir=$(unix "$location")
cmp "$dir/quorvane.exe" "$exe64" || fail "the program installed on 64-bit Windows is not the 64-bit one"
shown=$(reg_value "$key" DisplayIcon)
has_our_icon "$(unix "${shown%,0}")" "the entry's DisplayIcon $shown"
has_our_icon "$dir/uninstall.exe" "the uninstaller"
echo "installed into $location, with the entry $key"

# The shortcut, as the Start menu starts it.
lnk=$(unix "$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvane.lnk")
[ -f "$lnk" ] || fail "no Start-menu shortcut $lnk"
{ read -r target && read -r folder; } < <("$QV_PYTHON" "$top/tools/lnk-read.py" "$lnk") ||
  fail "cannot read the shortcut $lnk"
echo "shortcut: $target, in $folder"
[ "$target" = "$location\\quorvane.exe" ] || fail "the shortcut starts $target, not $location\\quorvane.exe"
profile=$(win_env USERPROFILE)
case $folder in
  "$location" | "$location"\\*) fail "the shortcut's working folder $folder is the program's, which the uninstaller removes" ;;
  "$profile"\\?*) ;;
  *) fail "the shortcut's working folder $folder is not in the user's own folder $profile" ;;
esac
rules=$(unix "$folder")
[ -d "$rules" ] || fail "the shortcut's working folder $folder was not made"
(cd "$rules" && wine "$target" --set 'C:\Tools\App.exe' 0) </dev/null >"$work/run.log" 2>&1 || true
want=$'c:\\tools\\app.exe|0001\r'
[ "$(cat "$rules/data.txt" 2>/dev/null)" = "$want" ] ||
  { cat "$work/run.log"; fail "the program started from the shortcut wrote no rule to $folder\\data.txt"; }
cp "$rules/data.txt" "$work/data.before"
echo "the program started from the shortcut wrote $folder\\data.txt"

# A "Start at login" value of the program, and one of another program's of
# the same prefix of name.
run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
wine reg add "$run" /v Quorvane-0123456789abcdef /d "\"$target\" --dir \"$folder\"" /f </dev/null >>"$work/wine.log" 2>&1
wine reg add "$run" /v Quorvane-fedcba9876543210 /d '"C:\Other\quorvane.exe" --dir "C:\Other"' /f </dev/null >>"$work/wine.log" 2>&1
[ -n "$(reg_value "$run" Quorvane-0123456789abcdef)" ] || fail "cannot add a Run value"

quiet=$(reg_value "$key" QuietUninstallString)
uninstaller=${quiet%\" /S}
uninstaller=${uninstaller#\"}
[ "$quiet" = "\"$uninstaller\" /S" ] || fail "the quiet uninstall command is $quiet"
# The uninstaller runs on from a copy of itself, in a folder of its own name.
ours() {  # PID: a process of this prefix (whole reads: grep -q would cut a pipe short)
  local env
  env=$({ tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null) || return 1
  grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$env"
}
uninstalling() {
  local d line
  for d in /proc/[0-9]*; do
    ours "${d#/proc/}" || continue
    line=$({ tr '\0' ' ' <"$d/cmdline"; } 2>/dev/null) || continue
    grep -qiE '~nsu|uninstall\.exe' <<<"$line" && return 0
  done
  return 1
}
uninstall() {
  (cd "$work" && wine "$uninstaller" /S) </dev/null >>"$work/wine.log" 2>&1 || true
  local i
  for ((i = 0; i < 600; i++)); do
    uninstalling || return 0
    sleep 0.1
  done
  fail "the uninstaller did not end within a minute"
}

# While the program runs, it cannot be removed: the uninstaller must change
# nothing, leaving the entry for another try.
(cd "$rules" && exec wine "$target" --headless) </dev/null >"$work/headless.log" 2>&1 &
running() {
  local p
  for p in $(pgrep -u "$(id -u)" -f 'quorvane\.exe --headless'); do
    ours "$p" && return 0
  done
  return 1
}
for ((i = 0; ; i++)); do
  running && break
  [ "$i" -lt 600 ] || { cat "$work/headless.log"; fail "the program did not start within a minute"; }
  sleep 0.1
done
uninstall
[ -f "$dir/quorvane.exe" ] || fail "the uninstaller removed the program while it ran"
[ -n "$(reg_value "$key" UninstallString)" ] || fail "the uninstaller removed the entry although the program ran and stayed"
[ -f "$lnk" ] || fail "the uninstaller removed the shortcut although the program ran and stayed"
wineserver -k 2>/dev/null || true
wineserver -w
echo "uninstall while the program runs: refused, nothing changed"

uninstall
wineserver -w
[ -z "$(reg_value "$key" DisplayName)" ] || fail "the entry $key is still there after the uninstall"
[ ! -e "$dir" ] || fail "the program's folder $location is still there after the uninstall, holding: $(find "$dir" -mindepth 1 -printf "%P ")"
[ ! -e "$lnk" ] || fail "the shortcut is still there after the uninstall"
[ -z "$(reg_value "$run" Quorvane-0123456789abcdef)" ] || fail "the uninstall left the program's Start-at-login value"
[ -n "$(reg_value "$run" Quorvane-fedcba9876543210)" ] || fail "the uninstall removed another program's Run value"
cmp "$rules/data.txt" "$work/data.before" || fail "the uninstall did not keep the rules $folder\\data.txt"
echo "installer: silent install, the shortcut's program, silent uninstall; the rules kept"
