#!/bin/bash
# Builds the benchmarks and runs each: the native ones (optimised), then the Windows timing
# programs under Wine. Every one prints its own ratio against a reference measured in the same
# run, or its times beside their parts; none judges a time.
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" test || exit 1
cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$top/build/bench" || exit 1
status=0
for b in "$top"/build/bench/tests/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done

win="$top/build/win"
cmake -S "$top" -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" >/dev/null || exit 1
cmake --build "$win" || exit 1
display="$("$top/scripts/wine-session.sh" start "$win")"
trap '"$top/scripts/wine-session.sh" stop "$win"' EXIT
runWine() {  # runWine FOLDER PROGRAM [ARGUMENTS...]: in the program's own folder, as the tests run
  local folder="$1"; shift
  echo "== $1 (under Wine)"
  (cd "$win/$folder" && DISPLAY="$display" "$win/wine-run.sh" "$@") || status=1
}
echo "== wine_transform_memory.sh"
DISPLAY="$display" "$top/tests/bench/wine_transform_memory.sh" "$win" "$top/build/bench/bench-photos" \
  "$top/build/bench/tests/bench/coefficient_photo" || status=1
runWine tests/win32/shell bench_shell.exe
runWine tests/win32/foldertree bench_folder_tree.exe
runWine tests/win32/batch bench_batch.exe
runWine tests/win32/display preview_timing.exe
large="$win/tests/win32/display/fixtures/large/large_420.jpg"
if [ -f "$large" ]; then
  runWine tests/win32/display decode_timing.exe "Z:$large"
else
  echo "== decode_timing.exe skipped: no 24-megapixel photograph (ImageMagick's convert missing at build time)"
fi
echo "== automatic download of a 300-photograph card against cp -r (under Wine)"
"$top/tests/win32/shell/download_bench.sh" "$win" "$display" || status=1
# The window's rotation of ten 24-megapixel photographs beside quillmark-cli.exe, with jpegtran's
# time for the same ten (natively, measured just before) handed to it for reference.
photo="$win/tests/win32/transform/fixtures/large_420.jpg"
if [ -f "$photo" ]; then
  jpegtran_ms=0
  if command -v jpegtran >/dev/null; then
    scratch="$(mktemp -d)"
    begin=$(date +%s%N)
    for i in 0 1 2 3 4 5 6 7 8 9; do jpegtran -rotate 90 -copy all -outfile "$scratch/$i.jpg" "$photo"; done
    jpegtran_ms=$(( ($(date +%s%N) - begin) / 1000000 ))
    rm -rf "$scratch"
  fi
  runWine tests/win32/transform transform_timing.exe "$jpegtran_ms"
else
  echo "== transform_timing.exe skipped: no 24-megapixel photograph (ImageMagick's convert missing at build time)"
fi
exit $status
