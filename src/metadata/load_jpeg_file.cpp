// Reading a JPEG file with its metadata: puts the EXIF parser and the XMP reader into the slots
// of the file model's segment walk, so that the walk itself includes neither.
#include "metadata/load_jpeg_file.h"

#include "exif/exif_parser.h"
#include "xmp/xmp_reader.h"

SegmentParsers metadataParsers(bool readExif, bool readXmp) {
  SegmentParsers parsers = {};
  int slot = 0;
  if (readExif) parsers.app1[slot++] = &ExifApp1Parser;
  if (readXmp) parsers.app1[slot++] = &XmpApp1Parser;
  return parsers;
}

bool loadJpegFile(JpegFile* file, const char* path, bool readExif, bool readXmp) {
  resetJpegFile(file);
  JpegStream* stream = openJpegFile(file, path);
  if (!stream) return false;
  const SegmentParsers parsers = metadataParsers(readExif, readXmp);
  bool ok = readJpegSegments(file, stream, &parsers, false, false);
  closeStream(stream);
  return ok;
}
