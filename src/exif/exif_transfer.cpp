// EXIF block transfer: finds the EXIF APP1 segment with a light segment walk, copies its TIFF
// data out, and rewrites a JPEG file with a new block, every other byte of the file unchanged.
#include "exif/exif_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Where the block comes from: a ".xif" stream or memory.
struct BlockSource {
  JpegStream* xif;
  const uint8_t* bytes;
  int64_t length;
};

void writeBlock(JpegFile* file, FILE* out, const BlockSource& block) {
  if (block.xif) copyFileRange(file, out, block.xif, 0, block.length);
  else if (block.length > 0) std::fwrite(block.bytes, 1, static_cast<size_t>(block.length), out);
}

// The rewrite shared by both replace operations; closes the source.
bool writeReplaced(JpegFile* file, JpegStream* source, const char* destinationPath, const BlockSource& block) {
  int64_t sourceLength = fileLength(source);
  FILE* out = std::fopen(destinationPath, "wb");
  if (!out) {
    file->error = JpegErrorOpenImage;
    closeStream(source);
    return false;
  }
  const unsigned segmentLength = static_cast<unsigned>(block.length) + 8;
  const unsigned char header[8] = {uint8_t(segmentLength >> 8), uint8_t(segmentLength & 0xFF),
                                   'E', 'x', 'i', 'f', 0, 0};
  int64_t offset = 0, length = 0;
  if (findExifSegment(file, source, &offset, &length)) {
    copyFileRange(file, out, source, 0, offset - 8);  // up to and including 0xFF 0xE1
    std::fwrite(header, 1, sizeof header, out);
    writeBlock(file, out, block);
    copyFileRange(file, out, source, offset + length, sourceLength - offset - length);
  } else {
    file->error = JpegErrorNone;  // no EXIF block (or a broken walk): a new APP1 after SOI
    const unsigned char start[4] = {0xFF, 0xD8, 0xFF, 0xE1};
    std::fwrite(start, 1, sizeof start, out);
    std::fwrite(header, 1, sizeof header, out);
    writeBlock(file, out, block);
    copyFileRange(file, out, source, 2, sourceLength - 2);
  }
  closeStream(source);
  bool written = !std::ferror(out);
  if (std::fclose(out) != 0) written = false;
  if (!written) {
    file->error = JpegErrorOpenImage;  // disk full or a write error: not reported as success
    return false;
  }
  return true;
}
}  // namespace

bool findExifSegment(JpegFile* file, JpegStream* s, int64_t* offset, int64_t* length) {
  for (;;) {
    if (streamAtEnd(s)) return false;
    int b = streamGetByte(s);
    if (b < 0) return false;
    if (b != 0xFF) {
      file->error = JpegErrorMarker;
      return false;
    }
    int m = streamGetByte(s);
    if (m < 0) return false;
    if (m == 0xD9) return false;
    int L = streamGetWord(s);
    if (L < 0) return false;
    if (L < 2) {
      file->error = JpegErrorMarker;
      return false;
    }
    int64_t start = streamTell(s);
    if (m == 0xDA) {
      int ns = streamGetByte(s);
      if (ns < 0) return false;
      streamSeek(s, streamTell(s) + 2 * ns);
      int64_t end = skipEntropyCodedData(s);
      if (end < 0) return false;
      streamSeek(s, end - 2);
      continue;
    }
    if (m == 0xE1 && L >= 8) {
      size_t available = 0;
      const unsigned char* id = streamView(s, 4, &available);
      if (available == 4 && std::memcmp(id, "Exif", 4) == 0) {
        *offset = start + 6;
        *length = L - 8;
        return true;
      }
    }
    streamSeek(s, start + L - 2);
  }
}

bool saveExifBlock(JpegFile* file, const char* jpegPath, const char* xifPath) {
  resetJpegFile(file);
  JpegStream* jpeg = openJpegFile(file, jpegPath);
  if (!jpeg) return false;
  int64_t offset = 0, length = 0;
  if (!findExifSegment(file, jpeg, &offset, &length)) {
    if (file->error == JpegErrorNone) file->error = JpegErrorNoExif;
    closeStream(jpeg);
    return false;
  }
  FILE* xif = std::fopen(xifPath, "wb");
  if (!xif) {
    file->error = JpegErrorOpenExif;
    closeStream(jpeg);
    return false;
  }
  copyFileRange(file, xif, jpeg, offset, length);
  closeStream(jpeg);
  bool written = !std::ferror(xif);
  if (std::fclose(xif) != 0) written = false;
  if (!written) {
    file->error = JpegErrorOpenExif;
    return false;
  }
  return true;
}

bool readExifBlock(JpegFile* file, const char* jpegPath, uint8_t** block, size_t* size) {
  if (!block || !size) return false;
  resetJpegFile(file);
  JpegStream* jpeg = openJpegFile(file, jpegPath);
  if (!jpeg) return false;
  int64_t offset = 0, length = 0;
  if (!findExifSegment(file, jpeg, &offset, &length) || length == 0) {
    if (file->error == JpegErrorNone) file->error = JpegErrorNoExif;
    closeStream(jpeg);
    return false;
  }
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (!bytes) {
    file->error = JpegErrorNoMemory;
    closeStream(jpeg);
    return false;
  }
  streamSeek(jpeg, offset);
  size_t got = streamRead(jpeg, bytes, static_cast<size_t>(length));
  if (got < static_cast<size_t>(length)) std::memset(bytes + got, 0, static_cast<size_t>(length) - got);
  closeStream(jpeg);
  *block = bytes;
  *size = static_cast<size_t>(length);
  return true;
}

bool replaceExifFromFile(JpegFile* file, const char* sourcePath, const char* destinationPath,
                         const char* xifPath) {
  resetJpegFile(file);
  JpegStream* source = openJpegFile(file, sourcePath);
  if (!source) return false;
  JpegStream* xif = openReadStream(xifPath);
  if (!xif) {
    file->error = JpegErrorOpenExif;
    closeStream(source);
    return false;
  }
  BlockSource block{xif, nullptr, fileLength(xif)};
  if (block.length > ExifBlockMaxSize) {
    file->error = JpegErrorExifMarker;  // does not fit one APP1 segment
    closeStream(xif);
    closeStream(source);
    return false;
  }
  bool ok = writeReplaced(file, source, destinationPath, block);
  closeStream(xif);
  return ok;
}

bool replaceExifFromMemory(JpegFile* file, const char* sourcePath, const char* destinationPath,
                           const uint8_t* block, size_t size) {
  if (!block || size == 0) return false;
  resetJpegFile(file);
  JpegStream* source = openJpegFile(file, sourcePath);
  if (!source) return false;
  if (size > ExifBlockMaxSize) {
    file->error = JpegErrorExifMarker;
    closeStream(source);
    return false;
  }
  return writeReplaced(file, source, destinationPath, BlockSource{nullptr, block, static_cast<int64_t>(size)});
}
