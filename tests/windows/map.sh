#!/usr/bin/env bash
# The Windows program's processor map under Wine beside the Linux program's,
# on this machine: Wine answers the Windows call from the same /sys that the
# Linux layer reads, so the two print the same --map.
#   map.sh win32|win64 QUORVANE_EXE LINUX_QUORVANE
# Exit 0: passed; 1: failed; 77: skipped (needs processors 0 and 1).
set -u

ARCH=$1
QV=$(realpath "$2")
LINUX_QV=$(realpath "$3")

. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"

prefix_work winmap
unset DISPLAY WAYLAND_DISPLAY

linux_map=$("$LINUX_QV" --map) || { fail "the Linux build's --map ended $?"; finish; }
make_prefix "$work/wineboot.log" || { echo "no prefix made"; cat "$work/wineboot.log"; exit 1; }
note "$ARCH prefix made"
# Wine's exit status is not to be trusted: the output is what counts.
wine "$QV" --map </dev/null >"$work/out" 2>"$work/err"
out=$(tr -d '\r' <"$work/out")
[ -n "$out" ] || fail "the Windows build's --map printed nothing: $(cat "$work/err")"
[ "$out" = "$linux_map" ] || fail "the Windows build's map differs from the Linux build's:
$(diff <(echo "$linux_map") <(echo "$out"))"
note "map: $(($(wc -l <<<"$linux_map") - 1)) processors, the same in both builds"
finish
