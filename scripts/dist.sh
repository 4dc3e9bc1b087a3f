#!/bin/bash
# Builds the Windows programs and packs them into build/dist/quillmark-<version>.zip.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" run
build="$top/build/win"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$build" --target quillmark qmclear quillmark-cli
out="$top/build/dist/quillmark"
rm -rf "$out" && mkdir -p "$out"
cp "$build/src/shell/quillmark.exe" "$build/src/uninstall/qmclear.exe" "$build/src/cli/quillmark-cli.exe" "$out/"
(cd "$top/build/dist" && rm -f quillmark-1.2a.zip && python3 -m zipfile -c quillmark-1.2a.zip quillmark)
echo "$top/build/dist/quillmark-1.2a.zip"
