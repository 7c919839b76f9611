#!/usr/bin/env bash
# Runs a command under an X server of its own, for Windows test programs that
# need real windows under Wine (Wine makes none with no display).
#   with_xserver.sh COMMAND [ARGS...]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-xserver-XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
start_xserver "$work" || exit 1
"$@"
