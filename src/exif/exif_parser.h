// EXIF metadata inside a JPEG APP1 segment (TIFF 6.0 structure, EXIF 2.2 tags): the directory
// parser and the value formatter that turn entries of IFD0, the EXIF and the GPS directory into rows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "jpeg/jpeg_file.h"
#include "jpeg/jpeg_stream.h"

enum TiffByteOrder : int { TiffLittleEndian = 0, TiffBigEndian = 1 };

// 16- and 32-bit unsigned values in the byte order of a block.
inline uint16_t tiffRead16(const uint8_t* p, TiffByteOrder order) {
  return order == TiffBigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1])
                                : static_cast<uint16_t>((p[1] << 8) | p[0]);
}
inline uint32_t tiffRead32(const uint8_t* p, TiffByteOrder order) {
  return order == TiffBigEndian
             ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
             : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Directory kinds: named by the pointer tag that led to them.
enum : uint32_t {
  ExifKindIfd0 = 0,
  ExifKindExif = 0x8769,
  ExifKindGps = 0x8825,
};

// TIFF field types; ExifTypeSize gives the bytes per component (0: the value is never read).
enum : uint16_t {
  ExifTypeByte = 1, ExifTypeAscii = 2, ExifTypeShort = 3, ExifTypeLong = 4, ExifTypeRational = 5,
  ExifTypeSByte = 6, ExifTypeUndefined = 7, ExifTypeSShort = 8, ExifTypeSLong = 9,
  ExifTypeSRational = 10, ExifTypeFloat = 11,
};
extern const uint8_t ExifTypeSize[12];
// Bytes per component of any type: types 12 and above (DOUBLE, unknown) count as size 0.
inline unsigned exifTypeSize(unsigned type) { return type < 12 ? ExifTypeSize[type] : 0; }

// One 12-byte directory entry; tag, type and count converted from the block's byte order.
struct ExifEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint8_t value[4];  // the value field exactly as stored
};

// The TIFF data of one EXIF block in memory: offsets count from data[0] (the byte-order mark).
struct ExifBlock {
  const uint8_t* data;
  uint32_t size;
  TiffByteOrder byteOrder;
};

struct ExifTag {
  uint32_t tag;
  uint8_t nameId;  // label text 1000 + nameId
};
enum : int { ExifTagCount = 76, GpsTagCount = 31 };
extern const ExifTag ExifTagTable[ExifTagCount];  // IFD0 and EXIF directory, name ids 0-75
extern const ExifTag GpsTagTable[GpsTagCount];    // GPS directory, name ids 78-108

// Called by readJpegSegments (through ExifApp1Parser) with the stream just after "Exif" and
// remaining = the segment's bytes after it. Sets JpegErrorRead, JpegErrorExifHeader or
// JpegErrorExifVersion for a bad TIFF header; rows go to list 0.
bool parseExifSegment(JpegFile* file, JpegStream* stream, int32_t remaining);
// parseExifSegment as the walk's parser of APP1 payloads that begin with "Exif".
extern const App1Parser ExifApp1Parser;
// The same for TIFF data already in memory (from the byte-order mark on).
bool parseExifBlock(JpegFile* file, const uint8_t* data, size_t size);

// Builds the value text of one entry whose tag is in its kind's table and adds its row
// (list 0, nameId, no name). False only when memory is short. `valueBudget` is the number of
// out-of-line value bytes still allowed for this block; the entry's bytes are taken from it.
bool formatExifEntry(JpegFile* file, uint32_t kind, uint8_t nameId, const ExifBlock& block,
                     const ExifEntry& entry, uint64_t* valueBudget);

// A value text that grows piece by piece.
struct ValueText {
  char* text;       // malloc'ed, zero-terminated; null while empty
  size_t length;
  size_t capacity;
};
// Appends piece, first ", " when withSeparator is set and the text is not empty. Returns the
// number of characters appended; 0 for a null or empty piece or when the text cannot grow.
size_t appendValueText(ValueText* text, const char* piece, bool withSeparator);
