#!/bin/sh
# Runs a Windows program under Wine in a prefix of its own, created on first
# use. Usage: wine-run.sh win32|win64 PREFIX PROGRAM [ARGUMENTS...]
# Test runs under ctest -j share the prefix; its creation is done once, under
# a lock. Nothing here asks for Mono or Gecko, which a test never needs.
set -eu
arch=$1 prefix=$2
shift 2
export WINEARCH="$arch" WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$prefix/.qv-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.qv-ready" ]; then
      # wineboot can end before the prefix is whole (seen on a busy machine:
      # a registry and no system DLLs), so what it made is checked, and made
      # once more.
      for try in 1 2; do
        rm -rf "$prefix"
        wineboot -i </dev/null >/dev/null 2>&1 || true
        # The registry is on disk once this prefix's server has ended.
        wineserver -w
        [ -f "$prefix/system.reg" ] && [ -f "$prefix/drive_c/windows/system32/kernel32.dll" ] && break
        echo "wine-run.sh: wineboot left $prefix without its system files (try $try)" >&2
      done
      [ -f "$prefix/drive_c/windows/system32/kernel32.dll" ] || { echo "wine-run.sh: no prefix made in $prefix" >&2; exit 1; }
      touch "$prefix/.qv-ready"
    fi
  ) 9>"$prefix.lock"
fi

# Wine's own service processes start with the first program and outlive it,
# holding whatever output it had; ctest would wait for them to close it. So
# the program writes to a file, shown when it has ended. The server ends 5 s
# after the prefix's last program.
wineserver -p5 </dev/null >/dev/null 2>&1 || true
out=$(mktemp "$prefix.out.XXXXXX")  # in the build tree, should a kill leave it
trap 'cat "$out"; rm -f "$out"' EXIT
trap 'exit 143' TERM INT
set +e
wine "$@" </dev/null >"$out" 2>&1
exit $?
