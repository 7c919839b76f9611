#!/usr/bin/env bash
# Makes the Windows archive and installer from Release builds of their own
# (stripped): both executables, named by their width, with the README and
# the licence in Windows' line ends; then lists the archive and checks each
# member against what it was made from and each program's version resource;
# then makes the per-user installer with makensis and tries it under Wine.
# Usage: tools/package-zip.sh OUT_DIR (the builds go to OUT_DIR/zip-win-*)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/lib.sh
. "$top/tools/lib.sh"
mkdir -p "${1:?usage: $0 OUT_DIR}"
out=$(cd "$1" && pwd)
fail() {
  echo "windows-zip: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
name=quorvane-$version-windows
declare -A exe
for arch in i686 x86_64; do
  dir=$out/zip-win-$arch
  qv_build "$dir" "$(nproc)" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DQV_TESTS=OFF -DQV_BENCH=OFF -- --target quorvane || fail "the $arch build failed"
  exe[$arch]=$dir/app/quorvane.exe
  # Debug information is eight times the program: none may be left.
  sections=$("$arch-w64-mingw32-objdump" -h "${exe[$arch]}") || fail "objdump cannot read ${exe[$arch]}"
  if grep -q '\.debug_' <<<"$sections"; then fail "the $arch program keeps debug information"; fi
done

stage=$out/zip
rm -rf "$stage"
mkdir -p "$stage/$name"
cp "${exe[i686]}" "$stage/$name/quorvane-32bit.exe"
cp "${exe[x86_64]}" "$stage/$name/quorvane-64bit.exe"
# Notepad before Windows 10 shows a file of bare LFs as one line.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$top/README.md" "$stage/README.txt"
crlf "$top/LICENSE" "$stage/LICENSE.txt"
cp "$stage/README.txt" "$stage/$name/README.md"
cp "$stage/LICENSE.txt" "$stage/$name/LICENSE.txt"
# The README leads into docs/ for the rest.
pages=() pairs=()
mkdir "$stage/$name/docs"
for page in "$top"/docs/*.md; do
  pages+=("docs/${page##*/}")
  pairs+=("docs/${page##*/}:docs/${page##*/}")
  crlf "$page" "$stage/$name/docs/${page##*/}"
done
zip=$out/$name.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")

echo "$(basename "$zip"):"
listing=$(cd "$stage" && cmake -E tar tf "$zip")
echo "$listing"
want=$(printf '%s\n' "$name/" "$name/LICENSE.txt" "$name/README.md" "$name/quorvane-32bit.exe" "$name/quorvane-64bit.exe" \
  "$name/docs/" "${pages[@]/#/$name/}" | sort -u)
got=$(awk '!/\//{$0 = $0 "/"} 1' <<<"$listing" | sort -u)
[ "$got" = "$want" ] || fail "the archive holds $(tr '\n' ' ' <<<"$got"), not $(tr '\n' ' ' <<<"$want")"

# Unpacked again, each member is the file it was made from, and each program
# is the kind of Windows executable its name says.
check=$stage/check
mkdir "$check"
(cd "$check" && cmake -E tar xf "$zip")
cmp "$check/$name/quorvane-32bit.exe" "${exe[i686]}" || fail "the 32-bit program in the archive differs from ${exe[i686]}"
cmp "$check/$name/quorvane-64bit.exe" "${exe[x86_64]}" || fail "the 64-bit program in the archive differs from ${exe[x86_64]}"
for f in README.md:README.md LICENSE.txt:LICENSE "${pairs[@]}"; do
  member=$check/$name/${f%%:*}
  [ "$(tr -d '\r' <"$member")" = "$(cat "$top/${f#*:}")" ] || fail "${f%%:*} in the archive is not ${f#*:}"
  if grep -q $'[^\r]$' "$member" || [ "$(tail -c 2 "$member" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    fail "${f%%:*} in the archive has a line that does not end in CR LF"
  fi
done
kind32=$(file -b "$check/$name/quorvane-32bit.exe")
kind64=$(file -b "$check/$name/quorvane-64bit.exe")
echo "quorvane-32bit.exe: $kind32"
echo "quorvane-64bit.exe: $kind64"
grep -q '^PE32 executable (GUI) Intel 80386' <<<"$kind32" || fail "quorvane-32bit.exe is no 32-bit Windows GUI program"
grep -q '^PE32+ executable (GUI) x86-64' <<<"$kind64" || fail "quorvane-64bit.exe is no 64-bit Windows GUI program"
for f in quorvane-32bit.exe quorvane-64bit.exe; do
  echo "$f: $(stat -c %s "$check/$name/$f") bytes"
done

# What Explorer's properties show: the version resource, as a PE reader sees it.
copyright=$(grep -m1 '^Copyright ' "$top/LICENSE")
v4=$(awk -F. '{printf "%d.%d.%d.%d", $1, $2, $3, $4}' <<<"$version")
for f in "$check/$name"/quorvane-*.exe; do
  [ -f "$f" ] || continue
  info=$("$QV_PYTHON" - "$f" <<'PY'
import sys
import pefile
pe = pefile.PE(sys.argv[1])
fixed = pe.VS_FIXEDFILEINFO[0]
print("binary", "%d.%d.%d.%d" % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                  fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF))
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            for key, value in table.entries.items():
                print(key.decode(), value.decode())
PY
  ) || fail "$(basename "$f") has no version resource a PE reader can read"
  for pair in "binary $v4" "ProductName Quorvane" "FileVersion $version" "ProductVersion $version" \
              "LegalCopyright $copyright" "FileDescription Quorvane: keeps chosen programs on chosen processors"; do
    grep -qxF "$pair" <<<"$info" || fail "$(basename "$f")'s version resource lacks \"$pair\"; it holds: $(tr '\n' ';' <<<"$info")"
  done
done
echo "version resources: $v4, \"$copyright\""

# The installer: per user, no administrator.
command -v makensis >/dev/null || fail "makensis is missing (Debian package nsis)"
installer=$out/$name-installer.exe
rm -f "$installer"
size_kb=$((($(stat -c %s "${exe[x86_64]}") + $(stat -c %s "$stage/README.txt") + 1023) / 1024 + 100))
# The picture of the welcome and finish pages: the program's icon, its
# 48-pixel image doubled, on the icon's blue.
command -v convert >/dev/null || fail "convert is missing (Debian package imagemagick)"
convert -size 164x314 'xc:#2b7de9' \( "$top/resources/quorvane.ico[4]" -filter point -resize 200% \) \
  -gravity north -geometry +0+48 -composite -type TrueColor "BMP3:$stage/wizard.bmp" ||
  fail "cannot draw the installer's welcome picture"
makensis -V2 -WX -DVERSION="$version" -DVERSION4="$v4" -DCOPYRIGHT="$copyright" \
  -DEXE32="${exe[i686]}" -DEXE64="${exe[x86_64]}" -DREADME="$stage/README.txt" -DLICENSE="$stage/LICENSE.txt" \
  -DICON="$top/resources/quorvane.ico" -DWIZARD_BITMAP="$stage/wizard.bmp" \
  -DSIZE_KB="$size_kb" -DOUTFILE="$installer" "$top/dist/windows/quorvane.nsi" >"$stage/makensis.log" 2>&1 ||
  { cat "$stage/makensis.log"; fail "makensis failed"; }
echo "$(basename "$installer"): $(file -b "$installer")"
"$top/tools/installer-wine.sh" "$installer" "${exe[x86_64]}" || fail "the installer's round trip under Wine failed"
rm -rf "$stage"
echo "windows-zip: $zip, $installer"
