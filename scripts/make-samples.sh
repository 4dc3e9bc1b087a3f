#!/bin/bash
# Makes a few sample photographs (ImageMagick pictures with EXIF data written by exiftool)
# for trying the program when no photographs are at hand.
set -eu
folder="$1"
mkdir -p "$folder"
i=0
for picture in rose: logo: wizard: netscape: granite:; do
  i=$((i + 1))
  out="$folder/sample_$i.jpg"
  [ -f "$out" ] && continue
  convert "$picture" -resize 640x480 -quality 90 "$out"
  if command -v exiftool >/dev/null; then
    exiftool -q -overwrite_original -Make=Quillmark -Model="Sample $i" \
      "-DateTimeOriginal=2024:0$i:1$i 10:2$i:00" -ExposureTime=1/125 -FNumber=5.6 -ISO=200 \
      -FocalLength=35 -Orientation#=1 "$out"
  fi
done
