#!/bin/bash
# The 32-bit program under Wine: peak memory of quillmark-cli.exe for each command on bench_transform's
# 24- and 400-megapixel photographs beside jpegtran's (native), measured in the same run, with the
# coefficients of every output checked against jpegtran's (negative: the source's, negated).
# Usage: wine_transform_memory.sh WIN_BUILD PHOTO_FOLDER COEFFICIENT_PHOTO  (in a Wine session)
set -u
win="$1"; photos="$2"; digest="$3"
cli="$win/src/cli/quillmark-cli.exe"
[ -x "$digest" ] || { echo "wine_transform_memory: no $digest (libjpeg headers missing); nothing measured"; exit 0; }
[ -f "$cli" ] || { echo "wine_transform_memory: no $cli"; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# peakKiB COMMAND...: the largest resident size of the command and of what it waited for, in KiB.
peakKiB() {
  /usr/bin/time -f %M -o "$scratch/peak" "$@" >/dev/null 2>"$scratch/stderr" || { echo "failed"; return 1; }
  tail -1 "$scratch/peak"
}

# What Wine itself takes: the program transforming a photograph of one block.
convert -size 8x8 xc:gray "$scratch/tiny.ppm" && cjpeg -outfile "$scratch/tiny.jpg" "$scratch/tiny.ppm"
base=$(peakKiB "$win/wine-run.sh" "$cli" transform negative --force "Z:$scratch/tiny.jpg" "Z:$scratch/tiny-out.jpg")
echo "Wine and quillmark-cli.exe alone (a one-block photograph): $((base / 1024)) MiB"

status=0
for photo in "$photos/bench_transform_24mp.jpg" "$photos/bench_transform_400mp.jpg"; do
  [ -f "$photo" ] || { echo "no $photo (bench_transform makes it)"; status=1; continue; }
  echo
  echo "image $photo, quillmark-cli.exe under Wine beside jpegtran (native), peak resident memory"
  printf "%-13s %10s %10s %7s %10s  %s\n" command "ours MiB" jpegtran memory "less Wine" coefficients
  for row in "mirror-x:-flip horizontal" "mirror-y:-flip vertical" "rotate-right:-rotate 90" \
             "rotate-180:-rotate 180" "rotate-left:-rotate 270" "negative:"; do
    command="${row%%:*}"; options="${row#*:}"
    ours=$(peakKiB "$win/wine-run.sh" "$cli" transform "$command" --force "Z:$photo" "Z:$scratch/ours.jpg") || status=1
    # shellcheck disable=SC2086  # the options are words
    theirs=$(peakKiB jpegtran -copy all $options -outfile "$scratch/theirs.jpg" "$photo") || status=1
    if [ -n "$options" ]; then
      expected=$("$digest" digest "$scratch/theirs.jpg")
    else
      expected=$("$digest" digest "$photo" --negated)
    fi
    got=$("$digest" digest "$scratch/ours.jpg" 2>/dev/null)
    verdict=equal
    [ -n "$got" ] && [ "$got" = "$expected" ] || { verdict=DIFFER; status=1; }
    rm -f "$scratch/ours.jpg" "$scratch/theirs.jpg"
    awk -v c="$command" -v a="$ours" -v b="$theirs" -v w="$base" -v v="$verdict" 'BEGIN {
      if (a + 0 == 0 || b + 0 == 0) { printf "%-13s %10s %10s\n", c, a, b; exit }
      printf "%-13s %10.1f %10.1f %6.2fx %9.2fx  %s\n", c, a / 1024, b / 1024, a / b, (a - w) / b, v }'
  done
done
echo "ratios are ours / jpegtran (\"less Wine\": without what Wine alone takes); goal 0.25x for every command"
exit $status
