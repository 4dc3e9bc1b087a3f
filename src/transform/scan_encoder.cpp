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

// Bit i set when the coefficient at natural index i of the tile is nonzero.
inline uint64_t nonzeroCoefficients(const int16_t* tile, int32_t stride) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int row = 0; row < 8; row += 2) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + row * stride));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + (row + 1) * stride));
    __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    uint32_t nonzero = ~static_cast<uint32_t>(_mm_movemask_epi8(zeros)) & 0xFFFFu;
    mask |= uint64_t(nonzero) << (8 * row);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      if (tile[row * stride + column]) mask |= uint64_t(1) << (8 * row + column);
  return mask;
#endif
}

// The AC coefficients of a tile in zig-zag order, as a bit mask of positions 1..63.
inline uint64_t nonzeroZigzag(const int16_t* tile, int32_t stride) {
  uint64_t natural = nonzeroCoefficients(tile, stride) & ~uint64_t(1);
  uint64_t zigzag = 0;
  while (natural) {
    zigzag |= uint64_t(1) << ZigzagOrder[__builtin_ctzll(natural)];
    natural &= natural - 1;
  }
  return zigzag;
}

inline int16_t coefficientAt(const int16_t* tile, int32_t stride, int zigzag) {
  int natural = NaturalOrder[zigzag];
  return tile[(natural >> 3) * stride + (natural & 7)];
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
void encodeBlock(ScanWriter& w, const int16_t* tile, int32_t stride, int32_t& predictor, const Code* dc,
                 const Code* ac) {
  int32_t diff = tile[0] - predictor;
  predictor = tile[0];
  int s = magnitudeCategory(diff);
  putSymbol(w, dc[s], diff, s);
  uint64_t mask = nonzeroZigzag(tile, stride);
  int k = 1;
  while (mask) {
    int z = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = z - k;
    for (; run >= 16; run -= 16) putBits(w, ac[SymbolZrl].bits, ac[SymbolZrl].length);
    int32_t v = coefficientAt(tile, stride, z);
    s = magnitudeCategory(v);
    putSymbol(w, ac[((run & 15) << 4) | (s & 15)], v, s);
    k = z + 1;
  }
  if (k < 64) putBits(w, ac[SymbolEob].bits, ac[SymbolEob].length);
}

// The same walk, counting the symbols instead of writing them.
void countBlockSymbols(const int16_t* tile, int32_t stride, int32_t& predictor, int64_t* dc, int64_t* ac) {
  int32_t diff = tile[0] - predictor;
  predictor = tile[0];
  ++dc[magnitudeCategory(diff)];
  uint64_t mask = nonzeroZigzag(tile, stride);
  int k = 1;
  while (mask) {
    int z = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = z - k;
    for (; run >= 16; run -= 16) ++ac[SymbolZrl];
    int s = magnitudeCategory(coefficientAt(tile, stride, z));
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
              countBlockSymbols(tile, stride, predictors[p], counts[sc.dcTable], counts[sc.acTable]);
            else
              encodeBlock(w, tile, stride, predictors[p], codes[sc.dcTable], codes[sc.acTable]);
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
