#!/usr/bin/env bash
# New instances pinned between the passes of the real program with no
# display: as root by the kernel's exec events, as another user (uid 65534,
# no CAP_NET_ADMIN) by the look once a second, which is said once on standard
# error. Each instance started while --headless runs must have every thread
# on its rule's processors within 5 s, well before the pass 10 s on.
#   instant.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed; 77: skipped (not root, no setpriv, one processor).
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || [ "$(nproc --all)" -lt 2 ]; then
  echo "not root, no setpriv or one processor: skipped"
  exit 77
fi
end_signal=KILL
make_work instant
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
chmod 0755 "$work"

threads_at_least() { local t=("/proc/$1/task"/*); [ "${#t[@]}" -ge "$2" ]; }

# try WHO HOW: a --headless copy run by WHO (root or nobody) in a folder of
# its own, then instances of a ruled program started by the same user.
try() {
  local who=$1 how=$2 as=() dir="$work/$1" h i started
  [ "$who" = nobody ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  mkdir -p "$dir/folder" "$dir/runtime" "$dir/Bin"
  cp "$SLEEPER" "$dir/Bin/Sleeper"
  chmod 0700 "$dir/runtime"
  [ "$who" = nobody ] && chown -R 65534:65534 "$dir"
  local target="$dir/Bin/Sleeper"
  XDG_RUNTIME_DIR="$dir/runtime" "${as[@]}" "$QV" --dir "$dir/folder" --set "$target" 1 >/dev/null ||
    fail "$who: --set failed"
  (cd "$dir" && XDG_RUNTIME_DIR="$dir/runtime" exec "${as[@]}" "$QV" --dir "$dir/folder" --headless) \
    >"$dir/out" 2>"$dir/err" &
  h=$!
  pids+=("$h")
  # The copy is up once its first pass is done: an instance started before it is pinned.
  "${as[@]}" "$target" 3 --max-seconds 120 >/dev/null &
  started=$!
  pids+=("$started")
  poll 10 all_threads "$started" 2 || fail "$who: first pass: $(masks_of "$started")"
  for i in 1 2 3; do
    "${as[@]}" "$target" 6 --max-seconds 120 >/dev/null &
    started=$!
    pids+=("$started")
    poll 5 all_threads "$started" 2 || fail "$who ($how): instance $i not pinned in 5 s: $(masks_of "$started")"
    poll 5 threads_at_least "$started" 6 || fail "$who: instance $i did not start its threads"
    poll 5 all_threads "$started" 2 || fail "$who ($how): instance $i: a thread left out: $(masks_of "$started")"
  done
  kill -TERM "$h"
  wait "$h" || fail "$who: --headless ended with status $?: $(cat "$dir/err")"
  local told
  told=$(grep -c "looked for once a second" "$dir/err")
  if [ "$how" = events ]; then
    [ "$told" -eq 0 ] || fail "$who: told of the look: $(cat "$dir/err")"
  else
    [ "$told" -eq 1 ] || fail "$who: the look told $told times: $(cat "$dir/err")"
  fi
}

note "root: by the kernel's exec events"
try root events
note "uid 65534: by the look"
try nobody look
finish
