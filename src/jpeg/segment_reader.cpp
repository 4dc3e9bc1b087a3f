// The marker-segment walk over a JPEG file (ITU-T T.81 annex B): frame header, JFIF APP0, DQT, DHT,
// DRI, COM, and the APP1 metadata segments handed to the caller's parsers; the entropy-coded scan
// is only passed over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jpeg/jpeg_file.h"
#include "jpeg/zigzag.h"

namespace {

// The JFIF APP0 payload: "JFIF\0", version (2), density units (1), densities (2 + 2), thumbnail size (2).
enum : int { JfifPayloadLength = 14 };
// One byte, 0 past the end of the file (fields of a cut header read as zero).
int byteOrZero(JpegStream* s) {
  int b = streamGetByte(s);
  return b < 0 ? 0 : b;
}
int wordOrZero(JpegStream* s) {
  int w = streamGetWord(s);
  return w < 0 ? 0 : w;
}

bool isOtherStartOfFrame(int m) {
  return (m >= 0xC1 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
         (m >= 0xCD && m <= 0xCF);
}

// SOF0. With requireBaseline, frames the transform cannot handle are refused.
bool readFrame(JpegFile* file, JpegStream* s, bool requireBaseline) {
  file->hasFrame = 1;
  file->precision = byteOrZero(s);
  file->height = wordOrZero(s);
  file->width = wordOrZero(s);
  int count = byteOrZero(s);
  file->componentCount = file->planeCount = count;
  file->maxV = file->maxH = 0;
  std::memset(file->components, 0, sizeof file->components);
  bool zeroFactor = false;
  for (int i = 0; i < count; ++i) {
    int id = byteOrZero(s);
    int sampling = byteOrZero(s);
    int table = byteOrZero(s);
    int v = sampling & 15, h = sampling >> 4;
    if (v == 0 || h == 0) zeroFactor = true;
    if (v > file->maxV) file->maxV = v;
    if (h > file->maxH) file->maxH = h;
    if (i < FrameComponentSlots) file->components[i] = FrameComponent{id, v, h, table};
  }
  file->mcuColumns = file->maxH > 0 ? (file->width - 1) / (8 * file->maxH) + 1 : 0;
  file->mcuRows = file->maxV > 0 ? (file->height - 1) / (8 * file->maxV) + 1 : 0;
  if (requireBaseline) {
    if (count > FrameComponentSlots) {
      file->error = JpegErrorBaselineOnly;
      return false;
    }
    if (count == 0 || zeroFactor) {
      file->error = JpegErrorValue;
      return false;
    }
  }
  return true;
}

// DQT payload of `payload` bytes starting at `start`. A table whose number is 4 or more is passed
// over whole; a table cut by the segment end ends the segment and is not stored.
void readQuantTables(JpegFile* file, JpegStream* s, int64_t start, int payload) {
  int i = 0;
  while (i < payload) {
    int64_t position = start + i;
    int pqTq = streamGetByte(s);
    if (pqTq < 0) return;
    int wide = pqTq >= 16;
    int size = wide ? 128 : 64;
    if (i + 1 + size > payload) return;
    int t = pqTq & 15;
    if (t >= QuantTableSlots) {
      streamSeek(s, position + 1 + size);
      i += 1 + size;
      continue;
    }
    QuantTable* table = &file->quant[t];
    table->defined = 1;
    table->position = static_cast<int32_t>(position);
    table->pqTq = pqTq;
    table->count = 64;
    size_t available = 0;
    const unsigned char* bytes = streamView(s, static_cast<size_t>(size), &available);
    for (int k = 0; k < 64; ++k) {
      uint16_t value = 0;
      if (wide) {
        if (static_cast<size_t>(2 * k + 1) < available)
          value = static_cast<uint16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
      } else if (static_cast<size_t>(k) < available) {
        value = bytes[k];
      }
      table->values[NaturalOrder[k]] = value;
    }
    streamSeek(s, position + 1 + size);
    i += 1 + size;
  }
}

// DHT payload (readHuffman set). Every table must land in the index: a ninth table, a table
// number of 4 or more, 256 or more codes, or a table cut by the segment end is JpegErrorValue.
bool readHuffmanTables(JpegFile* file, JpegStream* s, int payload) {
  int segment = file->dhtCount;
  int i = 0, k = 0;
  while (i < payload) {
    int b = byteOrZero(s);
    int slot = (b & 15) + ((b & 0x10) == 0 ? 4 : 0);
    // Th of 4 or more: an AC table would land in a DC slot (or past the eight), so it is refused.
    if ((b & 15) >= 4 || slot >= HuffmanSlotCount || k >= DhtIndexSlots || i + 17 > payload) {
      file->error = JpegErrorValue;
      return false;
    }
    uint8_t counts[16];
    int n = 0;
    for (int L = 0; L < 16; ++L) {
      counts[L] = static_cast<uint8_t>(byteOrZero(s));
      n += counts[L];
    }
    if (n >= 256 || i + 17 + n > payload) {
      file->error = JpegErrorValue;
      return false;
    }
    HuffmanTable* table = &file->huffman[slot];
    std::memcpy(table->counts, counts, sizeof counts);
    std::memset(table->symbols, 0, sizeof table->symbols);
    streamRead(s, table->symbols, static_cast<size_t>(n));
    file->dhtIndex.slots[segment][k++] = static_cast<int8_t>(slot);
    table->defined = 1;
    table->segment = segment;
    table->classByte = b;
    table->symbolCount = n;
    buildHuffmanTable(file, slot, table->counts, table->symbols);
    i += 17 + n;
  }
  return true;
}

void readComment(JpegFile* file, JpegStream* s, int payload) {
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(payload) + 1));
  if (!text) return;  // out of memory: the comment stays as it was
  size_t got = streamRead(s, text, static_cast<size_t>(payload));
  text[got] = 0;
  std::free(file->comment);
  file->comment = text;
}

// True when the next count payload bytes (within `payload`) equal `expected`; the position moves.
bool payloadStartsWith(JpegStream* s, int payload, const char* expected, int count) {
  if (payload < count) return false;
  size_t available = 0;
  const unsigned char* bytes = streamView(s, static_cast<size_t>(count), &available);
  if (available < static_cast<size_t>(count) || std::memcmp(bytes, expected, count) != 0) return false;
  streamSeek(s, streamTell(s) + count);
  return true;
}

// Hands an APP1 payload to each parser whose signature begins it, from the payload's start.
void readApp1Segment(JpegFile* file, JpegStream* s, int64_t start, int payload, const SegmentParsers& parsers) {
  for (const App1Parser* parser : parsers.app1) {
    if (!parser) continue;
    if (payloadStartsWith(s, payload, parser->signature, parser->signatureLength))
      parser->parse(file, s, payload - parser->signatureLength);
    streamSeek(s, start);
  }
}
}  // namespace

SegmentStep readSegmentHeader(JpegFile* file, JpegStream* s, SegmentHeader* header) {
  *header = SegmentHeader{streamTell(s), -1, -1, 0};
  if (streamAtEnd(s)) return SegmentEndOfFile;
  int b = streamGetByte(s);
  if (b < 0) return SegmentEndOfFile;
  if (b != 0xFF) {
    file->error = JpegErrorMarker;
    return SegmentBroken;
  }
  header->marker = streamGetByte(s);
  if (header->marker < 0) return SegmentEndOfFile;
  header->length = streamGetWord(s);
  header->start = streamTell(s);
  if (header->length < 0) return SegmentEndOfFile;
  if (header->marker == 0xD9) return SegmentEndOfImage;
  if (header->length < 2) {
    file->error = JpegErrorMarker;  // a length below 2 would point back into the segment
    return SegmentBroken;
  }
  return SegmentFound;
}

int64_t passScan(JpegStream* s) {
  int ns = byteOrZero(s);
  streamSeek(s, streamTell(s) + 2 * ns);
  int64_t end = skipEntropyCodedData(s);
  if (end < 0) return -1;
  streamSeek(s, end - 2);
  return end - 2;
}

bool readJpegSegments(JpegFile* file, JpegStream* s, const SegmentParsers* parsers, bool readHuffman,
                      bool requireBaseline) {
  std::memset(&file->markerIndex, 0, sizeof file->markerIndex);
  std::memset(file->quant, 0, sizeof file->quant);
  for (;;) {
    SegmentHeader header;
    const SegmentStep step = readSegmentHeader(file, s, &header);
    const int m = header.marker;
    int L = header.length;
    if (m >= 0) {
      file->markerIndex.offsets[m] = static_cast<int32_t>(header.markerPosition);
      file->markerIndex.lengths[m] = L < 0 ? 0 : L;
    }
    if (step != SegmentFound) return step != SegmentBroken;  // the end of the file, or EOI
    const int64_t markerPosition = header.markerPosition, start = header.start;
    int payload = L - 2;
    switch (m) {
      case 0xC0:
        if (!readFrame(file, s, requireBaseline)) return false;
        break;
      case 0xC4:
        if (file->dhtCount >= DhtIndexSlots) {
          if (readHuffman) {  // the transform must index every table it rewrites
            file->error = JpegErrorValue;
            return false;
          }
          break;
        }
        file->dhtIndex.offsets[file->dhtCount] = static_cast<int32_t>(markerPosition);
        file->dhtIndex.lengths[file->dhtCount] = L;
        if (readHuffman && !readHuffmanTables(file, s, payload)) return false;
        ++file->dhtCount;
        break;
      case 0xDA: {
        int64_t next = passScan(s);
        if (next < 0) return true;  // the scan runs to the end of the file: a cut file reads as complete
        if (next - start > INT32_MAX - 4) return true;
        L = static_cast<int>(next - start + 2);  // the next pass starts at the ending marker's 0xFF
        break;
      }
      case 0xDB:
        readQuantTables(file, s, start, payload);
        break;
      case 0xDD:
        file->restartInterval = wordOrZero(s);
        break;
      case 0xE0: {
        // A JFIF APP0 gives the JFIF fields. Any other APP0 (the JFIF extension segment, the AVI1
        // segment of motion-JPEG frames, a camera's own data) is passed over, the fields unset.
        static const char jfif[5] = {'J', 'F', 'I', 'F', 0};
        if (!payloadStartsWith(s, payload, jfif, 5)) break;
        if (payload < JfifPayloadLength) {  // "JFIF\0" without room for its fields
          file->error = JpegErrorNoJfif;
          return false;
        }
        file->hasJfif = 1;
        int major = byteOrZero(s), minor = byteOrZero(s);
        std::snprintf(file->jfifVersion, sizeof file->jfifVersion, "%d.%d", major, minor);
        file->densityUnits = byteOrZero(s);
        file->xDensity = wordOrZero(s);
        file->yDensity = wordOrZero(s);
        file->thumbWidth = byteOrZero(s);
        file->thumbHeight = byteOrZero(s);
        break;
      }
      case 0xE1:
        if (parsers) readApp1Segment(file, s, start, payload, *parsers);
        break;
      case 0xFE:
        readComment(file, s, payload);
        break;
      default:
        if (isOtherStartOfFrame(m) && requireBaseline && !file->hasFrame) {
          file->error = JpegErrorBaselineOnly;
          return false;
        }
        break;
    }
    streamSeek(s, start + L - 2);
  }
}
