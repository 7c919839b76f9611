#!/usr/bin/env bash
# Sets up and runs every test: the native build with its unit, dialog and
# end-to-end tests; the unit tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer; the Windows builds with
# their tests under Wine; the readers of outside bytes under libFuzzer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/tools/deps.sh" test

jobs=$(nproc)
failed=()

stage() {  # name, build dir, cmake options... (CTEST_ARGS: more for ctest)
  local name=$1 dir=$2
  shift 2
  echo "=== $name"
  if cmake -S "$top" -B "$dir" "$@" >"$dir.configure.log" 2>&1 &&
     cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1; then
    # shellcheck disable=SC2086
    if ! (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 ${CTEST_ARGS:-}); then
      failed+=("$name")
    fi
  else
    echo "$name: configure or build failed; the end of its log:"
    tail -n 40 "$dir.build.log" 2>/dev/null || tail -n 40 "$dir.configure.log"
    failed+=("$name")
  fi
}

mkdir -p "$top/out"
stage native "$top/out/native"
stage asan-ubsan "$top/out/asan" -DQV_SANITIZE=address,undefined
stage tsan "$top/out/tsan" -DQV_SANITIZE=thread
CC=clang-14 CXX=clang++-14 CTEST_ARGS="-L fuzz" stage fuzz "$top/out/fuzz" \
  -DQV_FUZZ=ON -DQV_SANITIZE=address,undefined,fuzzer-no-link
for arch in i686 x86_64; do
  if [ -f "$top/cmake/mingw-$arch.cmake" ]; then
    stage "windows-$arch" "$top/out/win-$arch" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake"
  fi
done

# The packages, from builds of their own: the Debian one made, linted,
# installed, run and purged; the Windows archive of both executables and the
# installer, tried under Wine.
echo "=== package"
"$top/tools/package-deb.sh" "$top/out/deb" || failed+=(package)
if [ -f "$top/cmake/mingw-i686.cmake" ] && [ -f "$top/cmake/mingw-x86_64.cmake" ]; then
  echo "=== windows-zip"
  "$top/tools/package-zip.sh" "$top/out" || failed+=(windows-zip)
fi

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
