#!/bin/bash
# Builds what ships in a release build folder of its own (build/release: optimised, the programs
# stripped) and puts next to each other in build/dist: quillmark-<version>.zip (the programs, the
# README and the licence) and quillmark-setup-<version>.exe (the NSIS setup). QM_JOBS: build jobs.
set -eu
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" run
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$build" -j "${QM_JOBS:-$(nproc)}" --target quillmark-stage quillmark-setup
version="$(sed -n 's/^QM_PRODUCT_VERSION:INTERNAL=//p' "$build/CMakeCache.txt")"
stage="$build/src/setup/stage"
dist="$top/build/dist"
mkdir -p "$dist"
rm -rf "$dist/quillmark" "$dist/quillmark-$version.zip"
cp -r "$stage" "$dist/quillmark"
(cd "$dist" && python3 -m zipfile -c "quillmark-$version.zip" quillmark && rm -rf quillmark)
cp "$build/src/setup/quillmark-setup-$version.exe" "$dist/"

echo
echo "Made in $dist:"
for f in "quillmark-$version.zip" "quillmark-setup-$version.exe"; do
  printf '  %-28s %8d bytes\n' "$f" "$(stat -c %s "$dist/$f")"
done
echo "  the zip holds:"
python3 - "$dist/quillmark-$version.zip" <<'PY'
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    if not info.is_dir():
        print(f"    {info.filename:<28} {info.file_size:8d} bytes")
PY
