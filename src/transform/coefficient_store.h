// The compact coefficient store: a whole scan's blocks, already sign-changed and transposed, each in a
// form proportional to its nonzero coefficients, kept in decoding order in a few large chunks that are
// reused from one file to the next; an index finds a block by its place in the transformed grid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/transform.h"

// One stored block (at most CompactBlockLimit bytes): a byte L (0..8), the L low bytes of the mask of
// its nonzero zig-zag positions (bit k for position k, DC included), then the value of each nonzero
// position in rising order: one signed byte for -127..127, else 0x80 and the 16-bit value (low byte first).
enum : int {
  CompactBlockLimit = 1 + 8 + 64 * 3,
  StoreGroupBlocks = 256,  // blocks per index group: their offsets from the group's start fit 16 bits
};

struct StoreChunk {
  uint8_t* bytes;
  size_t size;
};

struct CoefficientStore {
  // Memory, kept from file to file until the store is destroyed.
  StoreChunk* chunks;
  int32_t chunkCount;
  int32_t chunkSlots;
  uint8_t** groupStart;    // per StoreGroupBlocks blocks in decoding order: where the first one lies
  uint16_t* blockOffset;   // per block: its distance from its group's start
  int64_t groupCapacity;
  int64_t blockCapacity;
  int64_t byteLimit;       // 0: none; else a failure once the chunks would pass it (tests, small machines)
  bool everyTransform;     // mirror-x and negative through the store too, not row by row (tests)
  // The scan held now: the source grid in MCU order and the flags its blocks were placed with.
  int32_t ns;
  int32_t mcuColumns;
  int32_t mcuRows;
  int32_t blocksPerMcu;
  int32_t h[ScanComponentSlots];          // source sampling factors
  int32_t v[ScanComponentSlots];
  int32_t firstInMcu[ScanComponentSlots]; // the component's first block within an MCU
  // Block (by, bx) of an output MCU of component p (index by * output H + bx) -> the source block's
  // place among the blocks of its source MCU.
  int16_t withinMcu[ScanComponentSlots][256];
  TransformFlags flags;
  int32_t keptColumns;     // source MCU columns (rows) the output holds: all, or fewer when trimmed;
  int32_t keptRows;        // a mirror reverses these alone
  int64_t blockCount;      // blocks appended so far
  int32_t chunk;           // the chunk being filled
  size_t used;             // its bytes used
  int64_t bytesHeld;       // chunk bytes filled by this scan
};

// An empty store, or null when memory is short; destroyCoefficientStore releases it and its chunks.
CoefficientStore* createCoefficientStore();
void destroyCoefficientStore(CoefficientStore* store);
// Starts a new scan of mcuColumns x mcuRows MCUs with the Ns components' source factors: the index is
// made to fit (its memory reused when large enough), the chunks are kept. scanBytes sizes new chunks.
// False when memory is short.
bool beginStoredScan(CoefficientStore* store, int ns, const ScanComponent scanComponents[ScanComponentSlots],
                     int32_t mcuColumns, int32_t mcuRows, TransformFlags flags, int64_t scanBytes);
// The same without the first chunk: the scan is then filled piece by piece (fillStoredIndex).
bool prepareStoredIndex(CoefficientStore* store, int ns, const ScanComponent scanComponents[ScanComponentSlots],
                        int32_t mcuColumns, int32_t mcuRows, TransformFlags flags);
// Appends the next block in decoding order (64 coefficients in transformed zig-zag order, and the mask
// of its nonzero positions, as nonzeroPositions gives it). False when memory is short or the byte
// limit is reached.
bool appendStoredBlock(CoefficientStore* store, const int16_t block[64], uint64_t nonzero);
// Writes one block in the stored form at q (CompactBlockLimit bytes and 8 spare behind them must be
// free there) and returns its size. wideDc: the DC always as 0x80 and 16 bits, its mask bit set even
// for a zero DC, so that it can be changed in place later (adjustStoredDc).
size_t packStoredBlock(uint8_t* q, const int16_t block[64], uint64_t nonzero, bool wideDc);
// Where the processor has SSSE3, a block's one-byte values are packed eight places at a time; true
// packs them one by one everywhere (tests compare the two).
void forceScalarStorePacking(bool scalar);
// Adds `delta` to the DC of a block packed with wideDc (16-bit wrap, as the decoder's predictors).
inline void adjustStoredDc(uint8_t* q, int32_t delta) {
  uint8_t* at = q + 1 + q[0];
  uint16_t value = static_cast<uint16_t>((at[1] | (at[2] << 8)) + delta);
  at[1] = static_cast<uint8_t>(value);
  at[2] = static_cast<uint8_t>(value >> 8);
}

// Filling a scan piece by piece (several threads, each into a chunk of its own): the chunks
// 0..count-1 made to hold at least sizes[i] bytes each (kept when large enough). False when memory is
// short. Not to be called while pieces are being filled.
bool provideStoreChunks(CoefficientStore* store, int count, const size_t* sizes);
// Chunk `index` moved to `size` bytes, its first `keep` bytes kept. Safe while other threads use other
// chunks. False when memory is short (the chunk is then unchanged).
bool growStoreChunk(CoefficientStore* store, int index, size_t size, size_t keep);
// Marks the scan complete once every group start and block offset has been written.
void endFilledScan(CoefficientStore* store);

// The stored block of component p at (row, column) of the transformed grid.
const uint8_t* storedBlock(const CoefficientStore* store, int p, int64_t row, int64_t column);

// The same found MCU by MCU, as the encoder walks the output: the decoding-order index of the first
// block of the source MCU that lands at output MCU (row, column); then a block of it.
inline int64_t storedMcuIndex(const CoefficientStore* s, int32_t row, int32_t column) {
  int64_t y = s->flags.transpose ? column : row, x = s->flags.transpose ? row : column;
  if (s->flags.mirrorX) x = s->keptColumns - 1 - x;
  if (s->flags.mirrorY) y = s->keptRows - 1 - y;
  return (y * s->mcuColumns + x) * s->blocksPerMcu;
}
inline const uint8_t* storedBlockAt(const CoefficientStore* s, int64_t index) {
  return s->groupStart[index / StoreGroupBlocks] + s->blockOffset[index];
}
// A stored block back as 64 coefficients in zig-zag order.
void expandStoredBlock(const uint8_t* stored, int16_t block[64]);

// The mask of a block's nonzero positions (64 coefficients), bit k for position k.
uint64_t nonzeroPositions(const int16_t block[64]);

// Reading a stored block in order: its mask, then each nonzero value.
// (Eight bytes are read whatever L is: every chunk keeps that many spare behind its last block.)
inline uint64_t readStoredMask(const uint8_t*& q) {
  int bytes = *q++;
  uint64_t mask;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&mask, q, 8);
  mask &= bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1;
#else
  mask = 0;
  for (int i = 0; i < bytes; ++i) mask |= uint64_t(q[i]) << (8 * i);
#endif
  q += bytes;
  return mask;
}
inline int32_t readStoredValue(const uint8_t*& q) {
  int8_t small = static_cast<int8_t>(*q++);
  if (small != -128) return small;
  int32_t value = static_cast<int16_t>(uint16_t(q[0] | (q[1] << 8)));
  q += 2;
  return value;
}
