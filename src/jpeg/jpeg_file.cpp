// The JpegFile record's life cycle, its metadata rows, and the file helpers shared by the reader,
// the EXIF block transfer and the transform (open with SOI check, file length, range copy).
#include "jpeg/jpeg_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Zero is a valid slot number, so unused slots are marked -1: filling the int8_t entries with 0xFF
// bytes gives that value. The first memset covers `slots` too, so it has to come first.
static void clearDhtIndex(JpegFile* file) {
  std::memset(&file->dhtIndex, 0, sizeof file->dhtIndex);
  std::memset(file->dhtIndex.slots, -1, sizeof file->dhtIndex.slots);
  file->dhtCount = 0;
}

// Treats the record as raw memory and frees nothing, so a record that already owns rows, tables or
// a comment must go through releaseJpegFile first. The null pointers set here are what let a later
// reset or release free them unconditionally.
void initJpegFile(JpegFile* file) {
  std::memset(file, 0, sizeof *file);
  clearDhtIndex(file);
  file->restartInterval = -1;
}

JpegFile* createJpegFile() {
  JpegFile* file = static_cast<JpegFile*>(std::malloc(sizeof(JpegFile)));
  if (file) initJpegFile(file);
  return file;
}

// Frees the row lists itself because resetJpegFile keeps them, then leaves the rest to the reset.
// Pointers and counts end at zero, so a second release finds nothing to free.
void releaseJpegFile(JpegFile* file) {
  for (int list = 0; list < 2; ++list) {
    for (int32_t i = 0; i < file->rowCount[list]; ++i) {
      std::free(file->rows[list][i].name);
      std::free(file->rows[list][i].value);
    }
    std::free(file->rows[list]);
    file->rows[list] = nullptr;
    file->rowCount[list] = 0;
  }
  resetJpegFile(file);
  std::free(file->comment);
  file->comment = nullptr;
}

void destroyJpegFile(JpegFile* file) {
  if (!file) return;
  releaseJpegFile(file);
  std::free(file);
}

bool resetJpegFile(JpegFile* file) {
  // The lookups go before the memset, which would wipe the pointers to them.
  for (HuffmanTable& table : file->huffman) releaseHuffmanLookup(&table);
  std::memset(file->huffman, 0, sizeof file->huffman);
  file->error = JpegErrorNone;
  std::free(file->comment);
  file->comment = nullptr;
  file->hasFrame = 0;
  file->width = file->height = 0;
  file->componentCount = file->planeCount = 0;
  file->mcuColumns = file->mcuRows = 0;
  file->precision = 0;
  file->maxV = file->maxH = 0;
  std::memset(file->components, 0, sizeof file->components);
  file->hasJfif = 0;
  file->densityUnits = file->xDensity = file->yDensity = 0;
  file->thumbWidth = file->thumbHeight = 0;
  std::memset(file->jfifVersion, 0, sizeof file->jfifVersion);
  std::memset(file->DcPredictors, 0, sizeof file->DcPredictors);
  std::memset(&file->markerIndex, 0, sizeof file->markerIndex);
  std::memset(file->quant, 0, sizeof file->quant);
  clearDhtIndex(file);
  // 0 is a value a DRI segment can carry, so -1 stands for no DRI.
  file->restartInterval = -1;
  return true;
}

JpegStream* openJpegFile(JpegFile* file, const char* path) {
  JpegStream* stream = openReadStream(path);
  if (!stream) {
    file->error = JpegErrorOpenImage;
    return nullptr;
  }
  // `||` evaluates left to right, so the two bytes are read in file order.
  if (streamGetByte(stream) != 0xFF || streamGetByte(stream) != 0xD8) {
    file->error = JpegErrorHeader;
    closeStream(stream);
    return nullptr;
  }
  return stream;
}

int64_t fileLength(JpegStream* stream) { return stream ? stream->length : 0; }

bool copyFileRange(JpegFile*, FILE* destination, JpegStream* source, int64_t offset, int64_t count) {
  if (!destination || !source || offset < 0) return true;
  // streamSeek clamps to the file's length, so the position read back shows whether the offset was
  // reachable.
  streamSeek(source, offset);
  if (streamTell(source) != offset) return true;  // offset beyond the end: nothing to copy
  while (count > 0) {
    size_t want = count < 4096 ? static_cast<size_t>(count) : 4096;
    size_t available = 0;
    const unsigned char* bytes = streamBuffered(source, &available);
    if (available == 0) break;
    if (available > want) available = want;
    std::fwrite(bytes, 1, available, destination);
    // Looking at the buffered bytes does not consume them; this seek does, and it stays inside the
    // buffer.
    streamSeek(source, streamTell(source) + static_cast<int64_t>(available));
    count -= static_cast<int64_t>(available);
  }
  return true;
}

bool addPropertyRow(JpegFile* file, int list, uint8_t nameId, char* name, char* value) {
  if (!value || list < 0 || list > 1) return false;
  // The capacity is not stored but follows from the count: 8 at first, then doubled whenever the
  // count reaches 8, 16, 32 and so on. With 12 rows, 12 & 11 is 8, so nothing grows.
  int32_t count = file->rowCount[list];
  // Grow geometrically: one realloc per doubling instead of one per row.
  if (count == 0 || (count >= 8 && (count & (count - 1)) == 0)) {
    if (count > INT32_MAX / 2) return false;
    int32_t capacity = count == 0 ? 8 : count * 2;
    void* grown = std::realloc(file->rows[list], static_cast<size_t>(capacity) * sizeof(PropertyRow));
    // A failed realloc leaves the old block valid, and the list still points to it.
    if (!grown) return false;
    file->rows[list] = static_cast<PropertyRow*>(grown);
  }
  file->rows[list][count] = PropertyRow{nameId, name, value};
  file->rowCount[list] = count + 1;
  return true;
}
