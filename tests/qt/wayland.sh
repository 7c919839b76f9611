#!/usr/bin/env bash
# Runs a test program inside a headless weston of its own: its own runtime
# folder and socket, no session bus (so no tray), no X display.
#   wayland.sh PROGRAM [ARGS...]
# Exit: the program's status; 1 when weston does not come up.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-wayland-XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

start_weston "$work" || exit 1
"$@"
