// The compact coefficient store: blocks appended in decoding order into large chunks (written once,
// front to back, so few fresh pages are touched), found again through a 16-bit offset per block and a
// pointer per group of 256 blocks. The chunks and the index stay allocated for the next file.
#include "transform/coefficient_store.h"

#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#endif

#include "transform/plane_memory.h"

namespace {

enum : size_t {
  MinimumChunk = size_t(4) << 20,
  MaximumChunk = size_t(64) << 20,  // a 32-bit address space still finds room for a few of these
  GroupReserve = size_t(StoreGroupBlocks) * CompactBlockLimit + 8,  // 8: the mask's spare bytes
};

// A chunk of about `estimate` bytes, within the two bounds, in whole 2 MiB.
size_t chunkSize(int64_t estimate) {
  size_t size = estimate > int64_t(MaximumChunk) ? MaximumChunk : size_t(estimate);
  if (size < MinimumChunk) size = MinimumChunk;
  return (size + (size_t(2) << 20) - 1) & ~((size_t(2) << 20) - 1);
}

// Adds a chunk of `size` bytes to the store's list. False when memory is short or the limit is reached.
bool addChunk(CoefficientStore* s, size_t size) {
  if (s->byteLimit > 0) {
    int64_t total = int64_t(size);
    for (int i = 0; i < s->chunkCount; ++i) total += int64_t(s->chunks[i].size);
    if (total > s->byteLimit) return false;
  }
  if (s->chunkCount == s->chunkSlots) {
    int32_t slots = s->chunkSlots ? 2 * s->chunkSlots : 8;
    void* grown = std::realloc(s->chunks, size_t(slots) * sizeof(StoreChunk));
    if (!grown) return false;
    s->chunks = static_cast<StoreChunk*>(grown);
    s->chunkSlots = slots;
  }
  uint8_t* bytes = static_cast<uint8_t*>(allocatePlaneMemory(size));
  if (!bytes) return false;
  s->chunks[s->chunkCount++] = StoreChunk{bytes, size};
  return true;
}

// Makes room for a whole group in the chunk being filled, moving on to the next chunk, which is made
// when the list has none left: sized by the bytes per block so far for the blocks still to come.
bool reserveGroup(CoefficientStore* s) {
  if (s->chunk < s->chunkCount && s->chunks[s->chunk].size - s->used >= GroupReserve) return true;
  if (s->chunk < s->chunkCount) {
    s->bytesHeld += int64_t(s->used);
    ++s->chunk;
    s->used = 0;
  }
  if (s->chunk < s->chunkCount) return true;
  int64_t blocks = int64_t(s->mcuColumns) * s->mcuRows * s->blocksPerMcu;
  int64_t perBlock = s->blockCount ? s->bytesHeld / s->blockCount + 1 : int64_t(CompactBlockLimit);
  return addChunk(s, chunkSize(perBlock * (blocks - s->blockCount) + int64_t(GroupReserve)));
}

}  // namespace

CoefficientStore* createCoefficientStore() {
  return static_cast<CoefficientStore*>(std::calloc(1, sizeof(CoefficientStore)));
}

void destroyCoefficientStore(CoefficientStore* s) {
  if (!s) return;
  for (int i = 0; i < s->chunkCount; ++i) freePlaneMemory(s->chunks[i].bytes);
  std::free(s->chunks);
  freePlaneMemory(s->groupStart);
  freePlaneMemory(s->blockOffset);
  std::free(s);
}

bool prepareStoredIndex(CoefficientStore* s, int ns, const ScanComponent scanComponents[ScanComponentSlots],
                        int32_t mcuColumns, int32_t mcuRows, TransformFlags flags) {
  s->ns = ns;
  s->mcuColumns = mcuColumns;
  s->mcuRows = mcuRows;
  s->keptColumns = mcuColumns;
  s->keptRows = mcuRows;
  s->flags = flags;
  s->blocksPerMcu = 0;
  for (int p = 0; p < ns; ++p) {
    int32_t h = scanComponents[p].h, v = scanComponents[p].v;
    if (h < 1 || v < 1 || h * v > 256) return false;
    s->h[p] = h;
    s->v[p] = v;
    s->firstInMcu[p] = s->blocksPerMcu;
    int32_t outH = flags.transpose ? v : h, outV = flags.transpose ? h : v;
    for (int32_t by = 0; by < outV; ++by)
      for (int32_t bx = 0; bx < outH; ++bx) {
        int32_t y = flags.transpose ? bx : by, x = flags.transpose ? by : bx;
        if (flags.mirrorX) x = h - 1 - x;
        if (flags.mirrorY) y = v - 1 - y;
        s->withinMcu[p][by * outH + bx] = static_cast<int16_t>(s->blocksPerMcu + y * h + x);
      }
    s->blocksPerMcu += h * v;
  }
  s->blockCount = 0;
  s->chunk = 0;
  s->used = 0;
  s->bytesHeld = 0;
  // Both factors are below 2^16 and the grid is at most 65535 pixels a side, so this cannot overflow.
  int64_t blocks = int64_t(mcuColumns) * mcuRows * s->blocksPerMcu;
  int64_t groups = blocks / StoreGroupBlocks + 1;
  if (uint64_t(blocks) > SIZE_MAX / sizeof(uint16_t) || uint64_t(groups) > SIZE_MAX / sizeof(uint8_t*))
    return false;
  if (blocks > s->blockCapacity) {
    freePlaneMemory(s->blockOffset);
    s->blockCapacity = 0;
    s->blockOffset = static_cast<uint16_t*>(allocatePlaneMemory(size_t(blocks) * sizeof(uint16_t)));
    if (!s->blockOffset) return false;
    s->blockCapacity = blocks;
  }
  if (groups > s->groupCapacity) {
    freePlaneMemory(s->groupStart);
    s->groupCapacity = 0;
    s->groupStart = static_cast<uint8_t**>(allocatePlaneMemory(size_t(groups) * sizeof(uint8_t*)));
    if (!s->groupStart) return false;
    s->groupCapacity = groups;
  }
  return true;
}

bool beginStoredScan(CoefficientStore* s, int ns, const ScanComponent scanComponents[ScanComponentSlots],
                     int32_t mcuColumns, int32_t mcuRows, TransformFlags flags, int64_t scanBytes) {
  if (!prepareStoredIndex(s, ns, scanComponents, mcuColumns, mcuRows, flags)) return false;
  int64_t blocks = int64_t(mcuColumns) * mcuRows * s->blocksPerMcu;
  // The first chunk is sized for the whole scan (about two bytes of blocks per byte of coded data, and
  // a few per block); later files reuse it.
  if (s->chunkCount == 0) {
    size_t size = chunkSize(2 * scanBytes + 4 * blocks);
    if (s->byteLimit > 0 && int64_t(size) > s->byteLimit) size = size_t(s->byteLimit);
    if (size >= GroupReserve && !addChunk(s, size)) return false;
  }
  return true;
}

uint64_t nonzeroPositions(const int16_t block[64]) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  uint64_t zeros = 0;
  for (int k = 0; k < 64; k += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k + 8));
    __m128i z = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    zeros |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(z))) << k;
  }
  return ~zeros;
#else
  uint64_t mask = 0;
  for (int k = 0; k < 64; ++k)
    if (block[k]) mask |= uint64_t(1) << k;
  return mask;
#endif
}

namespace {

bool scalarPackingForced = false;

// The values of the nonzero places of `mask` from q on, one by one; returns the end.
uint8_t* packValuesOneByOne(uint8_t* q, const int16_t block[64], uint64_t mask) {
  while (mask) {
    int k = __builtin_ctzll(mask);
    mask &= mask - 1;
    int32_t value = block[k];
    if (value >= -127 && value <= 127) {
      *q++ = static_cast<uint8_t>(value);
    } else {
      q[0] = 0x80;
      q[1] = static_cast<uint8_t>(value);
      q[2] = static_cast<uint8_t>(uint32_t(value) >> 8);
      q += 3;
    }
  }
  return q;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QM_STORE_PACKS_BY_SHUFFLE 1
// For each mask byte: the indices of its set bits in rising order (then 0x80, which gives a zero),
// and their number.
struct ByteShuffles {
  alignas(16) uint8_t index[256][16];
  uint8_t count[256];
  ByteShuffles() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int b = 0; b < 8; ++b)
        if (m & (1 << b)) index[m][n++] = static_cast<uint8_t>(b);
      count[m] = static_cast<uint8_t>(n);
      for (int i = n; i < 16; ++i) index[m][i] = 0x80;
    }
  }
};
const ByteShuffles Shuffles;
const bool HaveShuffle = __builtin_cpu_supports("ssse3") != 0;

// The AC values of `mask` (bit 0 clear) eight places at a time, each byte of the mask choosing its
// bytes by one shuffle, when every one of them fits one byte; null (nothing written that counts)
// when one does not. Eight bytes past the end may be written. A leaf that keeps its vectors in
// registers (the 32-bit Windows build does not align the stack for them); realigned anyway there.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
__attribute__((target("ssse3"))) uint8_t* packOneByteValues(uint8_t* q, const int16_t block[64], uint64_t mask,
                                                             int maskBytes) {
  const __m128i high = _mm_set1_epi16(127), low = _mm_set1_epi16(-127);
  __m128i wide = _mm_setzero_si128();
  for (int c = 0; c < maskBytes; ++c) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * c));
    if (c == 0) v = _mm_insert_epi16(v, 0, 0);  // the DC is written before
    wide = _mm_or_si128(wide, _mm_or_si128(_mm_cmpgt_epi16(v, high), _mm_cmplt_epi16(v, low)));
  }
  if (_mm_movemask_epi8(wide)) return nullptr;
  for (int c = 0; c < maskBytes; ++c) {
    int m = static_cast<int>((mask >> (8 * c)) & 0xFF);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * c));
    __m128i bytes = _mm_packs_epi16(v, v);
    __m128i picked = _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(Shuffles.index[m])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q), picked);
    q += Shuffles.count[m];
  }
  return q;
}
#endif

}  // namespace

void forceScalarStorePacking(bool scalar) { scalarPackingForced = scalar; }

size_t packStoredBlock(uint8_t* start, const int16_t block[64], uint64_t mask, bool wideDc) {
  if (wideDc) mask |= 1;
  int bytes = mask ? (64 - __builtin_clzll(mask) + 7) / 8 : 0;
  uint8_t* q = start;
  *q++ = static_cast<uint8_t>(bytes);
  for (int b = 0; b < 8; ++b) q[b] = static_cast<uint8_t>(mask >> (8 * b));  // all 8: fewer branches
  q += bytes;
  if (wideDc) {
    q[0] = 0x80;
    q[1] = static_cast<uint8_t>(block[0]);
    q[2] = static_cast<uint8_t>(uint32_t(int32_t(block[0])) >> 8);
    q += 3;
  } else {
    q = packValuesOneByOne(q, block, mask & 1);
  }
  mask &= ~uint64_t(1);
#ifdef QM_STORE_PACKS_BY_SHUFFLE
  if (HaveShuffle && !scalarPackingForced) {
    uint8_t* end = packOneByteValues(q, block, mask, bytes);
    if (end) return size_t(end - start);
  }
#endif
  return size_t(packValuesOneByOne(q, block, mask) - start);
}

bool appendStoredBlock(CoefficientStore* s, const int16_t block[64], uint64_t mask) {
  int64_t i = s->blockCount;
  if (i >= s->blockCapacity) return false;
  if (i % StoreGroupBlocks == 0) {
    if (!reserveGroup(s)) return false;
    s->groupStart[i / StoreGroupBlocks] = s->chunks[s->chunk].bytes + s->used;
  }
  uint8_t* start = s->chunks[s->chunk].bytes + s->used;
  uint8_t* groupStart = s->groupStart[i / StoreGroupBlocks];
  s->blockOffset[i] = static_cast<uint16_t>(start - groupStart);
  s->used += packStoredBlock(start, block, mask, false);
  s->blockCount = i + 1;
  return true;
}

bool provideStoreChunks(CoefficientStore* s, int count, const size_t* sizes) {
  for (int i = 0; i < count; ++i) {
    if (i < s->chunkCount) {
      if (s->chunks[i].size >= sizes[i]) continue;
      uint8_t* bytes = static_cast<uint8_t*>(allocatePlaneMemory(sizes[i]));
      if (!bytes) return false;
      freePlaneMemory(s->chunks[i].bytes);
      s->chunks[i] = StoreChunk{bytes, sizes[i]};
    } else if (!addChunk(s, sizes[i])) {
      return false;
    }
  }
  return true;
}

bool growStoreChunk(CoefficientStore* s, int index, size_t size, size_t keep) {
  uint8_t* bytes = static_cast<uint8_t*>(allocatePlaneMemory(size));
  if (!bytes) return false;
  std::memcpy(bytes, s->chunks[index].bytes, keep);
  freePlaneMemory(s->chunks[index].bytes);
  s->chunks[index] = StoreChunk{bytes, size};
  return true;
}

void endFilledScan(CoefficientStore* s) {
  s->blockCount = int64_t(s->mcuColumns) * s->mcuRows * s->blocksPerMcu;
  s->chunk = s->chunkCount;
  s->used = 0;
}

const uint8_t* storedBlock(const CoefficientStore* s, int p, int64_t row, int64_t column) {
  // The source block that the transform put at (row, column), and its index in decoding order.
  int64_t blockColumns = int64_t(s->h[p]) * s->mcuColumns, blockRows = int64_t(s->v[p]) * s->mcuRows;
  int64_t y = s->flags.transpose ? column : row, x = s->flags.transpose ? row : column;
  if (s->flags.mirrorX) x = blockColumns - 1 - x;
  if (s->flags.mirrorY) y = blockRows - 1 - y;
  int64_t mcu = (y / s->v[p]) * s->mcuColumns + x / s->h[p];
  int64_t i = mcu * s->blocksPerMcu + s->firstInMcu[p] + (y % s->v[p]) * s->h[p] + x % s->h[p];
  return s->groupStart[i / StoreGroupBlocks] + s->blockOffset[i];
}

void expandStoredBlock(const uint8_t* q, int16_t block[64]) {
  std::memset(block, 0, 64 * sizeof(int16_t));
  uint64_t mask = readStoredMask(q);
  while (mask) {
    int k = __builtin_ctzll(mask);
    mask &= mask - 1;
    block[k] = static_cast<int16_t>(readStoredValue(q));
  }
}
