// EXIF directory parser (TIFF 6.0 header and IFDs, EXIF 2.2 pointer tags): reads the TIFF header
// of an EXIF block, then IFD0 and the EXIF and GPS directories it points to, entry by entry in
// file order. Every offset and size is checked against the block; revisited or surplus
// directories are not followed, so hostile pointer chains end at once.
#include "exif/exif_parser.h"

#include <cstring>

namespace {
enum : int {
  MaxDirectories = 16,  // directories followed per block (IFD0, EXIF and GPS in real files)
};

struct ParseState {
  ExifBlock block;
  uint32_t visited[MaxDirectories];  // offsets of the directories read so far
  int visitedCount;
  uint64_t valueBudget;              // out-of-line value bytes still allowed
};


const ExifTag* findTag(uint32_t kind, uint16_t tag) {
  const ExifTag* table = kind == ExifKindGps ? GpsTagTable : ExifTagTable;
  int count = kind == ExifKindGps ? GpsTagCount : ExifTagCount;
  for (int i = 0; i < count; ++i)
    if (table[i].tag == tag) return &table[i];
  return nullptr;
}

// The directory at `offset`: its entries in file order, following the two pointer tags.
void parseDirectory(JpegFile* file, ParseState* state, uint32_t offset, uint32_t kind) {
  const ExifBlock& block = state->block;
  for (int i = 0; i < state->visitedCount; ++i)
    if (state->visited[i] == offset) return;  // a cycle or a second pointer to the same directory
  if (state->visitedCount >= MaxDirectories) return;
  state->visited[state->visitedCount++] = offset;

  if (offset > block.size || block.size - offset < 2) return;  // no entry count: empty
  uint32_t entries = tiffRead16(block.data + offset, block.byteOrder);
  uint32_t position = offset + 2;
  for (uint32_t n = 0; n < entries; ++n, position += 12) {
    if (block.size - position < 12) return;  // the directory runs past the block
    const uint8_t* raw = block.data + position;
    ExifEntry entry;
    entry.tag = tiffRead16(raw, block.byteOrder);
    entry.type = tiffRead16(raw + 2, block.byteOrder);
    entry.count = tiffRead32(raw + 4, block.byteOrder);
    std::memcpy(entry.value, raw + 8, 4);
    if (entry.tag == ExifKindExif || entry.tag == ExifKindGps) {
      uint32_t target = entry.type == ExifTypeShort ? tiffRead16(entry.value, block.byteOrder)
                                                    : tiffRead32(entry.value, block.byteOrder);
      parseDirectory(file, state, target, entry.tag);
      continue;
    }
    if (const ExifTag* tag = findTag(kind, entry.tag))
      formatExifEntry(file, kind, tag->nameId, block, entry, &state->valueBudget);
  }
}
}  // namespace

bool parseExifBlock(JpegFile* file, const uint8_t* data, size_t size) {
  if (!data || size < 8) {
    file->error = JpegErrorRead;
    return false;
  }
  TiffByteOrder order;
  if (data[0] == 'I' && data[1] == 'I') {
    order = TiffLittleEndian;
  } else if (data[0] == 'M' && data[1] == 'M') {
    order = TiffBigEndian;
  } else {
    file->error = JpegErrorExifHeader;
    return false;
  }
  if (tiffRead16(data + 2, order) != 42) {
    file->error = JpegErrorExifVersion;
    return false;
  }
  ParseState state;
  state.block = ExifBlock{data, size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size), order};
  state.visitedCount = 0;
  // Real blocks reference each value byte once; four times the block bounds hostile overlaps.
  state.valueBudget = 4 * static_cast<uint64_t>(state.block.size) + 65536;
  parseDirectory(file, &state, tiffRead32(data + 4, order), ExifKindIfd0);
  return true;
}

bool parseExifSegment(JpegFile* file, JpegStream* stream, int32_t remaining) {
  // Two zero bytes complete the "Exif" header; the TIFF data is the rest of the segment.
  if (remaining < 2) {
    file->error = JpegErrorRead;
    return false;
  }
  streamSeek(stream, streamTell(stream) + 2);
  size_t available = 0;
  const unsigned char* data = streamView(stream, static_cast<size_t>(remaining - 2), &available);
  return parseExifBlock(file, data, available);
}

const App1Parser ExifApp1Parser = {"Exif", 4, parseExifSegment};
