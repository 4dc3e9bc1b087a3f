// The EXIF thumbnail replaced: in place when it is not longer, else appended to the TIFF data
// with IFD1's offset and length changed, else removed; no other byte of the block moves.
#include "exif/exif_thumbnail_edit.h"

#include <cstring>

namespace {
enum : uint16_t { ThumbnailOffsetTag = 0x0201, ThumbnailLengthTag = 0x0202 };

// The thumbnail checked for a change: Refused when it is not alone in its bytes.
ExifThumbnailResult checkThumbnail(const ExifEdit& edit, uint32_t* offset, uint32_t* length) {
  if (!findExifEntry(edit, ExifDirIfd1, ThumbnailOffsetTag))
    return exifDirectoryState(edit, ExifDirIfd1) == ExifEditRefused ? ExifThumbnailRefused : ExifThumbnailNone;
  if (!findExifThumbnail(edit, offset, length)) return ExifThumbnailRefused;
  std::vector<ExifRange> others;
  collectExifRanges(edit, ExifDirCount, &others);
  others.pop_back();  // the thumbnail itself, which collectExifRanges adds last
  for (const ExifRange& r : others)
    if (r.begin < *offset + *length && *offset < r.end) return ExifThumbnailRefused;
  return ExifThumbnailInPlace;
}

void zero(ExifEdit* edit, uint32_t offset, uint32_t length) { std::memset(edit->block.data() + offset, 0, length); }
}  // namespace

bool findExifThumbnail(const ExifEdit& edit, uint32_t* offset, uint32_t* length) {
  *offset = exifNumber(edit, ExifDirIfd1, ThumbnailOffsetTag);
  *length = exifNumber(edit, ExifDirIfd1, ThumbnailLengthTag);
  return *offset >= 8 && *length > 0 && uint64_t(*offset) + *length <= edit.block.size();
}

ExifThumbnailResult replaceExifThumbnail(ExifEdit* edit, const uint8_t* bytes, uint32_t length,
                                         uint32_t maxBlockSize) {
  uint32_t offset = 0, oldLength = 0;
  const ExifThumbnailResult state = checkThumbnail(*edit, &offset, &oldLength);
  if (state != ExifThumbnailInPlace) return state;
  if (length <= oldLength) {
    std::memcpy(edit->block.data() + offset, bytes, length);
    zero(edit, offset + length, oldLength - length);
    setExifCount(edit, ExifDirIfd1, ThumbnailLengthTag, length);
    return ExifThumbnailInPlace;
  }
  const uint64_t at = (uint64_t(edit->block.size()) + 1) & ~uint64_t(1);
  if (at + length > maxBlockSize) return removeExifThumbnail(edit);
  zero(edit, offset, oldLength);
  edit->block.resize(size_t(at), 0);
  edit->block.insert(edit->block.end(), bytes, bytes + length);
  setExifCount(edit, ExifDirIfd1, ThumbnailOffsetTag, uint32_t(at));
  setExifCount(edit, ExifDirIfd1, ThumbnailLengthTag, length);
  return ExifThumbnailMoved;
}

ExifThumbnailResult removeExifThumbnail(ExifEdit* edit) {
  uint32_t offset = 0, length = 0;
  const ExifThumbnailResult state = checkThumbnail(*edit, &offset, &length);
  if (state != ExifThumbnailInPlace) return state;
  zero(edit, offset, length);
  removeExifEntry(edit, ExifDirIfd1, ThumbnailLengthTag);
  removeExifEntry(edit, ExifDirIfd1, ThumbnailOffsetTag);
  return ExifThumbnailRemoved;
}
