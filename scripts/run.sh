#!/bin/bash
# Builds the Windows programs and starts quillmark.exe under Wine on a folder of photographs:
# the folder given, else the sample photographs beside the project, else a few made here; the
# folder tree opens on it and the preview pane is on.
# Without a display the window opens on a virtual screen and a screenshot is saved.
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build/win"
folder="${1:-}"

"$top/scripts/install-deps.sh" run || exit 1
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" >/dev/null || exit 1
cmake --build "$build" --target quillmark qm_wine_keeper || exit 1

if [ -z "$folder" ]; then
  if [ -d "$top/../shared/corpus" ]; then
    folder="$top/../shared/corpus"
  else
    folder="$build/samples"
    "$top/scripts/make-samples.sh" "$folder" || exit 1
  fi
fi
folder="$(cd "$folder" && pwd)" || { echo "no such folder: $1" >&2; exit 1; }

exe_dir="$build/src/shell"
python3 "$top/scripts/set-ini.py" "$exe_dir/quillmark.ini" Dir CurrentDir "Z:${folder//\//\\}\\" || exit 1
# The folder tree opens on that folder, with the preview pane below it.
python3 "$top/scripts/set-ini.py" "$exe_dir/quillmark.ini" Window Preview 1 || exit 1

headless=no
[ -n "${DISPLAY:-}" ] || headless=yes
display="$("$top/scripts/wine-session.sh" start "$build")"
export DISPLAY="$display" WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
stop_session() { "$top/scripts/wine-session.sh" stop "$build"; }
trap stop_session EXIT

echo "Starting quillmark.exe on $folder"
if [ "$headless" = yes ]; then
  wine "$exe_dir/quillmark.exe" &
  for _ in $(seq 1 60); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Quillmark' && break
    sleep 0.5
  done
  sleep 1
  mkdir -p "$build/screenshots"
  import -display "$DISPLAY" -window root "$build/screenshots/run.png" 2>/dev/null &&
    echo "No display here: the window is on a virtual screen; see $build/screenshots/run.png"
  echo "Close it with: WINEPREFIX=$build/wineprefix wineserver -k   (or press Ctrl+C)"
  wait
else
  wine "$exe_dir/quillmark.exe"
fi
