#!/bin/bash
# Makes stand-in photographs for the tests when the real photo corpus is not beside the checkout:
# the corpus's file names, each made by ImageMagick and given its metadata by one exiftool run.
# Usage: make-stand-in-corpus.sh FOLDER   (made afresh; takes a few seconds)
#
# What the tests need of them: camera EXIF (make, model, date, rational exposure, aperture and
# focal length, ISO, orientation) in most files, GPS coordinates in four, XMP packets in the
# files the XMP tests name, a JPEG comment, a grey file, a progressive file, a truncated file,
# the samplings 4:4:4, 4:2:2, 4:2:0 and 4:4:0, the sizes the window tests expect of
# Canon_40D.jpg (100 x 68, JFIF at 72 dpi), Canon_PowerShot_S40.jpg (480 x 360) and
# Reconyx_HC500_Hyperfire.jpg (2048 x 1536), and a README.md that is not a picture.
set -eu
out="$1"
command -v convert >/dev/null || { echo "make-stand-in-corpus: ImageMagick's convert is needed" >&2; exit 1; }
command -v exiftool >/dev/null || { echo "make-stand-in-corpus: exiftool is needed" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"/{exif-org,gps,hdr,invalid,orientation,tests,xmp,grey}
args="$out/.exiftool-args"
: >"$args"

# name; size; sampling; quality; camera make; camera model; further words:
#   gps:LATITUDE,LONGITUDE  xmp  comment  description  orientation:N  grey  progressive  truncated
#   taken:YYYY:MM:DD_hh:mm:ss (the date of original and of digitizing of the real photograph, where
#   a test reads it)  modified:YYYY:MM:DD_hh:mm:ss (its IFD0 date)  gpsversion (a GPS directory
#   holding only its version, as some cameras write)  thumbnail (an EXIF thumbnail of 96 x 72)
photos='
Canon_40D.jpg;100x68;1x1;65;Canon;Canon EOS 40D;xmp taken:2008:05:30_15:56:01 modified:2008:07:31_10:38:11 gpsversion
Canon_PowerShot_S40.jpg;480x360;2x2;75;Canon;Canon PowerShot S40;
Fujifilm_FinePix6900ZOOM.jpg;100x75;2x1;57;FUJIFILM;FinePix6900ZOOM;comment
Fujifilm_FinePix_E500.jpg;59x100;2x2;50;FUJIFILM;FinePix E500;
Nikon_D70.jpg;100x66;1x1;78;NIKON CORPORATION;NIKON D70;xmp
Panasonic_DMC-FZ30.jpg;100x75;1x2;50;Panasonic;DMC-FZ30;
Reconyx_HC500_Hyperfire.jpg;2048x1536;2x1;76;;;xmp
corrupted.jpg;640x480;2x1;79;OLYMPUS IMAGING CORP.;u1020,S1020;truncated
long_description.jpg;100x73;1x1;54;;;description xmp
exif-org/canon-ixus.jpg;320x240;2x1;87;Canon;Canon DIGITAL IXUS;
exif-org/fujifilm-dx10.jpg;384x288;2x1;56;FUJIFILM;DX-10;
exif-org/kodak-dc210.jpg;320x240;2x2;77;Eastman Kodak Company;DC210 Zoom (V05.00);comment
exif-org/nikon-e950.jpg;400x300;1x1;92;NIKON;E950;
exif-org/olympus-c960.jpg;320x240;2x2;90;OLYMPUS OPTICAL CO.,LTD;C960Z,D460Z;
exif-org/ricoh-rdc5300.jpg;336x225;2x2;75;RICOH;RDC-5300;
exif-org/sony-d700.jpg;336x256;2x2;75;SONY;DSC-D700;
gps/DSCN0010.jpg;320x240;2x1;75;NIKON;COOLPIX P6000;gps:43.467448,11.885126 xmp taken:2008:10:22_16:28:39 modified:2008:11:01_21:15:07
gps/DSCN0012.jpg;320x240;2x1;73;NIKON;COOLPIX P6000;gps:43.467157,11.885395 xmp
hdr/iphone_hdr_NO.jpg;408x306;2x2;96;Apple;iPhone 6;gps:40.446972,-79.949722
invalid/image00971.jpg;318x114;1x1;100;;;xmp
invalid/image01551.jpg;61x58;1x1;91;;;xmp
orientation/landscape_1.jpg;300x225;1x1;91;;;orientation:1 xmp
orientation/landscape_3.jpg;300x225;2x2;93;;;orientation:3
orientation/landscape_6.jpg;225x300;2x2;93;;;orientation:6
tests/28-hex_value.jpg;426x568;1x2;96;Canon;Canon DIGITAL IXUS 40;xmp
tests/32-lens_data.jpeg;200x133;2x1;97;NIKON CORPORATION;NIKON D300;progressive xmp
tests/67-0_length_string.jpg;504x252;1x2;80;samsung;SM-G930F;gps:51.025,-1.5 xmp
xmp/BlueSquare.jpg;360x216;2x2;78;;;xmp orientation:1 thumbnail
grey/grey.jpg;160x120;1x1;85;Canon;Canon EOS 40D;grey
'

n=0
while IFS=';' read -r name size sampling quality make model words; do
  [ -n "$name" ] || continue
  n=$((n + 1))
  file="$out/$name"
  has() { case " $words " in *" $1 "*) return 0 ;; esac; return 1; }
  options=(-sampling-factor "$sampling" -quality "$quality" -density 72 -units PixelsPerInch)
  has grey && options+=(-colorspace Gray -type Grayscale)
  has progressive && options+=(-interlace JPEG)
  convert -size 96x72 -seed "$n" plasma:fractal -blur 0x1 -resize "$size!" "${options[@]}" "$file"

  # The metadata of this file: one command of the argument file that one exiftool run carries out.
  tags=()
  if [ -n "$make" ]; then
    tags+=("-Make=$make" "-Model=$model" "-Software=Quillmark stand-in photograph" "-Orientation#=1"
           "-DateTimeOriginal=2024:0$((n % 9 + 1)):1$((n % 9)) 1$((n % 10)):2$((n % 6)):3$((n % 10))"
           "-ExposureTime=1/$((60 * (n % 4 + 1)))" "-FNumber=$((2 + n % 7)).$((n % 10))"
           "-ISO=$((100 * (n % 4 + 1)))" "-FocalLength=$((18 + 3 * n)).5")
  fi
  for word in $words; do
    case "$word" in
      gps:*)
        IFS=, read -r lat lon <<<"${word#gps:}"
        tags+=("-GPSLatitude=${lat#-}" "-GPSLatitudeRef=$([ "${lat#-}" = "$lat" ] && echo N || echo S)"
               "-GPSLongitude=${lon#-}" "-GPSLongitudeRef=$([ "${lon#-}" = "$lon" ] && echo E || echo W)"
               "-GPSAltitude=29.5" "-GPSAltitudeRef#=0") ;;
      orientation:*) tags+=("-Orientation#=${word#orientation:}") ;;
      taken:*) taken="${word#taken:}"; tags+=("-DateTimeOriginal=${taken/_/ }" "-CreateDate=${taken/_/ }") ;;
      modified:*) modified="${word#modified:}"; tags+=("-ModifyDate=${modified/_/ }") ;;
      gpsversion) tags+=("-GPSVersionID=2.2.0.0") ;;
      thumbnail)
        convert -size 96x72 -seed "$n" plasma:fractal -blur 0x1 -quality 70 "$out/.thumbnail-$n.jpg"
        tags+=("-ThumbnailImage<=$out/.thumbnail-$n.jpg") ;;
      xmp)
        tags+=("-XMP-dc:Creator=Quillmark tests" "-XMP-dc:Title=Stand-in $n" "-XMP-xmp:Rating=$((n % 5 + 1))"
               "-XMP-xmp:CreatorTool=ImageMagick and exiftool" "-XMP-xmp:CreateDate=2024:05:0$((n % 9 + 1)) 10:20:30"
               "-XMP-photoshop:City=Ljubljana" "-XMP-photoshop:Country=Slovenia") ;;
      comment) tags+=("-Comment=A stand-in photograph with a comment.") ;;
      description)
        tags+=("-ImageDescription=A stand-in photograph whose description runs on for a long while, longer than a row of the list shows, so that the value is cut where the row ends.") ;;
    esac
  done
  if [ ${#tags[@]} -gt 0 ]; then
    printf '%s\n' "${tags[@]}" "$file" -execute >>"$args"
  fi
done <<<"$photos"

exiftool -@ "$args" -common_args -q -q -overwrite_original
rm -f "$args" "$out"/.thumbnail-*.jpg

# The truncated file keeps its headers and the first 60 % of its scan.
truncated="$out/corrupted.jpg"
size=$(stat -c %s "$truncated")
head -c $((size * 6 / 10)) "$truncated" >"$truncated.part" && mv "$truncated.part" "$truncated"

cat >"$out/README.md" <<'EOF'
# Stand-in photographs

Made by tests/support/make-stand-in-corpus.sh because the photo corpus was not found beside the
checkout. Each file carries the name of a corpus photograph and what the tests read from it.
EOF
