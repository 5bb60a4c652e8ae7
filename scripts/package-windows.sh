#!/usr/bin/env bash
# Builds the Windows programs and library (preset windows: mingw-w64, static) and packs them as
# build/windows/brimvale-<version>-windows-x64.zip: brimvale.exe, bbtool.exe, the static library
# with its headers and CMake package, and README-Windows.txt. Then checks the package as a user
# of the library would: the example program is built against the unpacked folder.
#
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset windows >/dev/null
cmake --build --preset windows --target brimvale bbtool brimvale_lines

version=$(sed -n 's/^project(Brimvale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="brimvale-${version}-windows-x64"
out="$PWD/build/windows"
stage="$out/package/$name"
rm -rf "$out/package" "$out/$name.zip"

cmake --install build/windows --prefix "$stage" >/dev/null
# The programs at the top of the folder, where a user looks for them.
mv "$stage/bin/brimvale.exe" "$stage/bin/bbtool.exe" "$stage/"
rmdir "$stage/bin"
x86_64-w64-mingw32-strip "$stage/brimvale.exe" "$stage/bbtool.exe"
# Windows line ends for the text a user opens in Notepad.
sed 's/$/\r/' docs/README-Windows.txt >"$stage/README-Windows.txt"

(cd "$out/package" && zip -qr9 "$out/$name.zip" "$name")

# A mingw project finds and links the library from the unpacked folder.
check="$out/package/check"
cmake -S examples/list_lines -B "$check" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -Dbrimvale_DIR="$stage/lib/cmake/brimvale" >/dev/null
cmake --build "$check" >/dev/null
test -f "$check/list_lines.exe"

echo "$out/$name.zip"
unzip -l "$out/$name.zip" | awk 'NR > 3 && $4 ~ /(\.exe|\.a|\.txt|Config\.cmake)$/ {print "  " $4}'
