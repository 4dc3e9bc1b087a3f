// Baseline scan encoding (ITU-T T.81 F.1.2): the planes are Huffman-coded in MCU order of the new
// geometry, with restart markers, 1-bit padding and 0xFF stuffing. A statistics pass first counts the
// symbols and replaces each table that lacks a needed code by one built from a fixed length template.
// Speed: a 64-bit bit accumulator and, per block, a bit mask of the nonzero coefficients.
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "transform/transform.h"
#include "transform/zigzag.h"

namespace {

// Code lengths 1..16 of a replaced table: 255 codes, the last two 16-bit codes (all-ones among them) unused.
const uint8_t ReplacementCodeLengths[16] = {0, 2, 1, 2, 4, 4, 3, 3, 8, 5, 2, 0, 5, 40, 6, 170};

enum : int { SymbolEob = 0x00, SymbolZrl = 0xF0 };
enum : size_t { OutputChunkSize = 1 << 18, OutputChunkMargin = 32 };

inline int magnitudeCategory(int32_t v) {
  if (v == 0) return 0;
  uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
  return 32 - __builtin_clz(a);
}

// The n low bits of a value as written after its symbol (negative values minus one).
inline uint32_t magnitudeBits(int32_t v, int n) {
  if (v < 0) v += (int32_t(1) << n) - 1;
  return static_cast<uint32_t>(v) & ((uint32_t(1) << n) - 1);
}

// The offset of each zig-zag position's coefficient from a tile's first entry, for one plane width.
struct TileOffsets {
  int32_t offset[64];
};

void prepareTileOffsets(TileOffsets* t, int32_t stride) {
  for (int k = 0; k < 64; ++k) t->offset[k] = (NaturalOrder[k] >> 3) * stride + (NaturalOrder[k] & 7);
}

// Copies the block's coefficients into zig-zag order and returns the mask of its nonzero AC positions.
inline uint64_t gatherZigzag(const int16_t* tile, const TileOffsets& t, int16_t zigzag[64]) {
  for (int k = 0; k < 64; ++k) zigzag[k] = tile[t.offset[k]];
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  uint64_t zeros = 0;
  for (int k = 0; k < 64; k += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zigzag + k));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zigzag + k + 8));
    __m128i z = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    zeros |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(z))) << k;
  }
  return ~zeros & ~uint64_t(1);
#else
  uint64_t mask = 0;
  for (int k = 1; k < 64; ++k)
    if (zigzag[k]) mask |= uint64_t(1) << k;
  return mask;
#endif
}

struct Code {
  uint32_t bits;   // the code, masked to its length
  int32_t length;  // 0: the symbol has no code and writes nothing
};

struct ScanWriter {
  FILE* stream;
  uint8_t* chunk;
  size_t used;
  uint64_t pending;  // bits not yet written, right-aligned in the low `count` bits
  int count;
  bool failed;
};

void flushChunk(ScanWriter& w) {
  if (w.used && std::fwrite(w.chunk, 1, w.used, w.stream) != w.used) w.failed = true;
  w.used = 0;
}

inline void writeByte(ScanWriter& w, uint8_t b) {
  w.chunk[w.used++] = b;
  if (b == 0xFF) w.chunk[w.used++] = 0x00;
}

inline void putBits(ScanWriter& w, uint64_t bits, int n) {  // n <= 32
  w.pending = (w.pending << n) | bits;
  w.count += n;
  if (w.count < 32) return;
  if (w.used > OutputChunkSize - OutputChunkMargin) flushChunk(w);
  uint32_t word = static_cast<uint32_t>(w.pending >> (w.count - 32));
  uint32_t inverted = ~word;
  if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {  // no 0xFF byte to stuff
    w.chunk[w.used] = uint8_t(word >> 24);
    w.chunk[w.used + 1] = uint8_t(word >> 16);
    w.chunk[w.used + 2] = uint8_t(word >> 8);
    w.chunk[w.used + 3] = uint8_t(word);
    w.used += 4;
  } else {
    writeByte(w, uint8_t(word >> 24));
    writeByte(w, uint8_t(word >> 16));
    writeByte(w, uint8_t(word >> 8));
    writeByte(w, uint8_t(word));
  }
  w.count -= 32;
}

// Writes the whole bytes and completes a partly filled last byte with 1-bits.
void padToByte(ScanWriter& w) {
  if (w.used > OutputChunkSize - OutputChunkMargin) flushChunk(w);
  while (w.count >= 8) {
    writeByte(w, uint8_t(w.pending >> (w.count - 8)));
    w.count -= 8;
  }
  if (w.count > 0) {
    int fill = 8 - w.count;
    writeByte(w, uint8_t((w.pending << fill) | ((1u << fill) - 1)));
    w.count = 0;
  }
}

inline void putSymbol(ScanWriter& w, const Code& code, int32_t value, int size) {
  putBits(w, (uint64_t(code.bits) << size) | magnitudeBits(value, size), code.length + size);
}

// One block through the output walk: DC difference, then runs of zeros and coefficients in zig-zag
// order, ZRL before a coefficient that follows 16 or more zeros, EOB unless position 63 is nonzero.
void encodeBlock(ScanWriter& w, const int16_t* tile, const TileOffsets& offsets, int32_t& predictor,
                 const Code* dc, const Code* ac) {
  int16_t zigzag[64];
  uint64_t mask = gatherZigzag(tile, offsets, zigzag);
  int32_t diff = zigzag[0] - predictor;
  predictor = zigzag[0];
  int s = magnitudeCategory(diff);
  putSymbol(w, dc[s], diff, s);
  int k = 1;
  while (mask) {
    int z = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = z - k;
    for (; run >= 16; run -= 16) putBits(w, ac[SymbolZrl].bits, ac[SymbolZrl].length);
    int32_t v = zigzag[z];
    s = magnitudeCategory(v);
    putSymbol(w, ac[((run & 15) << 4) | (s & 15)], v, s);
    k = z + 1;
  }
  if (k < 64) putBits(w, ac[SymbolEob].bits, ac[SymbolEob].length);
}

// The same walk, counting the symbols instead of writing them.
void countBlockSymbols(const int16_t* tile, const TileOffsets& offsets, int32_t& predictor, int64_t* dc,
                       int64_t* ac) {
  int16_t zigzag[64];
  uint64_t mask = gatherZigzag(tile, offsets, zigzag);
  int32_t diff = zigzag[0] - predictor;
  predictor = zigzag[0];
  ++dc[magnitudeCategory(diff)];
  int k = 1;
  while (mask) {
    int z = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = z - k;
    for (; run >= 16; run -= 16) ++ac[SymbolZrl];
    int s = magnitudeCategory(zigzag[z]);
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

// The bitwise OR of the magnitudes of a plane's AC coefficients (DC entries left out).
uint32_t acMagnitudes(const CoefficientPlane& plane) {
  uint32_t bits = 0;
  const int16_t* row = plane.coefficients;
#ifdef __SSE2__
  __m128i all = _mm_setzero_si128();
  const __m128i notDc = _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0);
  for (int32_t y = 0; y < plane.height; ++y, row += plane.width) {
    __m128i keep = (y & 7) == 0 ? notDc : _mm_set1_epi16(-1);
    for (int32_t x = 0; x < plane.width; x += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      __m128i magnitude = _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
      all = _mm_or_si128(all, _mm_and_si128(magnitude, keep));
    }
  }
  alignas(16) uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), all);
  for (uint16_t lane : lanes) bits |= lane;
#else
  for (int32_t y = 0; y < plane.height; ++y, row += plane.width)
    for (int32_t x = 0; x < plane.width; ++x) {
      if ((y & 7) == 0 && (x & 7) == 0) continue;
      int32_t v = row[x];
      bits |= static_cast<uint32_t>(v < 0 ? -v : v);
    }
#endif
  return bits;
}

// Without counting: true when no table can lack a code the planes need, so that the statistics pass
// would replace nothing. The DC categories are found exactly along the output order; for AC, the
// largest magnitude category bounds the symbols, and a table with codes for every run at every size
// up to it, EOB and ZRL codes them all.
bool tablesCoverPlanes(const JpegFile* file, int ns, const ScanComponent* sc, const CoefficientPlane* planes) {
  for (int p = 0; p < ns; ++p) {
    const HuffmanTable& ac = file->huffman[sc[p].acTable];
    int maxSize = magnitudeCategory(static_cast<int32_t>(acMagnitudes(planes[p])));
    if (maxSize > 15 || ac.codes[SymbolEob].length == 0) return false;
    if (maxSize > 0 && ac.codes[SymbolZrl].length == 0) return false;
    for (int run = 0; run < 16; ++run)
      for (int size = 1; size <= maxSize; ++size)
        if (ac.codes[(run << 4) | size].length == 0) return false;
  }
  uint32_t needed[HuffmanSlotCount] = {};
  int32_t predictors[ScanComponentSlots] = {0, 0, 0, 0};
  int32_t sinceRestart = 0;
  for (int32_t row = 0; row < file->mcuRows; ++row) {
    for (int32_t column = 0; column < file->mcuColumns; ++column) {
      if (file->restartInterval > 0 && sinceRestart == file->restartInterval) {
        sinceRestart = 0;
        std::memset(predictors, 0, sizeof predictors);
      }
      for (int p = 0; p < ns; ++p) {
        int32_t stride = planes[p].width;
        for (int32_t by = 0; by < sc[p].v; ++by) {
          const int16_t* line =
              planes[p].coefficients + (int64_t(row) * sc[p].v + by) * 8 * stride + int64_t(column) * sc[p].h * 8;
          for (int32_t bx = 0; bx < sc[p].h; ++bx) {
            int32_t dc = line[8 * bx];
            needed[sc[p].dcTable] |= 1u << magnitudeCategory(dc - predictors[p]);
            predictors[p] = dc;
          }
        }
      }
      ++sinceRestart;
    }
  }
  for (int slot = 0; slot < HuffmanSlotCount; ++slot)
    for (int category = 0; category <= 16; ++category)
      if ((needed[slot] >> category & 1) && file->huffman[slot].codes[category].length == 0) return false;
  return true;
}

bool planesFitGeometry(const JpegFile* file, int ns, const ScanComponent* sc, const CoefficientPlane* planes) {
  if (ns < 1 || ns > ScanComponentSlots) return false;
  for (int p = 0; p < ns; ++p) {
    if (!planes[p].coefficients || sc[p].acTable < 0 || sc[p].acTable >= HuffmanSlotCount ||
        sc[p].dcTable < 0 || sc[p].dcTable >= HuffmanSlotCount)
      return false;
    if (int64_t(planes[p].width) != int64_t(8) * sc[p].h * file->mcuColumns ||
        int64_t(planes[p].height) != int64_t(8) * sc[p].v * file->mcuRows)
      return false;
  }
  return true;
}

}  // namespace

bool encodeScan(JpegFile* file, FILE* stream, bool statisticsPass, int ns,
                const ScanComponent scanComponents[ScanComponentSlots],
                const CoefficientPlane planes[ScanComponentSlots]) {
  if (!planesFitGeometry(file, ns, scanComponents, planes)) {
    file->error = JpegErrorValue;
    return false;
  }
  int32_t predictors[ScanComponentSlots] = {0, 0, 0, 0};
  int32_t restartInterval = file->restartInterval;
  int32_t sinceRestart = 0;
  int restartNumber = 0;

  int64_t (*counts)[256] = nullptr;
  Code codes[HuffmanSlotCount][256];
  ScanWriter w{stream, nullptr, 0, 0, 0, false};
  if (statisticsPass && tablesCoverPlanes(file, ns, scanComponents, planes)) return true;
  if (statisticsPass) {
    counts = static_cast<int64_t(*)[256]>(std::calloc(HuffmanSlotCount, sizeof *counts));
    if (!counts) {
      file->error = JpegErrorValue;
      return false;
    }
  } else {
    for (int slot = 0; slot < HuffmanSlotCount; ++slot) {
      for (int i = 0; i < 256; ++i) {
        const HuffmanCode& c = file->huffman[slot].codes[i];
        int length = c.length > 16 ? 16 : c.length;
        codes[slot][i] = Code{uint32_t(c.code) & ((1u << length) - 1), length};
      }
    }
    w.chunk = static_cast<uint8_t*>(std::malloc(OutputChunkSize));
    if (!w.chunk) {
      file->error = JpegErrorValue;
      return false;
    }
  }

  TileOffsets offsets[ScanComponentSlots];
  for (int p = 0; p < ns; ++p) prepareTileOffsets(&offsets[p], planes[p].width);

  bool ok = true;
  for (int32_t row = 0; row < file->mcuRows && ok; ++row) {
    for (int32_t column = 0; column < file->mcuColumns; ++column) {
      if (restartInterval > 0 && sinceRestart == restartInterval) {
        sinceRestart = 0;
        if (!statisticsPass) {
          padToByte(w);
          w.chunk[w.used++] = 0xFF;
          w.chunk[w.used++] = static_cast<uint8_t>(0xD0 + restartNumber);
          restartNumber = (restartNumber + 1) & 7;
        }
        std::memset(predictors, 0, sizeof predictors);
      }
      for (int p = 0; p < ns; ++p) {
        const ScanComponent& sc = scanComponents[p];
        int32_t stride = planes[p].width;
        for (int32_t by = 0; by < sc.v; ++by) {
          const int16_t* line =
              planes[p].coefficients + (int64_t(row) * sc.v + by) * 8 * stride + int64_t(column) * sc.h * 8;
          for (int32_t bx = 0; bx < sc.h; ++bx) {
            const int16_t* tile = line + 8 * bx;
            if (statisticsPass)
              countBlockSymbols(tile, offsets[p], predictors[p], counts[sc.dcTable], counts[sc.acTable]);
            else
              encodeBlock(w, tile, offsets[p], predictors[p], codes[sc.dcTable], codes[sc.acTable]);
          }
        }
      }
      ++sinceRestart;
    }
    if (!statisticsPass && file->ProgressCallback &&
        !file->ProgressCallback(file->progressUser, 1, static_cast<int>(int64_t(row) * 100 / file->mcuRows))) {
      file->error = JpegErrorAborted;
      ok = false;
    }
  }

  if (statisticsPass) {
    for (int slot = 0; slot < HuffmanSlotCount && ok; ++slot)
      if (file->huffman[slot].defined) ok = replaceTableIfNeeded(file, slot, counts[slot]);
    std::free(counts);
    return ok;
  }
  if (ok) {
    padToByte(w);
    flushChunk(w);
    if (w.failed) {
      file->error = JpegErrorOpenImage;  // the destination cannot be written (disk full)
      ok = false;
    }
  }
  std::free(w.chunk);
  return ok;
}
