#!/usr/bin/env bash
# Makes the Windows archive from the two MinGW builds: both executables,
# named by their width, with the README and the licence; then lists it and
# checks each member against what it was made from.
# Usage: tools/package-zip.sh OUT_DIR (holding win-i686/ and win-x86_64/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:?usage: $0 OUT_DIR}" && pwd)
fail() {
  echo "windows-zip: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
name=quorvane-$version-windows
exe32=$out/win-i686/ui/quorvane.exe
exe64=$out/win-x86_64/ui/quorvane.exe
for f in "$exe32" "$exe64"; do
  [ -f "$f" ] || fail "$f is missing: build both Windows targets first"
done

stage=$out/zip
rm -rf "$stage"
mkdir -p "$stage/$name"
cp "$exe32" "$stage/$name/quorvane-32bit.exe"
cp "$exe64" "$stage/$name/quorvane-64bit.exe"
cp "$top/README.md" "$stage/$name/README.md"
cp "$top/LICENSE" "$stage/$name/LICENSE.txt"
zip=$out/$name.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")

echo "$(basename "$zip"):"
listing=$(cd "$stage" && cmake -E tar tf "$zip")
echo "$listing"
want=$(printf '%s\n' "$name/" "$name/LICENSE.txt" "$name/README.md" "$name/quorvane-32bit.exe" "$name/quorvane-64bit.exe")
got=$(sed 's|^\([^/]*\)$|\1/|' <<<"$listing" | sort -u)
[ "$got" = "$want" ] || fail "the archive holds $(tr '\n' ' ' <<<"$got"), not $(tr '\n' ' ' <<<"$want")"

# Unpacked again, each member is the file it was made from, and each program
# is the kind of Windows executable its name says.
check=$stage/check
mkdir "$check"
(cd "$check" && cmake -E tar xf "$zip")
cmp "$check/$name/quorvane-32bit.exe" "$exe32" || fail "the 32-bit program in the archive differs from $exe32"
cmp "$check/$name/quorvane-64bit.exe" "$exe64" || fail "the 64-bit program in the archive differs from $exe64"
cmp "$check/$name/README.md" "$top/README.md" || fail "the README in the archive differs"
cmp "$check/$name/LICENSE.txt" "$top/LICENSE" || fail "the licence in the archive differs"
kind32=$(file -b "$check/$name/quorvane-32bit.exe")
kind64=$(file -b "$check/$name/quorvane-64bit.exe")
echo "quorvane-32bit.exe: $kind32"
echo "quorvane-64bit.exe: $kind64"
grep -q '^PE32 executable (GUI) Intel 80386' <<<"$kind32" || fail "quorvane-32bit.exe is no 32-bit Windows GUI program"
grep -q '^PE32+ executable (GUI) x86-64' <<<"$kind64" || fail "quorvane-64bit.exe is no 64-bit Windows GUI program"
rm -rf "$stage"
echo "windows-zip: $zip"
