// Reads a photograph's capture date (EXIF 2.2 DateTimeOriginal, else DateTimeDigitized) from its
// first EXIF APP1 segment, walking only the header segments: the walk ends at the first SOS, so
// the entropy-coded data of a 20 MB photograph is never read. Offsets in the TIFF data (TIFF 6.0
// section 2) are checked in 64 bits against the block's size where they are read.
#include "exif/capture_time.h"

#include <cstring>

#include "exif/exif_parser.h"
#include "jpeg/jpeg_file.h"

namespace {

enum : uint16_t {
  TagExifPointer = 0x8769,
  TagDateTimeOriginal = 0x9003,
  TagDateTimeDigitized = 0x9004,
};
enum : size_t {
  ExifDateLength = 19,  // "YYYY:MM:DD hh:mm:ss" without its terminating zero
  EntrySize = 12,
};

bool digitsAt(const char* text, size_t at, size_t count, int* value) {
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

// The first entry of `tag` in the directory at `offset`; false when there is none or the
// directory does not lie inside the block.
bool findEntry(const ExifBlock& block, uint32_t offset, uint16_t tag, ExifEntry* entry) {
  if (static_cast<uint64_t>(offset) + 2 > block.size) return false;
  const unsigned count = tiffRead16(block.data + offset, block.byteOrder);
  const uint64_t end = static_cast<uint64_t>(offset) + 2 + static_cast<uint64_t>(count) * EntrySize;
  if (end > block.size) return false;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* p = block.data + offset + 2 + i * EntrySize;
    if (tiffRead16(p, block.byteOrder) != tag) continue;
    entry->tag = tag;
    entry->type = tiffRead16(p + 2, block.byteOrder);
    entry->count = tiffRead32(p + 4, block.byteOrder);
    std::memcpy(entry->value, p + 8, 4);
    return true;
  }
  return false;
}

// The date of a text entry (ASCII, or BYTE / UNDEFINED as some cameras write it).
bool entryDate(const ExifBlock& block, uint32_t directory, uint16_t tag, bool (*usable)(const ExifDateTime&),
               ExifDateTime* time) {
  ExifEntry entry;
  if (!findEntry(block, directory, tag, &entry) || exifTypeSize(entry.type) != 1 || entry.count < ExifDateLength)
    return false;
  const uint32_t at = tiffRead32(entry.value, block.byteOrder);  // 19 bytes never fit the value field
  if (static_cast<uint64_t>(at) + ExifDateLength > block.size) return false;
  ExifDateTime parsed;
  if (!parseExifDateTime(reinterpret_cast<const char*>(block.data + at), ExifDateLength, &parsed)) return false;
  if (usable && !usable(parsed)) return false;
  *time = parsed;
  return true;
}

}  // namespace

bool parseExifDateTime(const char* text, size_t length, ExifDateTime* time) {
  if (length < ExifDateLength) return false;
  const char d1 = text[4], d2 = text[7], t = text[10];
  if (!((d1 == ':' && d2 == ':') || (d1 == '-' && d2 == '-')) || (t != ' ' && t != 'T') || text[13] != ':' ||
      text[16] != ':')
    return false;
  ExifDateTime v;
  if (!digitsAt(text, 0, 4, &v.year) || !digitsAt(text, 5, 2, &v.month) || !digitsAt(text, 8, 2, &v.day) ||
      !digitsAt(text, 11, 2, &v.hour) || !digitsAt(text, 14, 2, &v.minute) || !digitsAt(text, 17, 2, &v.second))
    return false;
  if (v.year == 0 && v.month == 0 && v.day == 0) return false;  // "0000:00:00 00:00:00": no date
  *time = v;
  return true;
}

CaptureSource exifBlockCaptureTime(const uint8_t* data, size_t size, bool (*usable)(const ExifDateTime&),
                                   ExifDateTime* time) {
  if (!data || size < 8) return CaptureNone;
  ExifBlock block = {data, static_cast<uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size), TiffLittleEndian};
  if (std::memcmp(data, "II*\0", 4) == 0) {
    block.byteOrder = TiffLittleEndian;
  } else if (std::memcmp(data, "MM\0*", 4) == 0) {
    block.byteOrder = TiffBigEndian;
  } else {
    return CaptureNone;
  }
  ExifEntry pointer;
  if (!findEntry(block, tiffRead32(data + 4, block.byteOrder), TagExifPointer, &pointer) || pointer.count != 1 ||
      (pointer.type != ExifTypeLong && pointer.type != 13))  // LONG, or IFD (type 13)
    return CaptureNone;
  const uint32_t exif = tiffRead32(pointer.value, block.byteOrder);
  if (entryDate(block, exif, TagDateTimeOriginal, usable, time)) return CaptureOriginal;
  if (entryDate(block, exif, TagDateTimeDigitized, usable, time)) return CaptureDigitized;
  return CaptureNone;
}

CaptureSource readCaptureTime(const char* path, bool (*usable)(const ExifDateTime&), ExifDateTime* time) {
  JpegFile* file = createJpegFile();
  if (!file) return CaptureNone;
  CaptureSource source = CaptureNone;
  JpegStream* s = openJpegFile(file, path);
  while (s) {
    SegmentHeader header;
    if (readSegmentHeader(file, s, &header) != SegmentFound || header.marker == 0xDA) break;  // the first scan
    if (header.marker == 0xE1 && header.length >= 2 + 6 + 8) {
      const size_t payload = static_cast<size_t>(header.length - 2);
      size_t available = 0;
      const unsigned char* bytes = streamView(s, payload, &available);
      if (available == payload && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
        source = exifBlockCaptureTime(bytes + 6, payload - 6, usable, time);
        break;  // the first EXIF block is the photograph's
      }
    }
    streamSeek(s, header.start + header.length - 2);
  }
  closeStream(s);
  destroyJpegFile(file);
  return source;
}
