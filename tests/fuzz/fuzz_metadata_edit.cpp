// Fuzz target: the in-place EXIF editor and the XMP packet editor on any bytes, taken as a TIFF
// block and as a packet: every change either keeps within the block or refuses, never reads past it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exif/exif_edit.h"
#include "exif/exif_thumbnail_edit.h"
#include "xmp/xmp_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExifEdit edit;
  if (openExifEdit(&edit, std::vector<uint8_t>(data, data + size))) {
    char date[20];
    for (int dir = 0; dir < ExifDirCount; ++dir) {
      const ExifDirectory d = ExifDirectory(dir);
      setExifShort(&edit, d, 0x0112, 1);
      setExifCount(&edit, d, 0xA002, 70000);
      if (readExifDate(edit, d, 0x9003, date) == ExifEditChanged) writeExifDate(&edit, d, 0x9003, "2001:02:03 04:05:06");
    }
    removeExifGps(&edit);
    const size_t half = size / 2;
    if (size & 1) replaceExifThumbnail(&edit, data + half, uint32_t(size - half), 65527);
    else removeExifThumbnail(&edit);
    removeExifEntry(&edit, ExifDirIfd0, 0x8769);
    ExifEdit again;
    openExifEdit(&again, edit.block);  // what the changes left is read again as safely
  }
  std::string packet(reinterpret_cast<const char*>(data), size);
  removeXmpGps(&packet);
  setXmpProperty(&packet, XmpTiffNamespace, "Orientation", "1");
  return 0;
}
