// Baseline scan encoding (ITU-T T.81 F.1.2): the blocks (of the compact store, or of a window of
// whole block rows) are Huffman-coded in MCU order of the new geometry, with restart markers, 1-bit
// padding and 0xFF stuffing. A statistics pass counts the symbols and replaces each table that lacks
// a needed code by one built from a fixed length template; the output pass reports a symbol without
// a code, so the driver counts only when one is missing.
// Speed: a 64-bit bit accumulator, and per block a bit mask of the nonzero coefficients (stored with
// a compact block, computed for a dense one) that the walk follows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "transform/block_planes.h"
#include "transform/coefficient_store.h"
#include "transform/encoder_bands.h"
#include "transform/scan_encoder_internal.h"
#include "transform/plane_memory.h"
#include "transform/transform.h"
#include "transform/transform_timeline.h"
#include "jpeg/zigzag.h"

using namespace scanbits;

namespace {

// Code lengths 1..16 of a replaced table: 255 codes, the last two 16-bit codes (all-ones among them) unused.
const uint8_t ReplacementCodeLengths[16] = {0, 2, 1, 2, 4, 4, 3, 3, 8, 5, 2, 0, 5, 40, 6, 170};

enum : int { McuBlockLimit = 4 * 16 };

// The magnitude category of each one-byte stored value, by its byte.
struct SmallCategoryTable {
  uint8_t size[256];
  SmallCategoryTable() {
    for (int b = 0; b < 256; ++b) size[b] = static_cast<uint8_t>(magnitudeCategory(static_cast<int8_t>(b)));
  }
};
const SmallCategoryTable SmallCategory;

// A block as the encoder walks it: its DC value, the mask of its nonzero AC positions, and the value
// at each of them, asked for in rising order. Dense: 64 coefficients in zig-zag order.
struct DenseBlock {
  const int16_t* block;
  int32_t dc;
  uint64_t acMask;
  explicit DenseBlock(const int16_t* b) : block(b), dc(b[0]), acMask(nonzeroPositions(b) & ~uint64_t(1)) {}
  int32_t value(int k, int& size) {
    int32_t v = block[k];
    size = magnitudeCategory(v);
    return v;
  }
};
// Stored in the compact coefficient store: the values follow the mask in rising order.
struct CompactBlock {
  const uint8_t* next;
  int32_t dc;
  uint64_t acMask;
  explicit CompactBlock(const uint8_t* q) : next(q) {
    uint64_t mask = readStoredMask(next);
    dc = (mask & 1) ? readStoredValue(next) : 0;
    acMask = mask & ~uint64_t(1);
  }
  bool smallValue() const { return *next != 0x80; }  // one byte, not 0x80 and 16 bits
  int32_t value(int, int& size) {
    int8_t small = static_cast<int8_t>(*next);
    if (small != -128) {
      ++next;
      size = SmallCategory.size[uint8_t(small)];
      return small;
    }
    int32_t v = readStoredValue(next);
    size = magnitudeCategory(v);
    return v;
  }
};

}  // namespace

namespace scanbits {

void flushChunk(ScanWriter& w) {
  if (w.band && w.used) {
    const size_t limit = encoderBandLimits().maxBandBytes;
    try {
      if (limit && w.band->bytes.size() + w.used > limit) throw std::bad_alloc();
      w.band->bytes.insert(w.band->bytes.end(), w.chunk, w.chunk + w.used);
    } catch (...) {
      w.failed = true;
    }
  } else if (w.used && std::fwrite(w.chunk, 1, w.used, w.stream) != w.used) {
    w.failed = true;
  }
  w.used = 0;
}

}  // namespace scanbits

namespace {

// One block through the output walk: DC difference, then runs of zeros and coefficients in zig-zag
// order, ZRL before a coefficient that follows 16 or more zeros, EOB unless position 63 is nonzero.
template <typename Block>
inline void encodeBlockWith(ScanWriter& w, Block block, int32_t& predictor, const Code* dc, const Code* ac,
                            const uint32_t* joined) {
  uint64_t mask = block.acMask;
  int32_t diff = block.dc - predictor;
  predictor = block.dc;
  int s = magnitudeCategory(diff);
  putSymbol(w, dc[s], diff, s);
  int k = 1;
  while (mask) {
    int z = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = z - k;
    for (; run >= 16; run -= 16) putSymbol(w, ac[SymbolZrl], 0, 0);
    k = z + 1;
    if constexpr (std::is_same<Block, CompactBlock>::value) {
      if (block.smallValue()) {  // the symbol's code and the value's bits in one look-up
        uint32_t e = joined[run << 8 | *block.next++];
        w.absent |= e;
        uint64_t bits = e >> 8;
        int length = int(e & JoinedLengthMask);
        // The next coefficient, of a short run and a one-byte value, joins this one in one write.
        if (mask) {
          int next = __builtin_ctzll(mask);
          int nextRun = next - k;
          if (nextRun < 16 && block.smallValue()) {
            mask &= mask - 1;
            k = next + 1;
            uint32_t f = joined[nextRun << 8 | *block.next++];
            w.absent |= f;
            int nextLength = int(f & JoinedLengthMask);
            bits = bits << nextLength | (f >> 8);
            length += nextLength;
          }
        }
        putBits(w, bits, length);
        continue;
      }
    }
    int32_t v = block.value(z, s);
    putSymbol(w, ac[((run & 15) << 4) | (s & 15)], v, s);
  }
  if (k < 64) putSymbol(w, ac[SymbolEob], 0, 0);
}

// The blocks of one MCU in coding order (or a group of McuBlockLimit of them), with their
// component's predictor and tables.
template <typename Pointer>
struct McuBlocks {
  int count;
  Pointer block[McuBlockLimit];
  int32_t* predictor[McuBlockLimit];
  const Code* dc[McuBlockLimit];
  const Code* ac[McuBlockLimit];
  const uint32_t* joined[McuBlockLimit];
};

// For each run of 0..15 zeros and one-byte stored value: the symbol's code and the value's bits.
void buildJoinedTable(uint32_t* joined, const Code* ac) {
  for (int run = 0; run < 16; ++run) {
    for (int byte = 0; byte < 256; ++byte) {
      int32_t v = static_cast<int8_t>(byte);
      int size = magnitudeCategory(v);
      Code code = ac[run << 4 | size];
      uint32_t length = code & CodeLengthMask;
      uint32_t bits = (code >> 8) << size | magnitudeBits(v, size);
      joined[run << 8 | byte] = (code & CodeAbsent) ? JoinedAbsent : bits << 8 | (length + size);
    }
  }
}

// A function of its own, with the writer in registers: inlined, the loop ran short of them.
template <typename Block, typename Pointer>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void encodeMcu(ScanWriter& io, const McuBlocks<Pointer>& mcu) {
  ScanWriter w = io;
  makeRoom(w);
  for (int i = 0; i < mcu.count; ++i)
    encodeBlockWith(w, Block(mcu.block[i]), *mcu.predictor[i], mcu.dc[i], mcu.ac[i], mcu.joined[i]);
  io = w;
}

// The same walk, counting the symbols instead of writing them.
template <typename Block>
void countBlockSymbols(Block block, int32_t& predictor, int64_t* dc, int64_t* ac) {
  uint64_t mask = block.acMask;
  int32_t diff = block.dc - predictor;
  predictor = block.dc;
  ++dc[magnitudeCategory(diff)];
  int k = 1;
  while (mask) {
    int z = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = z - k;
    for (; run >= 16; run -= 16) ++ac[SymbolZrl];
    int s;
    block.value(z, s);
    ++ac[((run & 15) << 4) | (s & 15)];
    k = z + 1;
  }
  if (k < 64) ++ac[SymbolEob];
}

// Replaces a table that lacks a code for a counted symbol: the symbols by falling count (equal
// counts in rising symbol order) get the template's code lengths. False when it cannot be rebuilt.
bool replaceTableIfNeeded(JpegFile* file, int slot, const int64_t counts[256]) {
  HuffmanTable& table = file->huffman[slot];
  bool missing = false;
  for (int i = 0; i < 256; ++i) {
    table.frequency[i].count = counts[i] > INT32_MAX ? INT32_MAX : static_cast<int32_t>(counts[i]);
    table.frequency[i].symbol = i;
    if (counts[i] > 0 && table.codes[i].length == 0) missing = true;
  }
  if (!missing) return true;
  // Stable insertion sort by count, largest first.
  HuffmanFrequency* f = table.frequency;
  for (int i = 1; i < 256; ++i) {
    HuffmanFrequency e = f[i];
    int j = i;
    for (; j > 0 && f[j - 1].count < e.count; --j) f[j] = f[j - 1];
    f[j] = e;
  }
  int n = 0;
  while (n < 256 && f[n].count > 0) {
    table.symbols[n] = static_cast<uint8_t>(f[n].symbol);
    ++n;
  }
  table.symbolCount = n;
  int remaining = n;
  for (int L = 0; L < 16; ++L) {
    int c = remaining < ReplacementCodeLengths[L] ? remaining : ReplacementCodeLengths[L];
    table.counts[L] = static_cast<uint8_t>(c);
    remaining -= c;
  }
  if (!buildHuffmanTable(file, slot, table.counts, table.symbols)) {
    file->error = JpegErrorValue;
    return false;
  }
  return true;
}

}  // namespace


namespace {

// An output pass into `stream` or `band` (one of them set), or a statistics pass (neither).
ScanEncoder* createEncoder(JpegFile* file, FILE* stream, BandOutput* band, int ns,
                           const ScanComponent scanComponents[ScanComponentSlots]) {
  const bool outputPass = stream || band;
  ScanEncoder* e = static_cast<ScanEncoder*>(std::calloc(1, sizeof(ScanEncoder)));
  if (!e) {
    file->error = JpegErrorValue;
    return nullptr;
  }
  e->file = file;
  e->statisticsPass = !outputPass;
  e->ns = ns;
  for (int p = 0; p < ns && p < ScanComponentSlots; ++p) e->components[p] = scanComponents[p];
  e->restartInterval = file->restartInterval;
  e->writer = ScanWriter{stream, band, nullptr, 0, 0, 64, false, 0};
  if (outputPass) {
    for (int slot = 0; slot < HuffmanSlotCount; ++slot) {
      for (int i = 0; i < 256; ++i) {
        const HuffmanCode& c = file->huffman[slot].codes[i];
        int length = c.length > 16 ? 16 : c.length;
        e->codes[slot][i] = packCode(uint32_t(c.code) & ((1u << length) - 1), length);
      }
    }
    for (int p = 0; p < ns && p < ScanComponentSlots; ++p) {
      const int slot = scanComponents[p].acTable & 3;
      if (!e->joined[slot][0]) buildJoinedTable(e->joined[slot], e->codes[scanComponents[p].acTable]);
    }
    e->writer.chunk = static_cast<uint8_t*>(std::malloc(OutputChunkSize));
    if (!e->writer.chunk) {
      file->error = JpegErrorValue;
      std::free(e);
      return nullptr;
    }
  }
  return e;
}

}  // namespace

ScanEncoder* beginScanEncoding(JpegFile* file, FILE* stream, int ns,
                               const ScanComponent scanComponents[ScanComponentSlots]) {
  return createEncoder(file, stream, nullptr, ns, scanComponents);
}

namespace scanbits {

void writeRestart(ScanEncoder* e, ScanWriter& w) {
  e->sinceRestart = 0;
  if (!e->statisticsPass) {
    if (w.band && !w.band->hasMarker) {  // what comes before it depends on the bits before the band
      BandOutput& b = *w.band;
      b.headCount = writeWholeBytes(w);
      b.headBits = uint32_t(w.pending) & ((1u << b.headCount) - 1);
      b.headEnd = b.bytes.size() + w.used;
      b.hasMarker = true;
      padToByte(w);
      b.markerAt = b.bytes.size() + w.used;
    }
    padToByte(w);
    w.chunk[w.used++] = 0xFF;
    w.chunk[w.used++] = static_cast<uint8_t>(0xD0 + e->restartNumber);
    e->restartNumber = (e->restartNumber + 1) & 7;
  }
  std::memset(e->predictors, 0, sizeof e->predictors);
}

}  // namespace scanbits

namespace {

// Codes one output MCU row, finding block (by, bx) of component p in the row's MCU `column` through
// locate(p, column, by, bx); Block is how such a block is read. before(column) runs ahead of each
// MCU (the store's prefetch).
template <typename Block, typename Locate, typename Before>
void encodeRow(ScanEncoder* e, Locate locate, Before before) {
  typedef decltype(locate(0, 0, 0, 0)) Pointer;
  ScanWriter w = e->writer;  // a local, kept in registers
  for (int32_t column = 0; column < e->file->mcuColumns; ++column) {
    before(column);
    restartOutputIfDue(e, w);
    if (e->statisticsPass) {
      for (int p = 0; p < e->ns; ++p) {
        const ScanComponent& sc = e->components[p];
        for (int32_t by = 0; by < sc.v; ++by)
          for (int32_t bx = 0; bx < sc.h; ++bx)
            countBlockSymbols(Block(locate(p, column, by, bx)), e->predictors[p], e->counts[sc.dcTable],
                              e->counts[sc.acTable]);
      }
    } else {
      McuBlocks<Pointer> mcu;
      mcu.count = 0;
      for (int p = 0; p < e->ns; ++p) {
        const ScanComponent& sc = e->components[p];
        for (int32_t by = 0; by < sc.v; ++by) {
          for (int32_t bx = 0; bx < sc.h; ++bx) {
            if (mcu.count == McuBlockLimit) {  // sampling factors beyond the baseline's: in groups
              encodeMcu<Block>(w, mcu);
              mcu.count = 0;
            }
            mcu.block[mcu.count] = locate(p, column, by, bx);
            mcu.predictor[mcu.count] = &e->predictors[p];
            mcu.dc[mcu.count] = e->codes[sc.dcTable];
            mcu.ac[mcu.count] = e->codes[sc.acTable];
            mcu.joined[mcu.count] = e->joined[sc.acTable & 3];
            ++mcu.count;
          }
        }
      }
      encodeMcu<Block>(w, mcu);
    }
    ++e->sinceRestart;
  }
  e->writer = w;
}

// A rotation takes its blocks from far apart in the store: the index entries of an MCU some columns
// ahead, and the blocks of a nearer one, are asked for early, so that they are in the cache in time.
enum : int32_t { PrefetchIndexMcus = 12, PrefetchBlockMcus = 6, PrefetchLineLimit = 32 };

}  // namespace

void encodeMcuRow(ScanEncoder* e, int32_t row, const BlockPlane planes[ScanComponentSlots],
                  const int32_t firstBlockRow[ScanComponentSlots]) {
  encodeRow<DenseBlock>(
      e,
      [&](int p, int32_t column, int32_t by, int32_t bx) -> const int16_t* {
        const ScanComponent& sc = e->components[p];
        int64_t blockRow = int64_t(row) * sc.v + by - firstBlockRow[p];
        return planes[p].blocks + (blockRow * planes[p].blockColumns + int64_t(column) * sc.h + bx) * 64;
      },
      [](int32_t) {});
}

void encodeStoredMcuRow(ScanEncoder* e, int32_t row, const CoefficientStore* store) {
  int32_t columns = e->file->mcuColumns;
  encodeRow<CompactBlock>(
      e,
      [&](int p, int32_t column, int32_t by, int32_t bx) -> const uint8_t* {
        int64_t first = storedMcuIndex(store, row, column);
        return storedBlockAt(store, first + store->withinMcu[p][by * e->components[p].h + bx]);
      },
      [&](int32_t column) {
        if (column + PrefetchIndexMcus < columns) {
          int64_t first = storedMcuIndex(store, row, column + PrefetchIndexMcus);
          __builtin_prefetch(store->blockOffset + first);
          __builtin_prefetch(store->groupStart + first / StoreGroupBlocks);
        }
        if (column + PrefetchBlockMcus < columns) {
          // Every cache line of the MCU's blocks, which lie one after another (where a chunk ends
          // among them, those of its last block).
          int64_t first = storedMcuIndex(store, row, column + PrefetchBlockMcus);
          uintptr_t from = reinterpret_cast<uintptr_t>(storedBlockAt(store, first));
          uintptr_t last = reinterpret_cast<uintptr_t>(storedBlockAt(store, first + store->blocksPerMcu - 1));
          if (last < from || last - from > 64 * PrefetchLineLimit) from = last;
          for (uintptr_t p = from; p <= last + 64; p += 64) __builtin_prefetch(reinterpret_cast<const void*>(p));
        }
      });
}

bool encoderLacksCode(const ScanEncoder* e) { return (e->writer.absent & CodeAbsent) != 0; }

ScanEncoder* beginBandEncoding(JpegFile* file, BandOutput* output, int ns,
                               const ScanComponent scanComponents[ScanComponentSlots], int64_t firstMcu,
                               const int32_t predictors[ScanComponentSlots]) {
  ScanEncoder* e = createEncoder(file, nullptr, output, ns, scanComponents);
  if (!e) return nullptr;
  for (int p = 0; p < ScanComponentSlots; ++p) e->predictors[p] = predictors[p];
  if (e->restartInterval > 0 && firstMcu > 0) {
    e->sinceRestart = static_cast<int32_t>((firstMcu - 1) % e->restartInterval) + 1;
    e->restartNumber = static_cast<int>(((firstMcu - 1) / e->restartInterval) & 7);
  }
  return e;
}

bool endBandEncoding(ScanEncoder* e) {
  bool ok = !e->writer.failed;
  if (e->writer.band) {
    BandOutput& b = *e->writer.band;
    b.tailCount = writeWholeBytes(e->writer);
    b.tailBits = uint32_t(e->writer.pending) & ((1u << b.tailCount) - 1);
    flushChunk(e->writer);
    b.lacksCode = encoderLacksCode(e);
    ok = !e->writer.failed;
    if (!ok) e->file->error = JpegErrorValue;  // memory ran short
  }
  abandonScanEncoding(e);
  return ok;
}

void addSymbolCounts(ScanEncoder* into, const ScanEncoder* from) {
  for (int slot = 0; slot < HuffmanSlotCount; ++slot)
    for (int i = 0; i < 256; ++i) into->counts[slot][i] += from->counts[slot][i];
}

int32_t storedDc(const CoefficientStore* store, const ScanComponent& sc, int p, int32_t row, int32_t column,
                 int32_t by, int32_t bx) {
  int64_t first = storedMcuIndex(store, row, column);
  return CompactBlock(storedBlockAt(store, first + store->withinMcu[p][by * sc.h + bx])).dc;
}

void abandonScanEncoding(ScanEncoder* e) {
  if (!e) return;
  std::free(e->writer.chunk);
  std::free(e);
}

bool endScanEncoding(ScanEncoder* e) {
  if (!e) return false;
  bool ok = true;
  JpegFile* file = e->file;
  if (e->statisticsPass) {
    for (int slot = 0; slot < HuffmanSlotCount && ok; ++slot)
      if (file->huffman[slot].defined) ok = replaceTableIfNeeded(file, slot, e->counts[slot]);
  } else {
    padToByte(e->writer);
    flushChunk(e->writer);
    if (e->writer.failed) {
      file->error = JpegErrorWrite;  // the destination cannot be written (disk full)
      ok = false;
    }
    std::free(e->writer.chunk);
  }
  std::free(e);
  return ok;
}

bool encodeScan(JpegFile* file, FILE* stream, bool statisticsPass, int ns,
                const ScanComponent scanComponents[ScanComponentSlots], const CoefficientStore* store) {
  int64_t blocks = int64_t(file->mcuColumns) * file->mcuRows * store->blocksPerMcu;
  if (ns < 1 || ns != store->ns || blocks != int64_t(store->keptColumns) * store->keptRows * store->blocksPerMcu ||
      store->blockCount != int64_t(store->mcuColumns) * store->mcuRows * store->blocksPerMcu) {
    file->error = JpegErrorValue;  // the store holds another scan than the geometry describes
    return false;
  }
  int bands = encoderBandCount(file);
  if (bands > 1) {  // on the worker threads; where memory is short for them, serially below
    const int done = statisticsPass ? countSymbolsInBands(file, ns, scanComponents, store, bands)
                                    : encodeOutputInBands(file, stream, ns, scanComponents, store, bands);
    if (done != BandsShortOfMemory) return done > 0;
  }
  ScanEncoder* e = beginScanEncoding(file, statisticsPass ? nullptr : stream, ns, scanComponents);
  if (!e) return false;
  TimelineScope span(TimelineEncode);
  for (int32_t row = 0; row < file->mcuRows; ++row) {
    encodeStoredMcuRow(e, row, store);
    // The count writes nothing: it reports the start of the encoding, so that a caller's window
    // stays served and Cancel is heard while it runs.
    if (statisticsPass ? !reportTransformProgress(file, 1, 0, file->mcuRows)
                       : encoderLacksCode(e) || !reportTransformProgress(file, 1, row, file->mcuRows)) {
      abandonScanEncoding(e);
      return false;
    }
  }
  return endScanEncoding(e);
}
