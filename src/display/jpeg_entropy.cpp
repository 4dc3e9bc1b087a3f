// Huffman decoding of scans (T.81 F.2.2 sequential, G.1.2 progressive): lookahead tables, the
// bit reader, block decoding, and the MCU loop with restart intervals. A damaged or truncated
// scan stops at the failing MCU (or resumes at the next restart marker); what is not decoded
// keeps zero coefficients, which the inverse DCT turns into neutral grey.
#include <cstring>

#include "display/jpeg_decoder_internal.h"

namespace jpegdec {

bool buildHuffmanTable(HuffmanTable* t, const uint8_t counts[16], const uint8_t* symbols,
                       int symbolCount, bool isAc) {
  std::memset(t->fast, 0, sizeof t->fast);
  std::memset(t->fastAc, 0, sizeof t->fastAc);
  std::memset(t->symbols, 0, sizeof t->symbols);
  std::memcpy(t->symbols, symbols, (size_t)symbolCount);
  t->defined = false;
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    t->valueOffset[len] = k - (int32_t)code;
    if (code + counts[len - 1] > (1u << len)) return false;  // over-subscribed
    for (int i = 0; i < counts[len - 1]; ++i, ++k, ++code) {
      if (len <= kFastBits) {
        int first = (int)(code << (kFastBits - len));
        int span = 1 << (kFastBits - len);
        for (int j = 0; j < span; ++j) t->fast[first + j] = (uint16_t)((len << 8) | symbols[k]);
      }
    }
    t->maxCode[len] = code << (16 - len);
    code <<= 1;
  }
  t->maxCode[17] = 0xFFFFFFFFu;
  if (k != symbolCount) return false;
  if (isAc) {
    // Run, size and value of the coefficient in one lookup when code and value bits both fit.
    for (int idx = 0; idx < (1 << kFastBits); ++idx) {
      int entry = t->fast[idx];
      if (!entry) continue;
      int len = entry >> 8, rs = entry & 0xFF;
      int run = rs >> 4, size = rs & 15;
      if (size == 0 || len + size > kFastBits) continue;
      int bits = (idx >> (kFastBits - len - size)) & ((1 << size) - 1);
      int value = bits < (1 << (size - 1)) ? bits - ((1 << size) - 1) : bits;
      t->fastAc[idx] = value * 65536 + (run << 8) + (len + size);
    }
  }
  t->defined = true;
  return true;
}

namespace {

// Loads bytes until more than 56 bits are buffered; past a marker or the end, zero bits.
// Eight bytes without a 0xFF among them go in at once.
inline void refill(BitReader& r) {
  if (!r.atMarker && r.end - r.pos >= 8) {
    uint64_t word;
    std::memcpy(&word, r.pos, 8);
    uint64_t inverted = ~word;
    if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
      uint64_t bigEndian = 0;
      for (int i = 0; i < 8; ++i) bigEndian = (bigEndian << 8) | r.pos[i];
      int n = (64 - r.count) >> 3;
      r.bits |= (bigEndian & (~0ull << (64 - 8 * n))) >> r.count;
      r.count += 8 * n;
      r.pos += n;
      return;
    }
  }
  while (r.count <= 56) {
    uint64_t byte = 0;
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
    r.bits |= byte << (56 - r.count);
    r.count += 8;
  }
}

inline void ensureBits(BitReader& r) {
  if (r.count < 32) refill(r);
}

inline void consume(BitReader& r, int n) {
  r.bits <<= n;
  r.count -= n;
}

inline int getBits(BitReader& r, int n) {  // n 1..16, buffer ensured
  int v = (int)(r.bits >> (64 - n));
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
  int entry = t.fast[r.bits >> (64 - kFastBits)];
  if (entry) {
    consume(r, entry >> 8);
    return entry & 0xFF;
  }
  uint32_t c16 = (uint32_t)(r.bits >> 48);
  int len = kFastBits + 1;
  while (c16 >= t.maxCode[len]) ++len;
  if (len > 16) return -1;
  consume(r, len);
  return t.symbols[(int)(c16 >> (16 - len)) + t.valueOffset[len]];
}

inline int16_t clampCoef(int v) { return (int16_t)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Sequential block (F.2.2.1-F.2.2.2). With dcOnly the AC coefficients are decoded but not kept.
bool decodeBlock(BitReader& r, const HuffmanTable& dc, const HuffmanTable& ac, int& pred,
                 int16_t* coef, bool dcOnly) {
  ensureBits(r);
  int s = decodeSymbol(r, dc);
  if (s < 0 || s > 15) return false;
  int diff = s ? receiveExtend(r, s) : 0;
  pred = clampCoef(pred + diff);
  coef[0] = (int16_t)pred;
  for (int k = 1; k < 64;) {
    ensureBits(r);
    int32_t fast = ac.fastAc[r.bits >> (64 - kFastBits)];
    if (fast) {
      k += (fast >> 8) & 15;
      consume(r, fast & 255);
      if (k > 63) return false;
      if (!dcOnly) coef[kZigzagToNatural[k]] = (int16_t)(fast >> 16);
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
    if (k > 63) return false;
    int v = receiveExtend(r, size);
    if (!dcOnly) coef[kZigzagToNatural[k]] = (int16_t)v;
    ++k;
  }
  return true;
}

// Progressive DC scan, first pass or refinement (G.1.2.1).
bool decodeDcProgressive(Frame* f, BitReader& r, Component& c, int16_t* coef) {
  ensureBits(r);
  if (f->ah == 0) {
    int s = decodeSymbol(r, f->dcTables[c.dcTable]);
    if (s < 0 || s > 15) return false;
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
    int rs = decodeSymbol(r, ac);
    if (rs < 0) return false;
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
    if (k > 63) return false;
    coef[kZigzagToNatural[k]] = clampCoef(receiveExtend(r, size) * (1 << f->al));
    ++k;
  }
  return true;
}

// Progressive AC scan, refinement (G.1.2.3): one correction bit for every coefficient that is
// already nonzero, new coefficients of magnitude 1 << al placed among the zero ones.
bool decodeAcRefine(Frame* f, BitReader& r, const HuffmanTable& ac, int16_t* coef) {
  const int p1 = 1 << f->al;
  int k = f->ss;
  if (f->eobRun == 0) {
    for (; k <= f->se; ++k) {
      ensureBits(r);
      int rs = decodeSymbol(r, ac);
      if (rs < 0) return false;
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
        int16_t* c = &coef[kZigzagToNatural[k]];
        if (*c != 0) {
          if (getBit(r) && (*c & p1) == 0) *c = clampCoef(*c >= 0 ? *c + p1 : *c - p1);
        } else if (run-- == 0) {
          break;
        }
      }
      if (value) coef[kZigzagToNatural[k]] = (int16_t)value;
    }
  }
  if (f->eobRun > 0) {
    for (; k <= f->se; ++k) {
      int16_t* c = &coef[kZigzagToNatural[k]];
      if (*c != 0 && getBit(r) && (*c & p1) == 0) *c = clampCoef(*c >= 0 ? *c + p1 : *c - p1);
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
    if (found.number < 0) {
      resetReader(r, found.stop);
      r.atMarker = true;
      dead = true;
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
  if (!f->progressive) return decodeBlock(r, f->dcTables[c.dcTable], f->acTables[c.acTable], c.dcPred, coef, c.dcOnly);
  if (f->ss == 0) return decodeDcProgressive(f, r, c, coef);
  if (f->ah == 0) return decodeAcFirst(f, r, f->acTables[c.acTable], coef);
  return decodeAcRefine(f, r, f->acTables[c.acTable], coef);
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

  int16_t* mcuBlocks[kMaxBlocksInMcu];
  int restartsLeft = f->restartInterval;
  RestartState restart;
  bool dead = false;     // nothing more can be decoded in this scan
  bool skipping = false;  // damage in this restart interval: wait for its marker
  for (int my = 0; my < mcusY; ++my) {
    for (int mx = 0; mx < mcusX; ++mx) {
      if (f->restartInterval) {
        if (restartsLeft == 0) {
          if (!dead) skipping = !processRestart(f, r, restart, skipping, dead);
          restartsLeft = f->restartInterval;
        }
        --restartsLeft;
      }
      // Collect the MCU's blocks.
      int n = 0;
      for (int i = 0; i < f->scanCount; ++i) {
        Component& c = f->comp[f->scanComp[i]];
        int ci = f->scanComp[i];
        int bw = interleaved ? c.h : 1, bh = interleaved ? c.v : 1;
        for (int by = 0; by < bh; ++by) {
          for (int bx = 0; bx < bw; ++bx) {
            int col = mx * bw + bx;
            int16_t* block;
            if (sink) block = stripPtr[ci] + ((size_t)by * c.blocksW + col) * 64;
            else block = c.coefs.data() + (((size_t)(my * bh + by)) * c.blocksW + col) * 64;
            mcuBlocks[n++] = block;
          }
        }
      }
      if (dead || skipping) continue;
      bool ok = true;
      int b = 0;
      for (int i = 0; i < f->scanCount && ok; ++i) {
        Component& c = f->comp[f->scanComp[i]];
        int count = interleaved ? c.h * c.v : 1;
        for (int j = 0; j < count && ok; ++j) ok = decodeScanBlock(f, r, c, mcuBlocks[b++]);
      }
      if (ok && r.padding > r.count) ok = false;  // ran past the end of the data
      if (!ok) {
        f->damaged = true;
        if (sink)
          for (int j = 0; j < n; ++j) std::memset(mcuBlocks[j], 0, 64 * sizeof(int16_t));
        if (f->restartInterval) skipping = true;
        else dead = true;
      }
    }
    if (sink) sink->mcuRowDecoded(my, stripPtr);
  }
  f->pos = (size_t)(r.pos - f->data);
  skipToMarker(f);
}

}  // namespace jpegdec
