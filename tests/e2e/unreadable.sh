#!/usr/bin/env bash
# End to end: the real program under Xvfb with trayer, started on a data.txt
# that is there but cannot be read: a FIFO (a lock would not do: no lock
# keeps a read out). It
# tells the user at once (a message box naming the file and the reason, and
# one line on standard error), runs without rules, and never replaces the
# file: the save on the way out (SIGTERM takes the path of "&Exit") is
# refused with the same message and the status is 1.
#   unreadable.sh QUORVANE
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

end_signal=KILL
make_work unreadable

start_x11_tray
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

what_is_there() {  # the kind of data.txt, and the bytes of a regular one
  if [ -p "$1" ]; then echo fifo; elif [ -f "$1" ]; then od -An -c "$1"; else echo "nothing"; fi
}

run_case() {  # run_case NAME REASON: data.txt already set up in $work/NAME
  local name=$1 reason=$2 dir="$work/$1" before told rc
  before=$(what_is_there "$dir/data.txt")
  told="quorvane: Could not read the rules in $dir/data.txt: $reason"
  start_program "$dir" "$name"
  local Q=$started
  if ! answer_box "$Q"; then
    fail "$name: no message box at start"
  else
    note "$name: told at start"
  fi
  poll 15 tray_icon_of "$Q" >/dev/null || fail "$name: icon never embedded after the message"
  kill -TERM "$Q"
  answer_box "$Q" || fail "$name: the refused save on the way out was not told"
  await_exit "$Q" 1 "$name: did not end" "$name: status %s after a refused save; expected 1"
  [ "$(what_is_there "$dir/data.txt")" = "$before" ] || fail "$name: data.txt replaced: $(what_is_there "$dir/data.txt")"
  [ "$(ls -A "$dir")" = "data.txt" ] || fail "$name: left in the folder: $(ls -A "$dir")"
  [ "$(grep -cxF "$told" "$work/$name.err")" -eq 2 ] ||
    fail "$name: standard error, expected twice \"$told\": $(cat "$work/$name.err")"
  note "$name: ended with status ${rc:-?}"
}

mkdir -p "$work/fifo"
mkfifo "$work/fifo/data.txt"
run_case fifo "Not supported for this kind of file (not a regular file)."

finish
