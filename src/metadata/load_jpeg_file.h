// Reading a JPEG file with its metadata: the file model's segment walk (jpeg/), given the EXIF
// parser (exif/) and the XMP reader (xmp/) as its APP1 parsers, which the file model cannot name.
#pragma once
#include "jpeg/jpeg_file.h"

// The APP1 parsers of a walk that reads EXIF blocks (ExifApp1Parser), XMP packets
// (XmpApp1Parser), both (EXIF first) or neither.
SegmentParsers metadataParsers(bool readExif, bool readXmp);

// resetJpegFile, openJpegFile, readJpegSegments with metadataParsers(readExif, readXmp), no
// Huffman tables and no baseline requirement, close. False with the record's error code set when
// the file cannot be opened, has no SOI or the walk fails. Row texts: XMP text in the file's 8-bit
// code page, and EXIF ASCII values that are valid UTF-8 beyond ASCII converted to it likewise
// (other EXIF values keep their bytes); with file->utf8Rows, XMP text as UTF-8 and every EXIF
// value with the bytes it has in the file.
bool loadJpegFile(JpegFile* file, const char* path, bool readExif, bool readXmp);
