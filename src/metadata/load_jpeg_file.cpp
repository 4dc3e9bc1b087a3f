// Reading a JPEG file with its metadata: puts the EXIF parser and the XMP reader into the slots
// of the file model's segment walk, so that the walk itself includes neither.
#include "metadata/load_jpeg_file.h"

#include <cstring>
#include <string>

#include "exif/exif_parser.h"
#include "xml/xml_result.h"
#include "xml/xml_utf8.h"
#include "xmp/xmp_reader.h"

namespace {
// EXIF text that a phone or an editor wrote as UTF-8 (valid UTF-8 beyond ASCII) becomes the
// file's 8-bit code page as XMP text does, a blank for what it lacks; other values keep their
// bytes. The 8-bit text is never longer than its UTF-8, so it is written in place.
void convertUtf8ExifRows(JpegFile* file, int32_t firstRow) {
  const int encoding = xmpEightBitEncoding(file);
  for (int32_t i = firstRow; i < file->rowCount[RowListExif]; ++i) {
    char* value = file->rows[RowListExif][i].value;
    XmlString text;
    std::string bytes;
    if (!xmlIsUtf8BeyondAscii(value) || !xmlFromUtf8(value, &text)) continue;
    if (xmlToEightBit(text, encoding, ' ', &bytes) == XmlOk) std::memcpy(value, bytes.c_str(), bytes.size() + 1);
  }
}
}  // namespace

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
  const int32_t firstExifRow = file->rowCount[RowListExif];
  bool ok = readJpegSegments(file, stream, &parsers, false, false);
  closeStream(stream);
  if (!file->utf8Rows) convertUtf8ExifRows(file, firstExifRow);
  return ok;
}
