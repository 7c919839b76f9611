#!/bin/bash
# With no display to reach, or a platform plugin that cannot start, the
# program's entry point returns at once and cleanly: one line on stderr,
# DialogBoxParamA's failure, exit status 0.
set -u
probe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

run_case() {  # name, then the environment changes for env(1)
  local name=$1; shift
  : > "$tmp/log"
  local start
  start=$(date +%s%N)
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" timeout 20 "$probe" "$tmp/log" 2> "$tmp/err"
  local rc=$?
  local ms=$((($(date +%s%N) - start) / 1000000))
  local lines
  lines=$(wc -l < "$tmp/err")
  if [ "$rc" -ne 0 ]; then echo "FAIL $name: exit status $rc"; fail=1; fi
  if [ "$lines" -ne 1 ] || ! grep -q "cannot show a window: " "$tmp/err"; then
    echo "FAIL $name: stderr was:"; cat "$tmp/err"; fail=1
  fi
  if ! grep -qx "result -1" "$tmp/log"; then echo "FAIL $name: log was:"; cat "$tmp/log"; fail=1; fi
  if grep -q "init" "$tmp/log"; then echo "FAIL $name: the dialog procedure ran"; fail=1; fi
  echo "$name: exit $rc after $ms ms, stderr: $(cat "$tmp/err")"
}

run_case "DISPLAY unset" -u DISPLAY
# A display name whose socket does not exist: set, but nothing answers.
run_case "DISPLAY unreachable" DISPLAY="$tmp/no-such-socket:0"
# Qt aborts the process when the plugins it is told to use cannot start.
mkdir -p "$tmp/runtime"
run_case "Wayland with no compositor" QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$tmp/runtime" WAYLAND_DISPLAY=wayland-9
run_case "Wayland with no runtime folder" -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland
run_case "a plugin that is not installed" QT_QPA_PLATFORM=no-such-plugin
run_case "a list, none reachable" -u DISPLAY QT_QPA_PLATFORM="wayland;xcb" XDG_RUNTIME_DIR="$tmp/runtime"
exit $fail
