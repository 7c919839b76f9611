#!/usr/bin/env bash
# Builds Quorvane and starts it in the current folder, whose data.txt holds
# its rules. On a fresh Debian 12 machine it first installs what the build
# needs (Debian packages only; asks for sudo when not root).
#   tools/run.sh
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
here=$(pwd)

"$repo/tools/deps.sh" run
cmake -S "$repo" -B "$repo/out/run" -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=OFF -DQV_TESTS=OFF >/dev/null
cmake --build "$repo/out/run" --target quorvane -j "$(nproc)"

cd "$here"
exec "$repo/out/run/app/quorvane"
