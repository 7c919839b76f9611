#!/usr/bin/env bash
# End to end: the real program with no display to show its window on, as
# root and as an ordinary user (uid 65534, who may not have the system's
# process events): one line on standard error, naming the reason; the rules
# saved; status 1. Skipped (77) where the test is not root or has no setpriv.
#   no_display.sh QUORVANE
# Exit 0: passed; 1: failed; 77: skipped.
set -u

QV=$(realpath "$1")
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "not root, or no setpriv: no ordinary user to run as"
  exit 77
fi
make_work nodisplay
chmod 755 "$work"
QV=$(for_every_user "$QV") || exit 1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS

run_case() {  # run_case NAME WHO REASON DISPLAY-SETTING...: REASON is what the line must name
  local name=$1 reason=$3 dir
  local -a as=()
  local uid=0
  [ "$2" = user ] && { as=(setpriv --reuid=65534 --regid=65534 --clear-groups); uid=65534; }
  shift 3
  dir=$work/$(tr -c 'a-z0-9\n' - <<<"$name")
  mkdir "$dir"
  # Written back in the saved form: the exit steps ran.
  printf '/Opt/Some/App|1F\r\n' >"$dir/data.txt"
  chown -R 65534:65534 "$dir"
  # The runner's own private runtime folder: nothing of the test's is left in /tmp.
  mkdir -m 700 "$dir/runtime"
  chown "$uid:$uid" "$dir/runtime"
  (cd "$dir" && env "$@" XDG_RUNTIME_DIR="$dir/runtime" "${as[@]}" timeout 20 "$QV" >"$dir/out" 2>"$dir/err")
  local rc=$?
  [ $rc -eq 1 ] || fail "$name: status $rc, not 1"
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$name: standard error is not one line: $(cat "$dir/err")"
  grep -qxF "quorvane: cannot show a window: $reason" "$dir/err" || fail "$name: the line does not say \"$reason\": $(cat "$dir/err")"
  [ "$(od -An -c "$dir/data.txt")" = "$(printf '/opt/some/app|001f\r\n' | od -An -c)" ] ||
    fail "$name: data.txt was not saved: $(od -An -c "$dir/data.txt")"
  note "$name: status $rc, \"$(cat "$dir/err")\""
}

unreachable=$work/no-such-socket:0
for who in root user; do
  run_case "$who, DISPLAY unset" "$who" "no X display: DISPLAY is not set" -u DISPLAY
  run_case "$who, DISPLAY unreachable" "$who" "no X display: cannot connect to \"$unreachable\"" DISPLAY="$unreachable"
done
finish
