#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Usage: tools/deps.sh run|test
set -euo pipefail

want=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev qt6-wayland)
if [ "${1:-run}" = test ]; then
  want+=(libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev
         xvfb trayer xdotool x11-utils x11-apps imagemagick util-linux procps weston python3
         g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64 wine wine64 wine32:i386
         dpkg-dev lintian file systemd libglib2.0-bin lxqt-panel appstream nsis python3-pefile
         qemu-system-x86 cpio gzip shellcheck strace prometheus prometheus-node-exporter curl)
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The virtual-machine test takes its kernel from Debian's package, found
# through the package lists.
lists=ok
if [ "${1:-run}" = test ] && ! apt-cache show linux-image-amd64 >/dev/null 2>&1; then
  lists=none
fi
[ ${#missing[@]} -eq 0 ] && [ $lists = ok ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
