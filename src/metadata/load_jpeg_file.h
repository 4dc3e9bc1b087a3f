// Reading a JPEG file with its metadata: the file model's segment walk (jpeg/), given the EXIF
// parser (exif/) and the XMP reader (xmp/) as its APP1 parsers, which the file model cannot name.
#pragma once
#include "jpeg/jpeg_file.h"

// The APP1 parsers of a walk that reads EXIF blocks (ExifApp1Parser), XMP packets
// (XmpApp1Parser), both (EXIF first) or neither.
SegmentParsers metadataParsers(bool readExif, bool readXmp);

// resetJpegFile, openJpegFile, readJpegSegments with metadataParsers(readExif, readXmp), no
// Huffman tables and no baseline requirement, close. False with the record's error code set when
// the file cannot be opened, has no SOI or the walk fails.
bool loadJpegFile(JpegFile* file, const char* path, bool readExif, bool readXmp);
