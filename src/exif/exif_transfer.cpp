// EXIF block transfer: finds the EXIF APP1 segment with the file model's segment walk, copies its
// TIFF data out, and rewrites a JPEG file with a new block, every other byte of the file unchanged.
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

// Error 21 when the stream has failed (disk full, a write error): its reason noted in the write.
bool checkWritten(JpegFile* file, SafeWrite* output) {
  if (!std::ferror(output->stream)) return true;
  noteSafeWriteError(output);
  file->error = JpegErrorWrite;
  return false;
}

// The source rewritten with the block into the write's temporary file; closes the source.
bool writeReplaced(JpegFile* file, JpegStream* source, SafeWrite* output, const BlockSource& block) {
  FILE* out = output->stream;
  int64_t sourceLength = fileLength(source);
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
  closeStream(source);  // closed before the commit replaces it (it may be the target)
  return checkWritten(file, output);
}

// Begins the write of destinationPath; false with error `code` and the outcome reported.
bool beginOutput(JpegFile* file, SafeWrite* output, const char* destinationPath, JpegError code,
                 SafeWriteOutcome* outcome) {
  if (beginSafeWrite(output, destinationPath, SafeWriteDefaultWaitMs)) return true;
  file->error = code;
  reportSafeWriteOutcome(output, outcome);
  return false;
}

// Commits a write whose content is complete (ok) or abandons it; JpegErrorWrite when the commit fails.
bool finishOutput(JpegFile* file, SafeWrite* output, bool ok, SafeWriteOutcome* outcome) {
  if (ok) {
    ok = commitSafeWrite(output);
    if (!ok) file->error = JpegErrorWrite;
  } else {
    abandonSafeWrite(output);
  }
  reportSafeWriteOutcome(output, outcome);
  return ok;
}

uint32_t tiffValue(const uint8_t* p, int bytes, bool littleEndian) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(p[littleEndian ? i : bytes - 1 - i]) << (8 * i);
  return value;
}

// The replace shared by both block sources: the destination is locked first, so that a
// destination that is the source is read only after any other operation on it has ended.
bool replaceExif(JpegFile* file, const char* sourcePath, const char* destinationPath, const char* xifPath,
                 const uint8_t* bytes, size_t size, SafeWriteOutcome* outcome) {
  resetJpegFile(file);
  SafeWrite output;
  if (!beginOutput(file, &output, destinationPath, JpegErrorWrite, outcome)) return false;
  JpegStream* source = openJpegFile(file, sourcePath);
  JpegStream* xif = nullptr;
  BlockSource block{nullptr, bytes, static_cast<int64_t>(size)};
  if (source && xifPath) {
    xif = openReadStream(xifPath);
    if (!xif) file->error = JpegErrorOpenExif;
    else block = BlockSource{xif, nullptr, fileLength(xif)};
  }
  bool ok = source && (!xifPath || xif);
  if (ok && block.length > ExifBlockMaxSize) {
    file->error = JpegErrorExifMarker;  // does not fit one APP1 segment
    ok = false;
  }
  if (ok && xif) {  // at most ExifBlockMaxSize bytes: held whole, to be checked before it is put in
    if (!streamLoadWhole(xif)) {
      file->error = JpegErrorOpenExif;
      ok = false;
    } else {
      block = BlockSource{nullptr, streamWholeData(xif), block.length};
    }
  }
  if (ok && !isExifBlock(block.bytes, static_cast<size_t>(block.length))) {
    file->error = JpegErrorNotExifBlock;
    ok = false;
  }
  if (ok) ok = writeReplaced(file, source, &output, block);
  else closeStream(source);
  closeStream(xif);
  return finishOutput(file, &output, ok, outcome);
}
}  // namespace

bool findExifSegment(JpegFile* file, JpegStream* s, int64_t* offset, int64_t* length) {
  for (;;) {
    SegmentHeader header;
    if (readSegmentHeader(file, s, &header) != SegmentFound) return false;
    if (header.marker == 0xDA) {
      if (passScan(s) < 0) return false;
      continue;
    }
    if (header.marker == 0xE1 && header.length >= 8) {
      size_t available = 0;
      const unsigned char* id = streamView(s, 4, &available);
      if (available == 4 && std::memcmp(id, "Exif", 4) == 0) {
        *offset = header.start + 6;
        *length = header.length - 8;
        return true;
      }
    }
    streamSeek(s, header.start + header.length - 2);
  }
}

bool saveExifBlock(JpegFile* file, const char* jpegPath, const char* xifPath, SafeWriteOutcome* outcome) {
  resetJpegFile(file);
  JpegStream* jpeg = openJpegFile(file, jpegPath);
  if (!jpeg) return false;
  int64_t offset = 0, length = 0;
  if (!findExifSegment(file, jpeg, &offset, &length)) {
    if (file->error == JpegErrorNone) file->error = JpegErrorNoExif;
    closeStream(jpeg);
    return false;
  }
  SafeWrite output;
  if (!beginOutput(file, &output, xifPath, JpegErrorOpenExif, outcome)) {
    closeStream(jpeg);
    return false;
  }
  copyFileRange(file, output.stream, jpeg, offset, length);
  closeStream(jpeg);
  return finishOutput(file, &output, checkWritten(file, &output), outcome);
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

bool isExifBlock(const uint8_t* block, size_t size) {
  if (!block || size < 8) return false;
  const bool little = std::memcmp(block, "II*\0", 4) == 0;
  if (!little && std::memcmp(block, "MM\0*", 4) != 0) return false;
  const uint64_t directory = tiffValue(block + 4, 4, little);
  if (directory < 8 || directory + 2 > size) return false;
  const uint64_t entries = tiffValue(block + directory, 2, little);
  return directory + 2 + entries * 12 <= size;
}

bool replaceExifFromFile(JpegFile* file, const char* sourcePath, const char* destinationPath,
                         const char* xifPath, SafeWriteOutcome* outcome) {
  if (!xifPath) return false;
  return replaceExif(file, sourcePath, destinationPath, xifPath, nullptr, 0, outcome);
}

bool replaceExifFromMemory(JpegFile* file, const char* sourcePath, const char* destinationPath,
                           const uint8_t* block, size_t size, SafeWriteOutcome* outcome) {
  return replaceExif(file, sourcePath, destinationPath, nullptr, block, size, outcome);
}
