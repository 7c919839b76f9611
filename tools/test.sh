#!/usr/bin/env bash
# Sets up and runs every test: shellcheck over every script of the tree; the
# native build with its unit, dialog and end-to-end tests; the unit tests
# again under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer; the Windows builds with their tests under Wine; the
# readers of outside bytes under libFuzzer; the packages. The stages are
# independent and run side by side, each into a log of its own under out/,
# shown whole when the stage ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/lib.sh
. "$top/tools/lib.sh"
cd "$top"
"$top/tools/deps.sh" test

jobs=$(nproc)
# Side by side, each build gets a share of the processors, and no make starts
# a second job while the machine's load is half as much again as their
# number: the stages between them keep it busy without drowning it (or its
# memory) in compilers. The tests are not held back by the load: they pass
# whatever else runs.
share=$(((jobs + 2) / 3))
export MAKEFLAGS="-l$((jobs * 3 / 2))"
mkdir -p "$top/out"

stage() {  # name, build dir, cmake options... (CTEST_ARGS: more for ctest)
  local name=$1 dir=$2
  shift 2
  qv_build "$dir" "$share" "$@" || { echo "$name: configure or build failed"; return 1; }
  # shellcheck disable=SC2086
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 ${CTEST_ARGS:-})
}

# Every shell script that the tree holds, by name or by its first line.
scripts() {
  local f
  git -C "$top" ls-files -z | while IFS= read -r -d '' f; do
    case $f in
      *.sh) printf '%s\0' "$f" ;;
      *) [ -f "$f" ] && head -n1 "$f" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b' && printf '%s\0' "$f" ;;
    esac
  done
}
lint() {
  local list=()
  mapfile -d '' list < <(scripts)
  echo "${#list[@]} scripts"
  shellcheck "${list[@]}"
}

# run NAME COMMAND...: the stage in the background, its output in
# out/NAME.log, its start time kept for the report.
declare -A started_at ran
failed=()
run() {
  local name=$1
  shift
  started_at[$name]=$(date +%s)
  "$@" >"$top/out/$name.log" 2>&1 &
  ran[$!]=$name
}
# Waits for every stage started so far, showing each as it ends.
settle() {
  local pid name rc
  while [ ${#ran[@]} -ne 0 ]; do
    rc=0
    wait -n -p pid "${!ran[@]}" || rc=$?
    name=${ran[$pid]}
    unset "ran[$pid]"
    echo "=== $name"
    cat "$top/out/$name.log"
    if [ $rc -eq 0 ]; then
      echo "--- $name: passed in $(($(date +%s) - ${started_at[$name]})) s"
    else
      echo "--- $name: FAILED (status $rc) after $(($(date +%s) - ${started_at[$name]})) s"
      failed+=("$name")
    fi
  done
}

run shellcheck lint
run native stage native "$top/out/native"
run asan-ubsan stage asan-ubsan "$top/out/asan" -DQV_SANITIZE=address,undefined
run tsan stage tsan "$top/out/tsan" -DQV_SANITIZE=thread
CC=$QV_CLANG CXX=$QV_CLANGXX CTEST_ARGS="-L fuzz" run fuzz stage fuzz "$top/out/fuzz" \
  -DQV_FUZZ=ON -DQV_SANITIZE=address,undefined,fuzzer-no-link
for arch in i686 x86_64; do
  if [ -f "$top/cmake/mingw-$arch.cmake" ]; then
    run "windows-$arch" stage "windows-$arch" "$top/out/win-$arch" \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake"
  fi
done
# The Debian package, from a build of its own: made, linted, installed, run
# and purged.
run package "$top/tools/package-deb.sh" "$top/out/deb"
settle

# The Windows builds' processor maps beside the Linux build's, now that both
# are built (and passed).
for arch in i686 x86_64; do
  case $arch in i686) winearch=win32 ;; *) winearch=win64 ;; esac
  if [ -f "$top/out/win-$arch/app/quorvane.exe" ] && [[ " ${failed[*]} " != *" native "* ]] &&
     [[ " ${failed[*]} " != *" windows-$arch "* ]]; then
    run "windows-map-$arch" bash "$top/tests/windows/map.sh" "$winearch" "$top/out/win-$arch/app/quorvane.exe" \
      "$top/out/native/app/quorvane"
  fi
done

# The Windows archive of both executables and the installer, tried under
# Wine, from the Windows stages' builds.
if [ -f "$top/cmake/mingw-i686.cmake" ] && [ -f "$top/cmake/mingw-x86_64.cmake" ]; then
  run windows-zip "$top/tools/package-zip.sh" "$top/out"
  settle
fi
settle

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
