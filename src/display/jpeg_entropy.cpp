// Huffman decoding of scans (T.81 F.2.2 sequential, G.1.2 progressive): lookahead tables, the
// bit reader, block decoding (AC coefficients that the output size does not use are passed
// over, not decoded), and the MCU loop with restart intervals. A damaged or truncated
// scan stops at the failing MCU (or resumes at the next restart marker); what is not decoded
// keeps zero coefficients, which the inverse DCT turns into neutral grey. A run that passes a
// block's last coefficient is read on as common decoders read it (its magnitude bits taken, the
// coefficient on the last place), so the rest of the scan stays in step; the file counts as damaged.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "display/jpeg_decoder_internal.h"
#include "jpeg/entropy_search.h"

namespace jpegdec {

namespace {

// skipAc: every code that the window holds, with its magnitude bits, up to and including an end
// of block. The last one's magnitude may reach past the window (its code may not); all together
// they take at most what the bit buffer holds for sure, 16 bits in the 32-bit build.
void buildSkipTable(HuffmanTable* t) {
  const int maxBits = sizeof(uintptr_t) >= 8 ? HuffmanFastBits + 15 : 16;
  const int windowMask = (1 << HuffmanSkipBits) - 1;
  for (int idx = 0; idx < (1 << HuffmanSkipBits); ++idx) {
    int used = 0, advance = 0;
    bool end = false;
    while (!end && used < HuffmanSkipBits && advance < 64) {
      int entry = t->fast[((idx << used) & windowMask) >> (HuffmanSkipBits - HuffmanFastBits)];
      int len = entry >> 8, rs = entry & 0xFF, size = rs & 15;
      if (!entry || len > HuffmanSkipBits - used || used + len + size > maxBits) break;
      used += len + size;
      if (size == 0 && (rs >> 4) != 15) {
        end = true;
        advance += 1;  // an end of block is read only while k < 64, as if it took a place
      } else {
        advance += (rs >> 4) + 1;
      }
    }
    const int skip = used ? (end ? (int)HuffmanSkipEnd : 0) | (advance << 5) | used : (int)HuffmanSkipNone;
    t->skipAc[idx] = (uint16_t)skip;
  }
}

// The run, size and value of the whole code-plus-magnitude at the top of `idx` (of `window`
// bits), through the fast table; false when it does not fit.
bool symbolInWindow(const HuffmanTable& t, int idx, int window, int* bits, int* rs, int* value) {
  int entry = t.fast[(idx << (HuffmanFastBits - window)) & ((1 << HuffmanFastBits) - 1)];
  int len = entry >> 8, size = (entry & 0xFF) & 15;
  if (!entry || len + size > window) return false;
  int magnitude = (idx >> (window - len - size)) & ((1 << size) - 1);
  *bits = len + size;
  *rs = entry & 0xFF;
  *value = size == 0 ? 0 : (magnitude < (1 << (size - 1)) ? magnitude - ((1 << size) - 1) : magnitude);
  return true;
}

// pairAc: the first symbol of the window and the one after it where it fits whole. A second
// symbol is taken only after a coefficient or a run of sixteen zeros, and counts its places
// (an end of block one) so that it is read only where the block goes on past the first.
void buildPairTable(HuffmanTable* t) {
  const int window = HuffmanFastBits;
  for (int idx = 0; idx < (1 << window); ++idx) {
    int bits, rs, value;
    if (!symbolInWindow(*t, idx, window, &bits, &rs, &value)) {
      t->pairAc[idx] = HuffmanPairNone;
      continue;
    }
    if ((rs & 15) == 0 && (rs >> 4) != 15) {  // an end of block alone
      t->pairAc[idx] = HuffmanPairEnd | (1 << 6) | (uint64_t)bits;
      continue;
    }
    int place = rs >> 4, advance = place + 1, secondPlace = place, secondValue = value;
    bool end = false;
    int bits2, rs2, value2;
    if (bits < window && symbolInWindow(*t, idx & ((1 << (window - bits)) - 1), window - bits, &bits2, &rs2, &value2)) {
      bits += bits2;
      if ((rs2 & 15) == 0 && (rs2 >> 4) != 15) {
        end = true;
        advance += 1;
      } else {
        secondPlace = advance + (rs2 >> 4);
        secondValue = value2;
        advance = secondPlace + 1;
      }
    }
    t->pairAc[idx] = (uint64_t)bits | (uint64_t)advance << 6 | (end ? (uint64_t)HuffmanPairEnd : 0) |
                     (uint64_t)secondPlace << 16 | (uint64_t)place << 24 | (uint64_t)(uint16_t)value << 32 |
                     (uint64_t)(uint16_t)secondValue << 48;
  }
}

}  // namespace

bool buildHuffmanTable(HuffmanTable* t, const uint8_t counts[16], const uint8_t* symbols,
                       int symbolCount, bool isAc) {
  std::memset(t->fast, 0, sizeof t->fast);
  std::memset(t->fastAc, 0, sizeof t->fastAc);
  // Until prepareScanTables fills them, every lookup of these goes the long way, and right.
  std::fill(std::begin(t->skipAc), std::end(t->skipAc), HuffmanSkipNone);
  std::fill(std::begin(t->pairAc), std::end(t->pairAc), (uint64_t)HuffmanPairNone);
  std::memset(t->symbols, 0, sizeof t->symbols);
  std::memcpy(t->symbols, symbols, (size_t)symbolCount);
  t->defined = false;
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    t->valueOffset[len] = k - (int32_t)code;
    if (code + counts[len - 1] > (1u << len)) return false;  // over-subscribed
    for (int i = 0; i < counts[len - 1]; ++i, ++k, ++code) {
      if (len <= HuffmanFastBits) {
        int first = (int)(code << (HuffmanFastBits - len));
        int span = 1 << (HuffmanFastBits - len);
        for (int j = 0; j < span; ++j) t->fast[first + j] = (uint16_t)((len << 8) | symbols[k]);
      }
    }
    t->maxCode[len] = code << (16 - len);
    code <<= 1;
  }
  t->maxCode[17] = 0xFFFFFFFFu;
  if (k != symbolCount) return false;
  // AC: run, size and value of the coefficient in one lookup when code and value bits both fit;
  // DC: the difference alike.
  for (int idx = 0; idx < (1 << HuffmanFastBits); ++idx) {
    int bits, rs, value;
    if (!isAc && (t->fast[idx] & 0xFF) > 15) continue;  // no DC category: refused where it is read
    if (!symbolInWindow(*t, idx, HuffmanFastBits, &bits, &rs, &value)) continue;
    if (!isAc) t->fastAc[idx] = value * 65536 + bits;
    else if ((rs & 15) == 0 && (rs >> 4) != 15) t->fastAc[idx] = (HuffmanFastAcEnd << 8) + bits;
    else if ((rs & 15) != 0) t->fastAc[idx] = value * 65536 + ((rs >> 4) << 8) + bits;
  }
  t->skipBuilt = t->pairBuilt = false;
  t->defined = true;
  return true;
}

void prepareScanTables(Frame* f, bool passOverEvery) {
  for (int i = 0; i < f->scanCount; ++i) {
    const Component& c = f->comp[f->scanComp[i]];
    HuffmanTable& t = f->acTables[c.acTable];
    if (!t.defined) continue;
    if ((c.dcOnly || passOverEvery) && !t.skipBuilt) {
      buildSkipTable(&t);
      t.skipBuilt = true;
    }
    if (sizeof(uintptr_t) >= 8 && !c.dcOnly && !f->progressive && !t.pairBuilt) {
      buildPairTable(&t);
      t.pairBuilt = true;
    }
  }
}

namespace {

using BitWord = uintptr_t;
enum : int { BitWordBits = (int)sizeof(BitWord) * 8 };
enum : bool { BitWordWide = BitWordBits == 64 };
enum : BitWord {
  BitWordEveryByte01 = ~(BitWord)0 / 255,        // 0x0101...01
  BitWordEveryByte80 = BitWordEveryByte01 << 7,  // 0x8080...80
};

// The bytes of `word` as loaded from memory, first byte on top.
inline BitWord toBigEndian(BitWord word) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (BitWordWide) return (BitWord)__builtin_bswap64((uint64_t)word);
  return (BitWord)__builtin_bswap32((uint32_t)word);
#else
  uint8_t b[sizeof(BitWord)];
  std::memcpy(b, &word, sizeof b);
  BitWord v = 0;
  for (size_t i = 0; i < sizeof b; ++i) v = (v << 8) | b[i];
  return v;
#endif
}

// Loads bytes until no whole byte fits (at least 56 bits, or 24 in the 32-bit build, are
// buffered); past a marker or the end, zero bits.
// A word without a 0xFF among its bytes goes in at once, whole: the bits below `count` then
// hold the start of the next byte, which is what any later load puts there again.
inline void refill(BitReader& r) {
  if (!r.atMarker && r.end - r.pos >= (ptrdiff_t)sizeof(BitWord)) {
    BitWord word;
    std::memcpy(&word, r.pos, sizeof word);
    BitWord inverted = ~word;
    if (((inverted - BitWordEveryByte01) & ~inverted & BitWordEveryByte80) == 0) {
      r.bits |= toBigEndian(word) >> r.count;
      r.pos += (BitWordBits - 1 - r.count) >> 3;
      r.count |= BitWordBits - 8;  // plus the whole bytes that fitted
      return;
    }
  }
  while (r.count <= BitWordBits - 8) {
    BitWord byte = 0;
    if (r.atMarker) {
      r.padding += 8;
    } else if (r.pos >= r.end) {
      r.atMarker = true;
      continue;
    } else if (*r.pos != 0xFF) {
      byte = *r.pos++;
    } else if (r.pos + 1 < r.end && r.pos[1] == 0x00) {
      byte = 0xFF;
      r.pos += 2;
    } else {
      r.atMarker = true;
      continue;
    }
    r.bits |= byte << (BitWordBits - 8 - r.count);
    r.count += 8;
  }
}

// After ensureBits at least 32 bits are buffered (a symbol and its magnitude bits), or 16 in the
// 32-bit build (a symbol); there ensureMagnitude tops up before the bits that follow a symbol.
inline void ensureBits(BitReader& r) {
  if (r.count < (BitWordWide ? 32 : 16)) refill(r);
}

inline void ensureMagnitude(BitReader& r) {
  if (!BitWordWide && r.count < 16) refill(r);
}

inline void consume(BitReader& r, int n) {
  r.bits <<= n;
  r.count -= n;
}

inline int peekBits(const BitReader& r, int n) { return (int)(r.bits >> (BitWordBits - n)); }

inline int getBits(BitReader& r, int n) {  // n 1..16, buffer ensured
  int v = peekBits(r, n);
  consume(r, n);
  return v;
}

inline int getBit(BitReader& r) {
  if (r.count < 1) refill(r);
  return getBits(r, 1);
}

// The signed value of `size` magnitude bits (T.81 F.2.2.1 EXTEND).
inline int receiveExtend(BitReader& r, int size) {
  int v = getBits(r, size);
  return v < (1 << (size - 1)) ? v - ((1 << size) - 1) : v;
}

// One Huffman symbol, or -1 for a code the table does not hold. Needs 16 buffered bits.
inline int decodeSymbol(BitReader& r, const HuffmanTable& t) {
  int entry = t.fast[peekBits(r, HuffmanFastBits)];
  if (entry) {
    consume(r, entry >> 8);
    return entry & 0xFF;
  }
  uint32_t c16 = (uint32_t)peekBits(r, 16);
  int len = HuffmanFastBits + 1;
  while (c16 >= t.maxCode[len]) ++len;
  if (len > 16) return -1;
  consume(r, len);
  return t.symbols[(int)(c16 >> (16 - len)) + t.valueOffset[len]];
}

inline int16_t clampCoef(int v) { return (int16_t)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Sequential block (F.2.2.1-F.2.2.2): the DC difference, then the AC coefficients in zigzag
// order into the (zeroed) block.
inline bool decodeDc(BitReader& r, const HuffmanTable& dc, int& pred, int16_t* coef) {
  ensureBits(r);
  const int32_t fast = dc.fastAc[peekBits(r, HuffmanFastBits)];
  if (fast) {
    consume(r, fast & 255);
    pred = clampCoef(pred + (fast >> 16));
    coef[0] = (int16_t)pred;
    return true;
  }
  int s = decodeSymbol(r, dc);
  if (s < 0 || s > 15) return false;
  ensureMagnitude(r);
  int diff = s ? receiveExtend(r, s) : 0;
  pred = clampCoef(pred + diff);
  coef[0] = (int16_t)pred;
  return true;
}

// One lookup of pairAc (at most 11 bits must be buffered): 1 where the block goes on, 0 where it
// ended, -1 where the next symbol must be read the long way (near the block's end, or a code and
// value longer than the window).
inline int pairWindow(BitReader& r, const HuffmanTable& ac, int& k, int16_t* coef) {
  const uint64_t pair = ac.pairAc[peekBits(r, HuffmanFastBits)];
  const int advance = (int)(pair >> 6) & 127;
  if (k + advance > 64) return -1;  // always for HuffmanPairNone
  consume(r, (int)pair & (BitWordBits - 1));
  coef[NaturalOrder[k + ((pair >> 24) & 63)]] = (int16_t)(pair >> 32);
  coef[NaturalOrder[k + ((pair >> 16) & 63)]] = (int16_t)(pair >> 48);
  if (pair & HuffmanPairEnd) return 0;
  k += advance;
  return 1;
}

// The 64-bit buffer, filled to 56 bits or more, holds three windows: it is filled once for them
// (as for passing over, below).
enum : int { PairsPerFill = 3 };

inline bool decodeBlockWith(BitReader& r, const HuffmanTable& dc, const HuffmanTable& ac, int& pred,
                            int16_t* coef) {
  if (!decodeDc(r, dc, pred, coef)) return false;
  for (int k = 1; k < 64;) {
    if (BitWordWide) {
      refill(r);
      int step = pairWindow(r, ac, k, coef);
      for (int i = 1; i < PairsPerFill && step > 0 && k < 64; ++i) step = pairWindow(r, ac, k, coef);
      if (step > 0) continue;
      if (step == 0) break;
    }
    ensureBits(r);
    // A code longer than the window, or near the block's end: one symbol at a time (always in
    // the 32-bit build, where the 64-bit entries of pairAc cost two of its few registers).
    int32_t fast = ac.fastAc[peekBits(r, HuffmanFastBits)];
    if (fast) {
      int run = (fast >> 8) & 255;
      k += run;
      consume(r, fast & 255);
      if (k > 63) {
        if (run == HuffmanFastAcEnd) break;
        k = 63;
        r.overran = true;
      }
      coef[NaturalOrder[k]] = (int16_t)(fast >> 16);
      ++k;
      continue;
    }
    int rs = decodeSymbol(r, ac);
    if (rs < 0) return false;
    int run = rs >> 4, size = rs & 15;
    if (size == 0) {
      if (run != 15) break;  // end of block
      k += 16;
      continue;
    }
    k += run;
    if (k > 63) {
      k = 63;
      r.overran = true;
    }
    ensureMagnitude(r);
    coef[NaturalOrder[k]] = (int16_t)receiveExtend(r, size);
    ++k;
  }
  return true;
}

// Passes over the codes at the top of the 64-bit buffer (at most 26 bits must be buffered): 1 where
// the block goes on, 0 where it ended, -1 where the next symbol must be read the long way (near
// the block's end, or a code longer than the window).
inline int passWindow(BitReader& r, const HuffmanTable& ac, int& k) {
  const unsigned skip = ac.skipAc[peekBits(r, HuffmanSkipBits)];
  const int advance = (skip >> 5) & 127;
  if (k + advance > 64) return -1;  // always for HuffmanSkipNone
  consume(r, skip & 31);
  if (skip & HuffmanSkipEnd) return 0;
  k += advance;
  return 1;
}

// A block whose output is its DC value alone: the AC coefficients are only passed over, by
// their code lengths and magnitude sizes, as many per lookup as the window holds. The 64-bit
// buffer, filled to 56 bits or more, holds two windows: it is filled once for both, without the
// test of the bits left, whose outcome is too irregular to be foreseen. The 32-bit build keeps
// the plain loop, which its few registers hold.
inline bool decodeBlockDcOnlyWith(BitReader& r, const HuffmanTable& dc, const HuffmanTable& ac, int& pred,
                                  int16_t* coef) {
  if (!decodeDc(r, dc, pred, coef)) return false;
  for (int k = 1; k < 64;) {
    if (BitWordWide) {
      refill(r);
      int step = passWindow(r, ac, k);
      if (step > 0 && k < 64) step = passWindow(r, ac, k);
      if (step > 0) continue;
      if (step == 0) break;
    } else {
      ensureBits(r);
      const unsigned skip = ac.skipAc[peekBits(r, HuffmanSkipBits)];
      const int advance = (skip >> 5) & 127;
      if (k + advance <= 64) {  // never for HuffmanSkipNone
        consume(r, skip & 31);
        if (skip & HuffmanSkipEnd) break;
        k += advance;
        continue;
      }
    }
    ensureBits(r);
    // A code longer than the window, or near the block's end: one symbol at a time.
    int rs = decodeSymbol(r, ac);
    if (rs < 0) return false;
    int run = rs >> 4, size = rs & 15;
    if (size == 0) {
      if (run != 15) break;
      k += 16;
      continue;
    }
    k += run;
    if (k > 63) {
      k = 63;
      r.overran = true;
    }
    ensureMagnitude(r);
    consume(r, size);
    ++k;
  }
  return true;
}

// The two above on a copy of the reader, which the compiler can keep in registers (through the
// caller's reference it would store the bit buffer back after every symbol). Not inlined into
// the MCU loop, whose other state would crowd the loop out of the 32-bit build's few registers.
#if defined(__GNUC__)
#define QM_BLOCK_FUNCTION __attribute__((noinline)) bool
#else
#define QM_BLOCK_FUNCTION bool
#endif

QM_BLOCK_FUNCTION decodeBlock(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac, int& pred,
                                int16_t* coef) {
  BitReader r = reader;
  bool ok = decodeBlockWith(r, dc, ac, pred, coef);
  reader = r;
  return ok;
}

QM_BLOCK_FUNCTION decodeBlockDcOnly(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac,
                                      int& pred, int16_t* coef) {
  BitReader r = reader;
  bool ok = decodeBlockDcOnlyWith(r, dc, ac, pred, coef);
  reader = r;
  return ok;
}

// `count` blocks of one component whose output is their DC value alone, one after another in an
// MCU, on one copy of the reader; stops at the first that fails.
QM_BLOCK_FUNCTION decodeBlocksDcOnly(BitReader& reader, const HuffmanTable& dc, const HuffmanTable& ac, int& pred,
                                       int16_t* const* coefs, int count) {
  BitReader r = reader;
  int p = pred;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) ok = decodeBlockDcOnlyWith(r, dc, ac, p, coefs[i]);
  pred = p;
  reader = r;
  return ok;
}

// Progressive DC scan, first pass or refinement (G.1.2.1).
bool decodeDcProgressive(Frame* f, BitReader& r, Component& c, int16_t* coef) {
  ensureBits(r);
  if (f->ah == 0) {
    int s = decodeSymbol(r, f->dcTables[c.dcTable]);
    if (s < 0 || s > 15) return false;
    ensureMagnitude(r);
    int diff = s ? receiveExtend(r, s) : 0;
    c.dcPred = clampCoef(c.dcPred + diff);
    coef[0] = clampCoef(c.dcPred * (1 << f->al));
  } else if (getBit(r)) {
    coef[0] = (int16_t)(coef[0] | (1 << f->al));
  }
  return true;
}

// Progressive AC scan, first pass (G.1.2.2).
bool decodeAcFirst(Frame* f, BitReader& r, const HuffmanTable& ac, int16_t* coef) {
  if (f->eobRun > 0) {
    --f->eobRun;
    return true;
  }
  for (int k = f->ss; k <= f->se;) {
    ensureBits(r);
    int32_t fast = ac.fastAc[peekBits(r, HuffmanFastBits)];
    if (fast && ((fast >> 8) & 255) != HuffmanFastAcEnd) {  // a coefficient in one lookup
      k += (fast >> 8) & 255;
      consume(r, fast & 255);
      if (k > 63) {
        k = 63;
        r.overran = true;
      }
      coef[NaturalOrder[k]] = clampCoef((fast >> 16) * (1 << f->al));
      ++k;
      continue;
    }
    int rs = decodeSymbol(r, ac);
    if (rs < 0) return false;
    ensureMagnitude(r);
    int run = rs >> 4, size = rs & 15;
    if (size == 0) {
      if (run < 15) {
        f->eobRun = (1 << run) - 1;
        if (run) f->eobRun += getBits(r, run);
        break;
      }
      k += 16;
      continue;
    }
    k += run;
    if (k > 63) {
      k = 63;
      r.overran = true;
    }
    coef[NaturalOrder[k]] = clampCoef(receiveExtend(r, size) * (1 << f->al));
    ++k;
  }
  return true;
}

// Progressive AC scan, refinement (G.1.2.3): one correction bit for every coefficient that is
// already nonzero, new coefficients of magnitude 1 << al placed among the zero ones.
// The correction bit of a coefficient that is already nonzero: a 1 adds p1 to its magnitude
// unless that bit is set already. Without branches, as the bits are as good as random.
inline void refineNonzero(BitReader& r, int16_t* c, int p1) {
  if (r.count < 1) refill(r);
  int bit = peekBits(r, 1);
  consume(r, 1);
  int v = *c;
  int sign = v < 0 ? -1 : 0;
  int step = ((p1 ^ sign) - sign) & -(bit & ((v & p1) == 0));
  *c = clampCoef(v + step);
}

bool decodeAcRefine(Frame* f, BitReader& r, const HuffmanTable& ac, int16_t* coef) {
  const int p1 = 1 << f->al;
  int k = f->ss;
  if (f->eobRun == 0) {
    for (; k <= f->se; ++k) {
      ensureBits(r);
      int rs = decodeSymbol(r, ac);
      if (rs < 0) return false;
      ensureMagnitude(r);
      int run = rs >> 4, size = rs & 15;
      int value = 0;
      if (size) {
        if (size != 1) return false;
        value = getBits(r, 1) ? p1 : -p1;
      } else if (run != 15) {
        f->eobRun = 1 << run;
        if (run) f->eobRun += getBits(r, run);
        break;
      }
      for (; k <= f->se; ++k) {
        int16_t* c = &coef[NaturalOrder[k]];
        if (*c != 0) {
          refineNonzero(r, c, p1);
        } else if (run-- == 0) {
          break;
        }
      }
      if (value) coef[NaturalOrder[k]] = (int16_t)value;
    }
  }
  if (f->eobRun > 0) {
    for (; k <= f->se; ++k) {
      int16_t* c = &coef[NaturalOrder[k]];
      if (*c != 0) refineNonzero(r, c, p1);
    }
    --f->eobRun;
  }
  return true;
}

// A restart marker found in the data (T.81 F.1.2.3, RST0-RST7).
struct RestartSearch {
  const uint8_t* after = nullptr;  // first byte after the marker
  int number = -1;                 // n of RSTn; -1 when a real marker or the end came first
  const uint8_t* stop = nullptr;   // where the search stopped when number is -1
};

// Scans from p for the restart marker of the expected interval or one of the next three. A
// marker that can follow a scan's data (EOI, SOS, DHT, DQT, DRI, DNL, COM) ends the search;
// other 0xFF pairs are damaged data and passed over.
bool endsScan(int code) {
  return code == 0xD9 || code == 0xDA || code == 0xC4 || code == 0xDB || code == 0xDD || code == 0xDC ||
         code == 0xFE;
}

RestartSearch findRestart(const uint8_t* p, const uint8_t* end, int expected) {
  RestartSearch found;
  for (; p + 1 < end; ++p) {
    if (p[0] != 0xFF || p[1] == 0x00 || p[1] == 0xFF) continue;
    if (p[1] >= 0xD0 && p[1] <= 0xD7) {
      // A marker up to three places ahead ends a later interval; one behind is stale.
      if (((p[1] - 0xD0 - expected) & 7) > 3) continue;
      found.after = p + 2;
      found.number = p[1] - 0xD0;
      return found;
    }
    if (endsScan(p[1])) break;
  }
  found.stop = p + 1 < end ? p : end;
  return found;
}

void resetReader(BitReader& r, const uint8_t* pos) {
  r.pos = pos;
  r.bits = 0;
  r.count = 0;
  r.padding = 0;
  r.atMarker = false;
}

// Restart bookkeeping of one scan.
struct RestartState {
  int expected = 0;                      // n of the next RSTn
  int lostAhead = -1;                    // after resync: intervals still lost before resumeAt
  const uint8_t* resumeAt = nullptr;
};

// At a restart interval's end. Resets the predictors; returns true when decoding resumes with
// the next interval, false when that interval is lost as well. Sets dead when the scan's data
// has ended.
bool processRestart(Frame* f, BitReader& r, RestartState& rs, bool intervalDamaged, bool& dead) {
  for (int i = 0; i < f->scanCount; ++i) f->comp[f->scanComp[i]].dcPred = 0;
  f->eobRun = 0;
  if (rs.lostAhead < 0) {
    RestartSearch found = findRestart(r.pos, r.end, rs.expected);
    if (found.number < 0) {  // the data end before the next interval: the rest is missing
      resetReader(r, found.stop);
      r.atMarker = true;
      dead = true;
      f->damaged = true;
      return false;
    }
    int ahead = (found.number - rs.expected) & 7;
    if (ahead != 0 || intervalDamaged) {
      f->damaged = true;
      rs.lostAhead = ahead;
    } else {
      rs.lostAhead = 0;
    }
    rs.resumeAt = found.after;
  }
  rs.expected = (rs.expected + 1) & 7;
  if (rs.lostAhead > 0) {
    --rs.lostAhead;
    return false;
  }
  rs.lostAhead = -1;
  resetReader(r, rs.resumeAt);
  return true;
}

// Decodes one block of a scan into `coef`.
inline bool decodeScanBlock(Frame* f, BitReader& r, Component& c, int16_t* coef) {
  if (!f->progressive) {
    if (c.dcOnly) return decodeBlockDcOnly(r, f->dcTables[c.dcTable], f->acTables[c.acTable], c.dcPred, coef);
    return decodeBlock(r, f->dcTables[c.dcTable], f->acTables[c.acTable], c.dcPred, coef);
  }
  if (f->ss == 0) return decodeDcProgressive(f, r, c, coef);
  if (f->ah == 0) return decodeAcFirst(f, r, f->acTables[c.acTable], coef);
  return decodeAcRefine(f, r, f->acTables[c.acTable], coef);
}

}  // namespace

namespace {

// Where the blocks of one MCU go: block j of the MCU at column mx of the current MCU row is
// rowBase[j] + mx * step[j].
struct McuLayout {
  int count = 0;
  Component* comp[McuMaxBlocks];
  int16_t* rowBase[McuMaxBlocks];
  size_t step[McuMaxBlocks];
  int sameFrom[McuMaxBlocks];  // blocks of the same component from this one on
  bool dcRuns = false;         // a component whose output is its DC value has several blocks
};

void layOutMcuRow(Frame* f, int my, int16_t* const* strips, McuLayout& m) {
  const bool interleaved = f->scanCount > 1;
  m.count = 0;
  m.dcRuns = false;
  for (int i = 0; i < f->scanCount; ++i) {
    Component& c = f->comp[f->scanComp[i]];
    const int bw = interleaved ? c.h : 1, bh = interleaved ? c.v : 1;
    for (int by = 0; by < bh; ++by) {
      for (int bx = 0; bx < bw; ++bx) {
        int16_t* row = strips ? strips[f->scanComp[i]] + (size_t)by * c.blocksW * 64
                              : c.coefs.data() + (size_t)(my * bh + by) * c.blocksW * 64;
        m.comp[m.count] = &c;
        m.rowBase[m.count] = row + (size_t)bx * 64;
        m.step[m.count] = (size_t)bw * 64;
        m.sameFrom[m.count] = bw * bh - (by * bw + bx);
        if (c.dcOnly && bw * bh > 1) m.dcRuns = true;
        ++m.count;
      }
    }
  }
}

// One MCU of a sequential scan.
inline bool decodeSequentialMcu(Frame* f, BitReader& r, const McuLayout& m, int mx) {
  for (int j = 0; j < m.count; ++j) {
    Component& c = *m.comp[j];
    int16_t* block = m.rowBase[j] + (size_t)mx * m.step[j];
    const HuffmanTable& dc = f->dcTables[c.dcTable];
    const HuffmanTable& ac = f->acTables[c.acTable];
    bool ok = c.dcOnly ? decodeBlockDcOnly(r, dc, ac, c.dcPred, block) : decodeBlock(r, dc, ac, c.dcPred, block);
    if (!ok) return false;
  }
  return true;
}

// The same where a component whose output is its DC value has several blocks in the MCU: those
// go in one call (a separate loop, so that full-size decoding keeps the plain one).
inline bool decodeSequentialMcuDcRuns(Frame* f, BitReader& r, const McuLayout& m, int mx) {
  for (int j = 0; j < m.count;) {
    Component& c = *m.comp[j];
    const HuffmanTable& dc = f->dcTables[c.dcTable];
    const HuffmanTable& ac = f->acTables[c.acTable];
    if (c.dcOnly) {
      int16_t* blocks[McuMaxBlocks];
      const int n = m.sameFrom[j];
      for (int i = 0; i < n; ++i) blocks[i] = m.rowBase[j + i] + (size_t)mx * m.step[j + i];
      if (!decodeBlocksDcOnly(r, dc, ac, c.dcPred, blocks, n)) return false;
      j += n;
      continue;
    }
    if (!decodeBlock(r, dc, ac, c.dcPred, m.rowBase[j] + (size_t)mx * m.step[j])) return false;
    ++j;
  }
  return true;
}

inline bool decodeMcu(Frame* f, BitReader& r, const McuLayout& m, int mx) {
  if (!f->progressive) return m.dcRuns ? decodeSequentialMcuDcRuns(f, r, m, mx) : decodeSequentialMcu(f, r, m, mx);
  for (int j = 0; j < m.count; ++j)
    if (!decodeScanBlock(f, r, *m.comp[j], m.rowBase[j] + (size_t)mx * m.step[j])) return false;
  return true;
}

}  // namespace

void decodeScan(Frame* f, McuRowSink* sink) {
  BitReader r;
  r.pos = f->data + f->pos;
  r.end = f->data + f->size;
  for (int i = 0; i < f->scanCount; ++i) f->comp[f->scanComp[i]].dcPred = 0;
  f->eobRun = 0;

  const bool interleaved = f->scanCount > 1;
  Component& first = f->comp[f->scanComp[0]];
  const int mcusX = interleaved ? f->mcusX : (sink ? first.blocksW : first.dataBlocksW);
  const int mcusY = interleaved ? f->mcusY : (sink ? first.blocksH : first.dataBlocksH);

  // Sink mode: one MCU row of blocks per frame component, laid out like the planes.
  std::vector<int16_t> strips[4];
  int16_t* stripPtr[4] = {nullptr, nullptr, nullptr, nullptr};
  if (sink) {
    for (int i = 0; i < f->componentCount; ++i) {
      Component& c = f->comp[i];
      strips[i].assign((size_t)c.v * c.blocksW * 64, 0);
      stripPtr[i] = strips[i].data();
    }
  }

  McuLayout layout;
  int restartsLeft = f->restartInterval;
  RestartState restart;
  bool dead = false;     // nothing more can be decoded in this scan
  bool skipping = false;  // damage in this restart interval: wait for its marker
  for (int my = 0; my < mcusY; ++my) {
    layOutMcuRow(f, my, sink ? stripPtr : nullptr, layout);
    int mx = 0;
    while (mx < mcusX) {
      if (f->restartInterval) {
        if (restartsLeft == 0) {
          if (!dead) skipping = !processRestart(f, r, restart, skipping, dead);
          restartsLeft = f->restartInterval;
        }
      }
      // The MCUs up to the row's end or the next restart marker, whichever comes first.
      int runEnd = f->restartInterval ? std::min(mcusX, mx + restartsLeft) : mcusX;
      if (f->restartInterval) restartsLeft -= runEnd - mx;
      if (dead || skipping) {
        mx = runEnd;
        continue;
      }
      for (; mx < runEnd; ++mx) {
        bool ok = decodeMcu(f, r, layout, mx);
        if (ok && r.padding > r.count) ok = false;  // ran past the end of the data
        if (!ok) {
          f->damaged = true;
          if (sink)
            for (int j = 0; j < layout.count; ++j)
              std::memset(layout.rowBase[j] + (size_t)mx * layout.step[j], 0, 64 * sizeof(int16_t));
          if (f->restartInterval) skipping = true;
          else dead = true;
          mx = runEnd;
          break;
        }
      }
    }
    if (sink) sink->mcuRowDecoded(my, stripPtr);
  }
  if (r.overran) f->damaged = true;
  f->pos = (size_t)(r.pos - f->data);
  skipToMarker(f);
}


// ---- Decoding a sequential scan in pieces ------------------------------------------------------

namespace {

// The data byte and bit of the reader's next bit. The buffer holds the last bits of the bytes
// before r.pos; a stuffed 0xFF among them took two bytes, which a 0x00 after a 0xFF tells.
void readerPlace(const BitReader& r, const uint8_t* dataStart, const uint8_t** byte, int* bit) {
  int real = r.count - r.padding;
  const uint8_t* p = r.pos;
  for (int back = (real + 7) >> 3; back > 0; --back) {
    --p;
    if (*p == 0x00 && p > dataStart && p[-1] == 0xFF) --p;
  }
  *byte = p;
  *bit = (8 - (real & 7)) & 7;
}

void readerAt(BitReader& r, const Frame& f, const uint8_t* byte, int bit) {
  r.end = f.data + f.size;
  resetReader(r, byte);
  if (bit) {
    refill(r);
    consume(r, bit);
  }
}

// The blocks of one MCU as the decoder meets them: their tables and predictor.
struct McuPlan {
  int count = 0;
  const HuffmanTable* dc[McuMaxBlocks];
  const HuffmanTable* ac[McuMaxBlocks];
  int pred[McuMaxBlocks];  // index of the scan component
  bool dcOnly[McuMaxBlocks];
};

McuPlan planMcu(const Frame& f) {
  McuPlan m;
  const bool interleaved = f.scanCount > 1;
  for (int i = 0; i < f.scanCount; ++i) {
    const Component& c = f.comp[f.scanComp[i]];
    int blocks = interleaved ? c.h * c.v : 1;
    for (int b = 0; b < blocks && m.count < McuMaxBlocks; ++b, ++m.count) {
      m.dc[m.count] = &f.dcTables[c.dcTable];
      m.ac[m.count] = &f.acTables[c.acTable];
      m.pred[m.count] = i;
      m.dcOnly[m.count] = c.dcOnly;
    }
  }
  return m;
}

}  // namespace

bool sameScanState(const ScanState& a, const ScanState& b) {
  return a.byte == b.byte && a.bit == b.bit && a.mcu == b.mcu && a.restartsLeft == b.restartsLeft &&
         a.expectedRestart == b.expectedRestart && std::equal(a.preds, a.preds + 4, b.preds);
}

ScanState scanStartState(const Frame& f) {
  ScanState s;
  s.byte = f.data + f.pos;
  s.restartsLeft = f.restartInterval;
  return s;
}

int scanMcuCount(const Frame& f, int* mcusAcross) {
  const Component& first = f.comp[f.scanComp[0]];
  const bool interleaved = f.scanCount > 1;
  *mcusAcross = interleaved ? f.mcusX : first.blocksW;
  return *mcusAcross * (interleaved ? f.mcusY : first.blocksH);
}

const uint8_t* scanDataEnd(const Frame& f) {
  const uint8_t* p = f.data + f.pos;
  const size_t size = f.size - f.pos;
  const size_t at = findEntropyCodedEnd(p, size);  // a 0xFF as the last byte ends nothing
  return at + 1 >= size ? f.data + f.size : p + at;
}

bool decodeScanRange(Frame* f, McuRowSink* sink, const ScanState& start, int endMcu, ScanState* check) {
  BitReader r;
  readerAt(r, *f, start.byte, start.bit);
  for (int i = 0; i < f->scanCount; ++i) f->comp[f->scanComp[i]].dcPred = start.preds[i];
  f->eobRun = 0;
  int mcusX = 0;
  scanMcuCount(*f, &mcusX);

  std::vector<int16_t> strips[4];
  int16_t* stripPtr[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < f->componentCount; ++i) {
    Component& c = f->comp[i];
    strips[i].assign((size_t)c.v * c.blocksW * 64, 0);
    stripPtr[i] = strips[i].data();
  }
  RestartState restart;
  restart.expected = start.expectedRestart;
  int restartsLeft = start.restartsLeft;
  int my = start.mcu / mcusX, mx = start.mcu % mcusX;
  McuLayout layout;
  layOutMcuRow(f, my, stripPtr, layout);
  for (int i = start.mcu; i < endMcu; ++i) {
    if (f->restartInterval && restartsLeft == 0) {
      bool dead = false;
      if (!processRestart(f, r, restart, false, dead) || f->damaged) return false;
      restartsLeft = f->restartInterval;
    }
    if (check && i == check->mcu) {
      readerPlace(r, f->data, &check->byte, &check->bit);
      for (int c = 0; c < f->scanCount; ++c) check->preds[c] = f->comp[f->scanComp[c]].dcPred;
      check->restartsLeft = restartsLeft;
      check->expectedRestart = restart.expected;
    }
    if (!decodeMcu(f, r, layout, mx) || r.padding > r.count || r.overran) return false;
    if (f->restartInterval) --restartsLeft;
    if (++mx == mcusX) {
      sink->mcuRowDecoded(my, stripPtr);
      mx = 0;
      if (i + 1 < endMcu) layOutMcuRow(f, ++my, stripPtr, layout);
    }
  }
  return true;
}

int keptMcuCoefs(const Frame& f) {
  const McuPlan plan = planMcu(f);
  int n = 0;
  for (int j = 0; j < plan.count; ++j) n += plan.dcOnly[j] ? 1 : 64;
  return n;
}

bool fillRowFromKept(const Frame& f, int row, KeptMcu (*mcuAt)(void*, int), void* context, int16_t* const* strips) {
  const McuPlan plan = planMcu(f);
  int mcusX = 0;
  scanMcuCount(f, &mcusX);
  McuLayout layout;
  layOutMcuRow(const_cast<Frame*>(&f), row, strips, layout);  // reads the frame only
  for (int mx = 0; mx < mcusX; ++mx) {
    KeptMcu kept = mcuAt(context, row * mcusX + mx);
    const int16_t* q = kept.coefs;
    for (int j = 0; j < plan.count; ++j) {
      int16_t* block = layout.rowBase[j] + (size_t)mx * layout.step[j];
      if (!plan.dcOnly[j]) std::memcpy(block, q, 64 * sizeof(int16_t));
      // A DC at the range's edge may have been clamped relative to the wrong start: not taken.
      if (q[0] == -32768 || q[0] == 32767) return false;
      int dc = q[0] + kept.offsets[plan.pred[j]];
      if (dc < -32768 || dc > 32767) return false;
      block[0] = (int16_t)dc;
      q += plan.dcOnly[j] ? 1 : 64;
    }
  }
  return true;
}

void decodeSpeculatively(const Frame& f, const ScanState& start, const uint8_t* headEnd, const uint8_t* tailFrom,
                         const uint8_t* tailEnd, int maxMcus, bool restartable, bool keep, SpeculativeRun* run) {
  const McuPlan plan = planMcu(f);
  run->mcuCoefs = keep ? keptMcuCoefs(f) : 0;
  const uint8_t* dataStart = f.data;
  ScanState at = start;
  for (;;) {  // one start, and a new one after each early failure
    run->head.clear();
    run->checkpoints.clear();
    run->tail.clear();
    run->coefs.clear();
    run->mcus = 0;
    run->failedAt = -1;
    BitReader r;
    readerAt(r, f, at.byte, at.bit);
    int pred[4];
    std::copy(at.preds, at.preds + 4, pred);
    int16_t scratch[64];
    ScanBoundary b;
    for (int local = 0;; ++local) {
      // Where this MCU starts; worked out exactly only near the points of interest.
      const bool near = (tailFrom && r.pos + 16 >= tailFrom) || r.pos < headEnd + 16 ||
                        local % CheckpointSpacing == 0;
      if (near) {
        readerPlace(r, dataStart, &b.state.byte, &b.state.bit);
        b.state.mcu = local;
        std::copy(pred, pred + 4, b.state.preds);
        if (tailFrom && b.state.byte >= tailEnd) break;
        if (b.state.byte < headEnd) run->head.push_back(b);
        if (tailFrom && b.state.byte >= tailFrom) run->tail.push_back(b);
        if (local % CheckpointSpacing == 0) run->checkpoints.push_back(b);
      }
      if (local >= maxMcus) break;
      bool ok = true;
      if (keep) {
        size_t at = run->coefs.size();
        run->coefs.resize(at + (size_t)run->mcuCoefs);  // zeroed
        int16_t* q = run->coefs.data() + at;
        for (int j = 0; j < plan.count && ok; ++j) {
          const int p = plan.pred[j];
          ok = plan.dcOnly[j] ? decodeBlockDcOnly(r, *plan.dc[j], *plan.ac[j], pred[p], q)
                              : decodeBlock(r, *plan.dc[j], *plan.ac[j], pred[p], q);
          q += plan.dcOnly[j] ? 1 : 64;
        }
      } else {
        for (int j = 0; j < plan.count && ok; ++j)
          ok = decodeBlockDcOnly(r, *plan.dc[j], *plan.ac[j], pred[plan.pred[j]], scratch);
      }
      if (ok && (r.padding > r.count || r.overran)) ok = false;  // overran: the scan is damaged
      if (!ok) {
        run->failedAt = local;
        break;
      }
      run->mcus = local + 1;
    }
    if (run->failedAt < 0 || !restartable || run->head.empty() || run->head.back().state.mcu < run->failedAt) return;
    // Failed inside the head: a guess that fell into garbage. Try again a byte further on.
    const uint8_t* next = run->head.back().state.byte + 1;
    if (next >= headEnd || next >= f.data + f.size) return;
    if (next[-1] == 0xFF) ++next;  // not into the middle of a stuffed 0xFF
    at = start;
    at.byte = next;
    at.bit = 0;
  }
}

}  // namespace jpegdec
