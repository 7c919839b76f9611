#!/usr/bin/env bash
# Runs a command under an X server of its own, for Windows test programs that
# need real windows under Wine (Wine makes none with no display).
#   with_xserver.sh COMMAND [ARGS...]
set -u
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
make_work xserver
start_xserver "$work" || exit 1
"$@"
rc=$?
if [ $rc -gt 128 ]; then
  echo "with_xserver.sh: $1 ended by signal $((rc - 128)); the X server's log:"
  cat "$work/xvfb.log"
fi
exit $rc
