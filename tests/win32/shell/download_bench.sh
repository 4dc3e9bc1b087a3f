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
# A native copy through user memory: each file read into one reused 256 KiB buffer and written
# out (a small C program, built here with the system's compiler).
cat > "$work/native_loop.c" <<'C'
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
static char buffer[256 * 1024];
static int copyTree(const char* from, const char* to) {
  DIR* dir = opendir(from);
  if (!dir) return 1;
  int failed = 0;
  for (struct dirent* e; (e = readdir(dir));) {
    if (e->d_name[0] == '.') continue;
    char source[4096];
    struct stat st;
    snprintf(source, sizeof source, "%s/%s", from, e->d_name);
    if (stat(source, &st) != 0) { failed = 1; continue; }
    if (S_ISDIR(st.st_mode)) { failed |= copyTree(source, to); continue; }
    char target[4096];
    snprintf(target, sizeof target, "%s/%s", to, e->d_name);
    int in = open(source, O_RDONLY), out = open(target, O_WRONLY | O_CREAT | O_EXCL, 0644);
    ssize_t n = 0;
    while (in >= 0 && out >= 0 && (n = read(in, buffer, sizeof buffer)) > 0) {
      if (write(out, buffer, (size_t)n) != n) { n = -1; break; }
    }
    failed |= in < 0 || out < 0 || n < 0;
    if (in >= 0) close(in);
    if (out >= 0) close(out);
  }
  closedir(dir);
  return failed;
}
int main(int argc, char** argv) { return argc == 3 ? (mkdir(argv[2], 0755), copyTree(argv[1], argv[2])) : 2; }
C
cc -O2 -o "$work/native_loop" "$work/native_loop.c" || { echo "no C compiler for the native loop"; exit 1; }
native_loop() { "$work/native_loop" "$1" "$2"; }
best() {  # best VARIABLE SECONDS: keeps the smaller
  local current="${!1}"
  if [ -z "$current" ] || [ "$(echo "$2 < $current" | bc -l)" = 1 ]; then printf -v "$1" '%s' "$2"; fi
}
field() { echo "$1" | sed -n "s|^$2: \([0-9.]*\) s.*|\1|p"; }
best_cp=""; best_native=""; best_window=""; best_function=""; best_loop=""
# Each copy starts from a clean page cache of written data: the kernel slows down a writer once
# too much of it waits for the disk, which would make the later copies of a run look slower.
fresh() { rm -rf "$work/out"; sync; }
wine_copy() {  # wine_copy MODE: prints the program's line
  mkdir -p "$work/out"
  (cd "$here" && DISPLAY="$display" "$build/wine-run.sh" download_timing.exe "Z:${work//\//\\}\\out" "$1" 2>&1)
}
rm -f "$link"
ln -s "$card" "$link"
for run in 1 2; do
  fresh
  start=$(now)
  cp -r "$card" "$work/out"
  t=$(echo "$(now) - $start" | bc -l)
  best best_cp "$t"
  fresh
  start=$(now)
  native_loop "$card" "$work/out"
  n=$(echo "$(now) - $start" | bc -l)
  best best_native "$n"
  fresh
  out=$(wine_copy window)
  line=$(echo "$out" | grep '^window download:')
  w=$(field "$out" "window download")
  fresh
  f=$(field "$(wine_copy function)" "copy function alone")
  fresh
  l=$(field "$(wine_copy loop)" "bare read/write loop")
  echo "  run $run: cp -r ${t} s; native loop ${n} s; $line; copy function alone ${f} s; bare loop ${l} s"
  [ -n "$w" ] && [ -n "$f" ] && [ -n "$l" ] || { echo "the window download did not report its times"; exit 1; }
  best best_window "$w"
  best best_function "$f"
  best best_loop "$l"
done
fresh
mb=$(echo "$bytes / 1048576" | bc -l)
printf "card: %d files, %.0f MiB (best of two runs each)\n" $files "$mb"
line() { printf "%-36s %7.3f s  %7.1f MiB/s  %.2f of cp\n" "$1" "$2" "$(echo "$mb / $2" | bc -l)" "$(echo "$best_cp / $2" | bc -l)"; }
line "cp -r (in-kernel copy_file_range):" "$best_cp"
line "native read/write loop, 256 KiB:" "$best_native"
line "Wine: bare ReadFile/WriteFile loop:" "$best_loop"
line "Wine: the download's copy alone:" "$best_function"
line "Wine: the window's download:" "$best_window"
printf "throughput ratio (window / cp): %.2f\n" "$(echo "$best_cp / $best_window" | bc -l)"
