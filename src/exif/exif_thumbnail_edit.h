// The thumbnail of an EXIF block (IFD1's JPEGInterchangeFormat and its length) replaced in place,
// moved to the end of the block when the new one is longer, or removed when even that cannot fit.
#pragma once
#include <cstdint>

#include "exif/exif_edit.h"

// What became of the thumbnail.
enum ExifThumbnailResult : int {
  ExifThumbnailNone,      // the block has no thumbnail (nothing changed)
  ExifThumbnailInPlace,   // the new bytes stand where the old ones stood, the rest of them zeroed
  ExifThumbnailMoved,     // the new bytes were appended to the block, the old ones zeroed
  ExifThumbnailRemoved,   // IFD1's two thumbnail entries removed, the old bytes zeroed
  ExifThumbnailRefused,   // the thumbnail or its entries are not in a form that can be changed
};

// The thumbnail's bytes: true with *offset and *length when both entries are single SHORTs or
// LONGs and the bytes lie inside the block (false without a thumbnail or with one beyond it).
bool findExifThumbnail(const ExifEdit& edit, uint32_t* offset, uint32_t* length);

// Puts `bytes` in place of the thumbnail. A longer one goes to the end of the block (at an even
// offset) when the block stays within maxBlockSize; otherwise the thumbnail is removed. Refused
// (nothing changed) when the old thumbnail shares bytes with a directory or a value, lies beyond
// the block, or IFD1 does not lie inside it.
ExifThumbnailResult replaceExifThumbnail(ExifEdit* edit, const uint8_t* bytes, uint32_t length,
                                         uint32_t maxBlockSize);
// Removes IFD1's thumbnail entries and zeroes the thumbnail's bytes; Refused as above.
ExifThumbnailResult removeExifThumbnail(ExifEdit* edit);
