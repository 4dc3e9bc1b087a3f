#!/bin/bash
# Benchmark of the automatic download (not a test): makes a card of 300 photograph-sized files
# (about 1 GB) in three camera folders, then copies it twice each way in turn, with `cp -r` and
# with the window's download under Wine (drive Q: of the prefix mapped to the card), and prints
# both throughputs and their ratio from the best run of each. Usage: download_bench.sh BUILD DISPLAY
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
best_cp=""
best_window=""
for run in 1 2; do
  rm -rf "$work/cp" "$work/window"
  sync
  start=$(now)
  cp -r "$card" "$work/cp"
  t=$(echo "$(now) - $start" | bc -l)
  [ -z "$best_cp" ] || [ "$(echo "$t < $best_cp" | bc -l)" = 1 ] && best_cp=$t
  rm -rf "$work/cp"
  sync

  mkdir -p "$work/window"
  rm -f "$link"
  ln -s "$card" "$link"
  line=$(cd "$here" && DISPLAY="$display" "$build/wine-run.sh" download_timing.exe "Z:${work//\//\\}\\window" 2>&1 \
         | grep '^window download:')
  echo "  run $run: cp -r ${t} s; $line"
  t=$(echo "$line" | sed -n 's/^window download: \([0-9.]*\) s.*/\1/p')
  [ -n "$t" ] || { echo "the window download did not report a time"; exit 1; }
  [ -z "$best_window" ] || [ "$(echo "$t < $best_window" | bc -l)" = 1 ] && best_window=$t
done
mb=$(echo "$bytes / 1048576" | bc -l)
printf "card: %d files, %.0f MiB\n" $files "$mb"
printf "cp -r:           %7.3f s  %7.1f MiB/s\n" "$best_cp" "$(echo "$mb / $best_cp" | bc -l)"
printf "window download: %7.3f s  %7.1f MiB/s\n" "$best_window" "$(echo "$mb / $best_window" | bc -l)"
printf "throughput ratio (window / cp): %.2f\n" "$(echo "$best_cp / $best_window" | bc -l)"
