// Transfer of whole EXIF blocks between JPEG files, ".xif" files and memory (the clipboard's
// bytes). An EXIF block is the TIFF data of the EXIF APP1 segment; a ".xif" file holds exactly it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/safe_write.h"
#include "jpeg/jpeg_file.h"

// The largest block that fits one APP1 segment (16-bit length field = block + 8).
enum : uint32_t { ExifBlockMaxSize = 65527 };

// Walks the segments of a stream positioned after SOI to the first APP1 whose payload begins
// with "Exif": *offset = file position of its TIFF data, *length = its length field - 8. False
// when there is none (JpegErrorMarker when a marker byte is missing, otherwise no code).
bool findExifSegment(JpegFile* file, JpegStream* stream, int64_t* offset, int64_t* length);

// Writes the EXIF block of jpegPath to xifPath through the safe write path (an existing file is
// replaced in one step, or left as it was). Errors OpenImage, Header, Marker, NoExif (no
// block; no file is created), OpenExif (xif refused or not creatable: *outcome says why), Write
// (xif not written or not put in place); each JpegError<name> of jpeg/jpeg_error.h.
bool saveExifBlock(JpegFile* file, const char* jpegPath, const char* xifPath, SafeWriteOutcome* outcome = nullptr);

// The EXIF block of jpegPath as a new malloc'ed buffer that the caller frees. False without a
// code for missing outputs; errors OpenImage, Header, Marker, NoExif (none or empty), NoMemory.
bool readExifBlock(JpegFile* file, const char* jpegPath, uint8_t** block, size_t* size);

// True when block[0..size) can be an EXIF block: a TIFF header ("II*\0" or "MM\0*") whose first
// directory offset lies inside the block, after the header, and whose entry count (12 bytes an
// entry) fits in it. Bytes after the directory are not looked at (the clipboard adds a zero byte).
bool isExifBlock(const uint8_t* block, size_t size);

// Writes destinationPath as sourcePath with its EXIF block replaced by the content of xifPath
// (or inserted right after SOI when the source has none), through the safe write path: the
// destination (which may be the source itself) is replaced in one step or left as it was.
// Errors Write (destination refused, not writable or not put in place: *outcome says why),
// OpenImage / Header (source), OpenExif (xif), ExifMarker (block longer than ExifBlockMaxSize),
// NotExifBlock (an empty block or one isExifBlock refuses); a refused block changes no file.
bool replaceExifFromFile(JpegFile* file, const char* sourcePath, const char* destinationPath,
                         const char* xifPath, SafeWriteOutcome* outcome = nullptr);

// The same with the block given in memory; a null or empty block is NotExifBlock.
bool replaceExifFromMemory(JpegFile* file, const char* sourcePath, const char* destinationPath,
                           const uint8_t* block, size_t size, SafeWriteOutcome* outcome = nullptr);
