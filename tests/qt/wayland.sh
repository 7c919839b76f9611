#!/usr/bin/env bash
# Runs a test program inside a headless weston of its own: its own runtime
# folder and socket, no session bus (so no tray), no X display.
#   wayland.sh PROGRAM [ARGS...]
# Exit: the program's status; 1 when weston does not come up.
set -u
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

make_work wayland

start_weston "$work" || exit 1
"$@"
