// The EXIF block edited in place (TIFF 6.0 directories, EXIF 2.2 tags): every offset read is
// checked against the block, and a change that would need another byte to move is refused.
#include "exif/exif_edit.h"

#include <cstring>
#include <utility>

#include "exif/exif_transfer.h"

namespace {
// Bytes per component of every TIFF type 1-12 (the signed and floating types included).
unsigned fullTypeSize(unsigned type) {
  // Indexed by type number. Type 0 and types from 13 up get size 0, so exifValueRange works out 0
  // bytes for them and never follows their offset.
  static const uint8_t sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? sizes[type] : 0;
}

// Neither read checks bounds: `at` must come from a directory that fits() accepted or from a
// header already checked.
uint16_t get16(const ExifEdit& edit, uint32_t at) { return tiffRead16(edit.block.data() + at, edit.order); }
uint32_t get32(const ExifEdit& edit, uint32_t at) { return tiffRead32(edit.block.data() + at, edit.order); }

// Whether the directory at `offset` with its count, entries and next-directory link lies inside.
bool fits(const ExifEdit& edit, uint32_t offset) {
  const uint64_t size = edit.block.size();
  // Offsets below 8 would lie in the TIFF header. This test must come first, because the next line
  // reads the two count bytes. A directory at 8 with 2 entries needs 8 + 2 + 24 + 4 = 38 bytes.
  if (offset < 8 || uint64_t(offset) + 2 > size) return false;
  return uint64_t(offset) + 2 + 12ull * get16(edit, offset) + 4 <= size;
}

// Records a directory at `offset` and whether it fits.
void placeDirectory(ExifEdit* edit, ExifDirectory dir, uint32_t offset) {
  // An offset of 0 (no pointer, no link) is recorded too: it never fits, and exifDirectoryState
  // reads it as absent rather than damaged.
  edit->directory[dir] = offset;
  edit->usable[dir] = fits(*edit, offset);
}

// A directory found usable that still fits: a change of another directory's entry whose bytes
// it shares (a hostile block) may have changed its count since.
bool usableNow(const ExifEdit& edit, int dir) { return edit.usable[dir] && fits(edit, edit.directory[dir]); }

uint32_t entryCount(const ExifEdit& edit, ExifDirectory dir) { return get16(edit, edit.directory[dir]); }

uint32_t pointerValue(const ExifEdit& edit, ExifDirectory dir, uint16_t tag) { return exifNumber(edit, dir, tag); }

// Ends are exclusive, so neighbours such as [8, 38) and [38, 62) do not overlap.
bool overlaps(const ExifRange& a, const ExifRange& b) { return a.begin < b.end && b.begin < a.end; }
}  // namespace

// No bounds check here: both bytes must already be known to lie inside the block.
void exifPut16(ExifEdit* edit, uint32_t at, uint16_t value) {
  uint8_t* p = edit->block.data() + at;
  if (edit->order == TiffBigEndian) p[0] = uint8_t(value >> 8), p[1] = uint8_t(value);
  else p[0] = uint8_t(value), p[1] = uint8_t(value >> 8);
}

void exifPut32(ExifEdit* edit, uint32_t at, uint32_t value) {
  const bool big = edit->order == TiffBigEndian;
  exifPut16(edit, at + (big ? 0 : 2), uint16_t(value >> 16));
  exifPut16(edit, at + (big ? 2 : 0), uint16_t(value));
}

bool openExifEdit(ExifEdit* edit, std::vector<uint8_t> block) {
  edit->block = std::move(block);
  // Cleared before the header check, so that after a false return every lookup finds nothing.
  for (int i = 0; i < ExifDirCount; ++i) edit->directory[i] = 0, edit->usable[i] = false;
  if (!isExifBlock(edit->block.data(), edit->block.size())) return false;
  edit->order = edit->block[0] == 'M' ? TiffBigEndian : TiffLittleEndian;
  placeDirectory(edit, ExifDirIfd0, get32(*edit, 4));
  // isExifBlock does not count the 4-byte link, so an IFD0 that ends with the block opens but
  // stays unusable; changes to it are then refused.
  if (!edit->usable[ExifDirIfd0]) return true;
  // The EXIF directory has to be placed before the Interoperability one, whose pointer is looked
  // up in it.
  placeDirectory(edit, ExifDirExif, pointerValue(*edit, ExifDirIfd0, ExifKindExif));
  placeDirectory(edit, ExifDirGps, pointerValue(*edit, ExifDirIfd0, ExifKindGps));
  placeDirectory(edit, ExifDirInterop, pointerValue(*edit, ExifDirExif, 0xA005));
  const uint32_t ifd0 = edit->directory[ExifDirIfd0];
  // The link follows the last entry: for IFD0 at 8 with 2 entries it is read at 8 + 2 + 24 = 34.
  placeDirectory(edit, ExifDirIfd1, get32(*edit, ifd0 + 2 + 12 * entryCount(*edit, ExifDirIfd0)));
  return true;
}

uint32_t exifNumber(const ExifEdit& edit, ExifDirectory dir, uint16_t tag) {
  const uint32_t entry = findExifEntry(edit, dir, tag);
  if (!entry || get32(edit, entry + 4) != 1) return 0;
  const uint16_t type = get16(edit, entry + 2);
  // A SHORT fills the first two bytes of the value field in either byte order. Read as 32 bits, a
  // big-endian 6 would come out as 393216.
  if (type == ExifTypeShort) return get16(edit, entry + 8);
  return type == ExifTypeLong ? get32(edit, entry + 8) : 0;
}

uint32_t findExifEntry(const ExifEdit& edit, ExifDirectory dir, uint16_t tag) {
  if (!usableNow(edit, dir)) return 0;
  const uint32_t first = edit.directory[dir] + 2, count = entryCount(edit, dir);
  for (uint32_t i = 0; i < count; ++i)
    if (get16(edit, first + 12 * i) == tag) return first + 12 * i;
  // 0 is free to mean "not found": directories start at 8 or later, so no entry lies below 10.
  return 0;
}

ExifEditResult exifDirectoryState(const ExifEdit& edit, ExifDirectory dir) {
  if (!edit.directory[dir]) return ExifEditAbsent;
  return usableNow(edit, dir) ? ExifEditChanged : ExifEditRefused;
}

ExifEditResult setExifShort(ExifEdit* edit, ExifDirectory dir, uint16_t tag, uint16_t value) {
  const uint32_t entry = findExifEntry(*edit, dir, tag);
  // findExifEntry gives 0 both for a missing entry and for a damaged directory; the directory's
  // state tells them apart.
  if (!entry) return exifDirectoryState(*edit, dir) == ExifEditRefused ? ExifEditRefused : ExifEditAbsent;
  if (get16(*edit, entry + 2) != ExifTypeShort || get32(*edit, entry + 4) != 1) return ExifEditRefused;
  exifPut16(edit, entry + 8, value);
  return ExifEditChanged;
}

ExifEditResult setExifCount(ExifEdit* edit, ExifDirectory dir, uint16_t tag, uint32_t value) {
  const uint32_t entry = findExifEntry(*edit, dir, tag);
  if (!entry) return exifDirectoryState(*edit, dir) == ExifEditRefused ? ExifEditRefused : ExifEditAbsent;
  const uint16_t type = get16(*edit, entry + 2);
  if ((type != ExifTypeShort && type != ExifTypeLong) || get32(*edit, entry + 4) != 1) return ExifEditRefused;
  // 70000 does not fit a SHORT, so the type is rewritten to LONG and the whole field filled. An
  // entry that is already LONG stays LONG, even for a small value.
  if (type == ExifTypeShort && value <= 0xFFFF) {
    exifPut16(edit, entry + 8, uint16_t(value));
  } else {
    exifPut16(edit, entry + 2, ExifTypeLong);
    exifPut32(edit, entry + 8, value);
  }
  return ExifEditChanged;
}

namespace {
// The offset of a date's 19 characters inside the block, or 0 with *result saying why not.
uint32_t datePlace(const ExifEdit& edit, ExifDirectory dir, uint16_t tag, ExifEditResult* result) {
  const uint32_t entry = findExifEntry(edit, dir, tag);
  *result = ExifEditAbsent;
  if (!entry) {
    if (exifDirectoryState(edit, dir) == ExifEditRefused) *result = ExifEditRefused;
    return 0;
  }
  *result = ExifEditRefused;
  uint64_t begin = 0, end = 0;
  // At one byte per character, 19 or more never fit the 4-byte field, so an accepted date is
  // stored out of line.
  if (get16(edit, entry + 2) != ExifTypeAscii || get32(edit, entry + 4) < 19) return 0;
  // exifValueRange does not check the block's end. The entry's full count must fit, not just the
  // 19 characters used.
  if (!exifValueRange(edit, entry, &begin, &end) || end > edit.block.size()) return 0;
  *result = ExifEditChanged;
  return uint32_t(begin);
}
}  // namespace

ExifEditResult readExifDate(const ExifEdit& edit, ExifDirectory dir, uint16_t tag, char text[20]) {
  ExifEditResult result;
  const uint32_t at = datePlace(edit, dir, tag, &result);
  if (!at) return result;
  std::memcpy(text, edit.block.data() + at, 19);
  text[19] = 0;
  return ExifEditChanged;
}

ExifEditResult writeExifDate(ExifEdit* edit, ExifDirectory dir, uint16_t tag, const char text[19]) {
  ExifEditResult result;
  const uint32_t at = datePlace(*edit, dir, tag, &result);
  if (at) std::memcpy(edit->block.data() + at, text, 19);
  return result;
}

ExifEditResult removeExifEntry(ExifEdit* edit, ExifDirectory dir, uint16_t tag) {
  const uint32_t entry = findExifEntry(*edit, dir, tag);
  if (!entry) return exifDirectoryState(*edit, dir) == ExifEditRefused ? ExifEditRefused : ExifEditAbsent;
  const uint32_t count = entryCount(*edit, dir);
  // With 3 entries at 10, 22 and 34, the link ends at 50. Removing the one at 22 moves 16 bytes
  // (the last entry and the link) down from 34, then zeroes 38 to 50.
  const uint32_t linkEnd = edit->directory[dir] + 2 + 12 * count + 4;  // inside: the directory is usable
  uint8_t* p = edit->block.data();
  std::memmove(p + entry, p + entry + 12, linkEnd - entry - 12);
  std::memset(p + linkEnd - 12, 0, 12);
  // An entry was found, so count is at least 1 and cannot wrap.
  exifPut16(edit, edit->directory[dir], uint16_t(count - 1));
  return ExifEditChanged;
}

bool exifValueRange(const ExifEdit& edit, uint32_t entry, uint64_t* begin, uint64_t* end) {
  // Widened before multiplying: 2^29 RATIONALs make 2^32 bytes, which would wrap to 0 in 32 bits
  // and pass for an in-line value.
  const uint64_t bytes = uint64_t(fullTypeSize(get16(edit, entry + 2))) * get32(edit, entry + 4);
  if (bytes <= 4) return false;
  *begin = get32(edit, entry + 8);
  *end = *begin + bytes;  // at most 2^32 + 2^35: no overflow in 64 bits
  return true;
}

void collectExifRanges(const ExifEdit& edit, ExifDirectory skip, std::vector<ExifRange>* ranges) {
  const uint64_t size = edit.block.size();
  auto add = [&](uint64_t begin, uint64_t end) {
    // Empty ranges and those starting past the block are dropped, and longer ones cut at its end,
    // so this list does not reveal an overrun.
    if (begin < end && begin < size) ranges->push_back(ExifRange{uint32_t(begin), uint32_t(end < size ? end : size)});
  };
  add(0, 8);  // the header
  for (int d = 0; d < ExifDirCount; ++d) {
    // Passing ExifDirCount as `skip` leaves no directory out.
    if (d == skip || !usableNow(edit, d)) continue;
    const uint32_t count = entryCount(edit, ExifDirectory(d));
    add(edit.directory[d], edit.directory[d] + 2 + 12ull * count + 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t begin = 0, end = 0;
      if (exifValueRange(edit, edit.directory[d] + 2 + 12 * i, &begin, &end)) add(begin, end);
    }
  }
  // Must stay the last range added: checkThumbnail pops it off to compare the thumbnail with the
  // rest.
  const uint64_t thumbnail = pointerValue(edit, ExifDirIfd1, 0x0201);
  if (thumbnail) add(thumbnail, thumbnail + pointerValue(edit, ExifDirIfd1, 0x0202));
}

ExifEditResult removeExifGps(ExifEdit* edit) {
  const ExifEditResult state = exifDirectoryState(*edit, ExifDirGps);
  if (state == ExifEditRefused) return state;
  if (state == ExifEditAbsent)  // no directory, but perhaps a pointer of value 0
    return findExifEntry(*edit, ExifDirIfd0, ExifKindGps) ? removeExifEntry(edit, ExifDirIfd0, ExifKindGps)
                                                          : ExifEditAbsent;
  const uint32_t gps = edit->directory[ExifDirGps], count = entryCount(*edit, ExifDirGps);
  std::vector<ExifRange> blank{{gps, gps + 2 + 12 * count + 4}};
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t begin = 0, end = 0;
    if (!exifValueRange(*edit, gps + 2 + 12 * i, &begin, &end)) continue;
    // Refused rather than cut short, since part of the value would lie out of reach.
    if (end > edit->block.size()) return ExifEditRefused;
    blank.push_back(ExifRange{uint32_t(begin), uint32_t(end)});
  }
  std::vector<ExifRange> kept;
  collectExifRanges(*edit, ExifDirGps, &kept);
  // All ranges are compared before the first byte is zeroed, so a refusal leaves the block as it
  // was. GPS values may overlap one another, as all of them are blanked.
  for (const ExifRange& b : blank)
    for (const ExifRange& k : kept)
      if (overlaps(b, k)) return ExifEditRefused;
  for (const ExifRange& b : blank) std::memset(edit->block.data() + b.begin, 0, b.end - b.begin);
  // Forgets the directory, so later calls report it absent instead of reading the zeroed bytes.
  edit->directory[ExifDirGps] = 0;
  edit->usable[ExifDirGps] = false;
  return removeExifEntry(edit, ExifDirIfd0, ExifKindGps);
}
