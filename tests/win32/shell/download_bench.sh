#!/bin/bash
# Benchmark of the automatic download (not a test): makes a card of 300 photograph-sized files
# (about 1 GB) in three camera folders, then copies it twice each way in turn, with `cp -r` and
# with the window's download under Wine (drive Q: of the prefix mapped to the card), and prints
# both throughputs and their ratio from the best run of each. Beside them, to show where the time
# goes: a native read/write loop of 256 KiB (what any copy through the program's own memory
# costs here, against cp's in-kernel copy_file_range), and under Wine the download's copy
# function without the window and a bare ReadFile/WriteFile loop. Usage: download_bench.sh BUILD DISPLAY
set -u
build="$(cd "$1" && pwd)"
display="$2"
here="$build/tests/win32/shell"
work="$build/download-bench"
card="$work/card"
link="$build/wineprefix/dosdevices/q:"
files=300
size=$((3400 * 1024))  # a 10-megapixel JPEG

cleanup() {
  rm -f "$link"
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"
for folder in 100CAM 101CAM 102CAM; do mkdir -p "$card/DCIM/$folder"; done
for i in $(seq 1 $files); do
  folder=$(( (i - 1) / 100 + 100 ))
  head -c $size /dev/urandom > "$card/DCIM/${folder}CAM/IMG_$(printf %04d "$i").JPG"
done
touch -d "2009-07-14 10:00 UTC" "$card"/DCIM/*/*.JPG
bytes=$(du -sb "$card" | cut -f1)
cat "$card"/DCIM/*/*.JPG > /dev/null  # both copies read from the page cache

now() { date +%s.%N; }
# A native copy through user memory: read into one reused 256 KiB buffer, write it out.
native_loop() {
  python3 - "$1" "$2" <<'PY'
import os, sys
src, dst = sys.argv[1], sys.argv[2]
buf = bytearray(256 * 1024)
view = memoryview(buf)
os.makedirs(dst)
for folder, _, names in os.walk(src):
    for name in names:
        i = os.open(os.path.join(folder, name), os.O_RDONLY)
        o = os.open(os.path.join(dst, name), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        while True:
            n = os.readv(i, [buf])
            if n == 0:
                break
            os.write(o, view[:n])
        os.close(i)
        os.close(o)
PY
}
best() {  # best VARIABLE SECONDS: keeps the smaller
  local current="${!1}"
  if [ -z "$current" ] || [ "$(echo "$2 < $current" | bc -l)" = 1 ]; then printf -v "$1" '%s' "$2"; fi
}
field() { echo "$1" | sed -n "s/^$2: \([0-9.]*\) s.*/\1/p"; }
best_cp=""; best_native=""; best_window=""; best_function=""; best_loop=""
for run in 1 2; do
  rm -rf "$work/cp" "$work/native" "$work/window" "$work/bare"
  sync
  start=$(now)
  cp -r "$card" "$work/cp"
  t=$(echo "$(now) - $start" | bc -l)
  best best_cp "$t"
  rm -rf "$work/cp"
  sync
  start=$(now)
  native_loop "$card" "$work/native"
  n=$(echo "$(now) - $start" | bc -l)
  best best_native "$n"
  rm -rf "$work/native"
  sync

  mkdir -p "$work/window" "$work/bare"
  rm -f "$link"
  ln -s "$card" "$link"
  out=$(cd "$here" && DISPLAY="$display" "$build/wine-run.sh" download_timing.exe "Z:${work//\//\\}\\window" \
        "Z:${work//\//\\}\\bare" 2>&1)
  line=$(echo "$out" | grep '^window download:')
  w=$(field "$out" "window download")
  f=$(field "$out" "copy function alone")
  l=$(field "$out" "bare read/write loop")
  echo "  run $run: cp -r ${t} s; native loop ${n} s; $line; copy function alone ${f} s; bare loop ${l} s"
  [ -n "$w" ] && [ -n "$f" ] && [ -n "$l" ] || { echo "the window download did not report its times"; exit 1; }
  best best_window "$w"
  best best_function "$f"
  best best_loop "$l"
done
mb=$(echo "$bytes / 1048576" | bc -l)
printf "card: %d files, %.0f MiB (best of two runs each)\n" $files "$mb"
line() { printf "%-36s %7.3f s  %7.1f MiB/s  %.2f of cp\n" "$1" "$2" "$(echo "$mb / $2" | bc -l)" "$(echo "$best_cp / $2" | bc -l)"; }
line "cp -r (in-kernel copy_file_range):" "$best_cp"
line "native read/write loop, 256 KiB:" "$best_native"
line "Wine: bare ReadFile/WriteFile loop:" "$best_loop"
line "Wine: the download's copy alone:" "$best_function"
line "Wine: the window's download:" "$best_window"
printf "throughput ratio (window / cp): %.2f\n" "$(echo "$best_cp / $best_window" | bc -l)"
