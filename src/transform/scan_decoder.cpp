// Baseline scan decoding (ITU-T T.81 F.2.2): the one interleaved scan is Huffman-decoded straight into
// coefficient planes, each block stored at its transformed place as soon as it is decoded.
// What is hard: a 64-bit bit buffer and lookahead tables must take exactly the bits a byte-at-a-time
// reader takes. The buffer is never filled past a marker or the end of the file; a symbol that needs
// bits from beyond one is read byte by byte, with RSTn skipped and stray markers refused there.
#include <cstdlib>
#include <cstring>

#include "transform/block_placement.h"
#include "transform/transform.h"
#include "transform/zigzag.h"

namespace {

// ---- Tables -------------------------------------------------------------------------------------

enum : int {
  LookaheadBits = 9,
  SymbolFailed = -1,  // decoding stops; the error code (if any) is set
};
enum : uint16_t {
  LongCode = 0,              // no code of at most LookaheadBits bits: continue the window walk
  PastLongestCode = 0xFFFF,  // the bits run past the table's longest code
};

// For each LookaheadBits-bit prefix: (code length << 8) | symbol, LongCode or PastLongestCode.
struct Lookahead {
  uint16_t entries[1 << LookaheadBits];
};

// One step of the table's window walk (Huffman table records): the symbol that the L-bit string w
// completes, -1 when it completes none yet, -2 when the table has no window of that length.
// Entries outside the lookup array (only tables that break the prefix rule reach them) complete none.
inline int windowProbe(const HuffmanTable& table, int length, uint32_t w) {
  const HuffmanWindow& window = table.windows[length - 1];
  if (window.mask == 0) return -2;
  int64_t index = int64_t(window.offset) + int64_t(w & uint32_t(window.mask));
  if (index < 0 || index >= HuffmanLookupSize) return -1;
  return table.lookup[index];
}

void buildLookahead(Lookahead* look, const HuffmanTable& table) {
  for (uint32_t x = 0; x < (1u << LookaheadBits); ++x) {
    uint16_t entry = LongCode;
    for (int L = 1; L <= LookaheadBits; ++L) {
      int r = windowProbe(table, L, x >> (LookaheadBits - L));
      if (r == -2) {
        entry = PastLongestCode;
        break;
      }
      if (r >= 0) {
        entry = static_cast<uint16_t>((L << 8) | r);
        break;
      }
    }
    look->entries[x] = entry;
  }
}

// ---- Bit reader ---------------------------------------------------------------------------------

struct ScanReader {
  JpegFile* file;
  const uint8_t* data;  // the whole file
  size_t size;
  size_t pos;           // next byte to fetch
  uint64_t buffer;      // unread bits, left-aligned; bits below them are zero
  int bits;             // number of unread bits
};

inline uint64_t loadBigEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Fills the buffer to at least 57 bits, stopping before any marker and at the end of the data.
inline void fillBuffer(ScanReader& r) {
  if (r.bits > 56) return;
  if (r.pos + 8 <= r.size) {
    uint64_t word = loadBigEndian64(r.data + r.pos);
    uint64_t inverted = ~word;  // a 0xFF byte of word is a zero byte here
    if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
      int take = (64 - r.bits) >> 3;
      int keep = r.bits + 8 * take;
      uint64_t added = word >> r.bits;
      if (keep < 64) added &= ~0ull << (64 - keep);
      r.buffer |= added;
      r.bits = keep;
      r.pos += static_cast<size_t>(take);
      return;
    }
  }
  while (r.bits <= 56 && r.pos < r.size) {
    uint8_t b = r.data[r.pos];
    if (b == 0xFF) {
      if (r.pos + 1 >= r.size || r.data[r.pos + 1] != 0x00) return;  // a marker or the end
      r.pos += 2;
    } else {
      r.pos += 1;
    }
    r.buffer |= uint64_t(b) << (56 - r.bits);
    r.bits += 8;
  }
}

inline uint32_t peekBits(const ScanReader& r, int n) { return static_cast<uint32_t>(r.buffer >> (64 - n)); }
inline void dropBits(ScanReader& r, int n) {
  r.buffer <<= n;
  r.bits -= n;
}

// The next bit as a byte-at-a-time reader takes it: a new byte is fetched only when the buffer is
// empty; RSTn is skipped there (clearing the DC predictors when resetPredictors), 0xFF 0x00 is a data
// 0xFF, any other marker is error 3 and the end of the file error 18. -1 on failure.
int slowBit(ScanReader& r, bool resetPredictors) {
  if (r.bits == 0) {
    int b;
    for (;;) {
      if (r.pos >= r.size) {
        r.file->error = JpegErrorScanEnd;
        return -1;
      }
      b = r.data[r.pos++];
      if (b != 0xFF) break;
      if (r.pos >= r.size) {
        r.file->error = JpegErrorScanEnd;
        return -1;
      }
      int m = r.data[r.pos++];
      if (m == 0x00) break;
      if (m >= 0xD0 && m <= 0xD7) {
        if (resetPredictors) std::memset(r.file->DcPredictors, 0, sizeof r.file->DcPredictors);
        continue;
      }
      r.file->error = JpegErrorMarker;
      return -1;
    }
    r.buffer = uint64_t(b) << 56;
    r.bits = 8;
  }
  int bit = static_cast<int>(r.buffer >> 63);
  dropBits(r, 1);
  return bit;
}

// n bits (most significant first) through slowBit; -1 on failure.
int32_t slowBits(ScanReader& r, int n) {
  int32_t value = 0;
  for (int i = 0; i < n; ++i) {
    int bit = slowBit(r, false);
    if (bit < 0) return -1;
    value = 2 * value + bit;
  }
  return value;
}

// The position after the last byte the reader has taken (the byte whose bits are partly unread
// counts as taken; whole unread bytes in the buffer do not, a data 0xFF among them stands for two).
size_t takenPosition(const ScanReader& r) {
  int whole = r.bits >> 3;
  uint64_t rest = r.buffer << (r.bits & 7);
  size_t position = r.pos - static_cast<size_t>(whole);
  for (int i = 0; i < whole; ++i)
    if (((rest >> (56 - 8 * i)) & 0xFF) == 0xFF) --position;
  return position;
}

// ---- Symbols and blocks -------------------------------------------------------------------------

// A symbol through the lookahead, the buffer holding at least 32 bits (no marker among them).
inline int fastSymbol(ScanReader& r, const Lookahead& look, const HuffmanTable& table) {
  uint16_t entry = look.entries[peekBits(r, LookaheadBits)];
  if (entry != LongCode && entry != PastLongestCode) {
    dropBits(r, entry >> 8);
    return entry & 0xFF;
  }
  if (entry == LongCode) {
    for (int L = LookaheadBits + 1; L <= 16; ++L) {
      int s = windowProbe(table, L, peekBits(r, L));
      if (s >= 0) {
        dropBits(r, L);
        return s;
      }
      if (s == -2) goto pastLongestCode;
    }
    return SymbolFailed;  // nothing matches within 16 bits: no error code
  }
pastLongestCode:  // running past the longest code of a table is invalid data
  r.file->error = JpegErrorValue;
  return SymbolFailed;
}

// The same walk bit by bit, for symbols next to a marker or the end of the data.
int slowSymbol(ScanReader& r, const HuffmanTable& table, bool resetPredictors) {
  uint32_t code = 0;
  for (int L = 1; L <= 16; ++L) {
    int bit = slowBit(r, resetPredictors);
    if (bit < 0) return SymbolFailed;
    code = 2 * code + static_cast<uint32_t>(bit);
    int s = windowProbe(table, L, code);
    if (s >= 0) return s;
    if (s == -2) {
      r.file->error = JpegErrorValue;
      return SymbolFailed;
    }
  }
  return SymbolFailed;
}

// T.81 F.2.2.1 EXTEND of a size-bit magnitude field.
inline int32_t extend(int32_t value, int size) {
  return value < (int32_t(1) << (size - 1)) ? value - (int32_t(1) << size) + 1 : value;
}

// A symbol and the magnitude bits that follow it (size from sizeOf). Returns false on failure.
struct Symbol {
  int symbol;
  int32_t value;  // the extended magnitude, 0 when there are no magnitude bits
};

struct ComponentDecoder {
  const HuffmanTable* dc;
  const HuffmanTable* ac;
  Lookahead dcLook;
  Lookahead acLook;
  BlockPlacement placement;
  int16_t* plane;  // null for a dry run (blocks are decoded and dropped)
};

// Decodes one block of component c at predictor p into tile (stride from the placement), which the
// block fully overwrites. False on failure (error code as set by the reader or none).
bool decodeBlockInto(ScanReader& r, const ComponentDecoder& c, int predictor, int16_t* tile, int32_t stride) {
  for (int row = 0; row < 8; ++row) std::memset(tile + row * stride, 0, 8 * sizeof(int16_t));
  const BlockPlacement& place = c.placement;
  JpegFile* file = r.file;

  // DC: the symbol is read with restart markers clearing the predictors, its bits without.
  int s;
  int32_t diff = 0;
  if (r.bits < 32) fillBuffer(r);
  if (r.bits >= 32) {
    s = fastSymbol(r, c.dcLook, *c.dc);
    if (s < 0) return false;
    if (s > 16) {
      file->error = JpegErrorValue;
      return false;
    }
    if (s) {
      diff = extend(static_cast<int32_t>(peekBits(r, s)), s);
      dropBits(r, s);
    }
  } else {
    s = slowSymbol(r, *c.dc, true);
    if (s < 0) return false;
    if (s > 16) {
      file->error = JpegErrorValue;
      return false;
    }
    if (s) {
      int32_t bits = slowBits(r, s);
      if (bits < 0) return false;
      diff = extend(bits, s);
    }
  }
  int16_t dc = static_cast<int16_t>(file->DcPredictors[predictor] + diff);
  file->DcPredictors[predictor] = dc;
  tile[place.offset[0]] = applySign(dc, place.signMask[0]);

  // AC.
  int k = 1;
  while (k < 64) {
    int rs;
    int32_t value = 0;
    if (r.bits < 32) fillBuffer(r);
    if (r.bits >= 32) {
      rs = fastSymbol(r, c.acLook, *c.ac);
      if (rs < 0) return false;
      if (rs == 0) break;
      int run = rs == 0xF0 ? 16 : rs >> 4;
      int size = rs & 15;
      k += run;
      if (k >= 64) break;
      if (size == 0) continue;
      value = extend(static_cast<int32_t>(peekBits(r, size)), size);
      dropBits(r, size);
    } else {
      rs = slowSymbol(r, *c.ac, false);
      if (rs < 0) return false;
      if (rs == 0) break;
      int run = rs == 0xF0 ? 16 : rs >> 4;
      int size = rs & 15;
      k += run;
      if (k >= 64) break;
      if (size == 0) continue;
      int32_t bits = slowBits(r, size);
      if (bits < 0) return false;
      value = extend(bits, size);
    }
    tile[place.offset[k]] = applySign(value, place.signMask[k]);
    ++k;
  }
  return true;
}

// True when the table's code lengths form a prefix code: a table with more codes of some length
// than fit would give two symbols one code, and an encoder writing with it would damage the file.
bool codesFit(const HuffmanTable& table) {
  int32_t codes = 0;
  for (int L = 1; L <= 16; ++L) {
    codes = 2 * codes + table.counts[L - 1];
    if (codes > (int32_t(1) << L)) return false;
  }
  return true;
}

bool reportProgress(JpegFile* file, int stage, int32_t row, int32_t rows) {
  if (!file->ProgressCallback) return true;
  if (file->ProgressCallback(file->progressUser, stage, static_cast<int>(int64_t(row) * 100 / rows)))
    return true;
  file->error = JpegErrorAborted;
  return false;
}

// Reads the scan header: Ns, then each component's identifier and table selectors.
// Returns Ns or 0 with the error set.
int readScanHeader(JpegFile* file, const uint8_t* data, size_t size, int64_t sosPosition, int32_t sosLength,
                   ScanComponent scanComponents[ScanComponentSlots]) {
  size_t at = sosPosition < 0 ? 0 : static_cast<size_t>(sosPosition);
  auto byteAt = [&](size_t i) -> int { return i < size ? data[i] : -1; };
  int ns = byteAt(at);
  if (ns != file->componentCount) {
    file->error = JpegErrorScanFrameCount;
    return 0;
  }
  if (ns != 1 && ns != 3) {
    file->error = JpegErrorScanComponents;
    return 0;
  }
  // A length field shorter than the header it describes would leave part of the header out of the
  // rewritten file, which then could not be decoded.
  if (sosLength < 6 + 2 * ns) {
    file->error = JpegErrorMarker;
    return 0;
  }
  // The segment walk passes over scan data from the byte after the selectors: a 0xFF among the
  // remaining header bytes reads as a marker there, and the rewritten file would walk differently.
  for (int64_t i = at + 1 + 2 * ns; i < int64_t(at) + sosLength - 2 && i < int64_t(size); ++i) {
    if (data[i] == 0xFF) {
      file->error = JpegErrorMarker;
      return 0;
    }
  }
  for (int p = 0; p < ns; ++p) {
    int id = byteAt(at + 1 + 2 * p);
    int selector = byteAt(at + 2 + 2 * p);
    const FrameComponent* frame = nullptr;
    for (int i = 0; i < file->componentCount && i < FrameComponentSlots; ++i) {
      if (file->components[i].id == id) {
        frame = &file->components[i];
        break;
      }
    }
    if (!frame || selector < 0) {
      file->error = JpegErrorScanComponentId;
      return 0;
    }
    // The planes and tables are indexed by the identifiers 1..Ns in scan order; the table slots are 0..3.
    if (id != p + 1) {
      file->error = JpegErrorBaselineOnly;
      return 0;
    }
    if ((selector & 15) > 3 || (selector >> 4) > 3) {
      file->error = JpegErrorValue;
      return 0;
    }
    // A one-component scan is coded block by block, not in the grouped order of an interleaved MCU.
    if (ns == 1 && (frame->h != 1 || frame->v != 1)) {
      file->error = JpegErrorBaselineOnly;
      return 0;
    }
    scanComponents[id - 1] = ScanComponent{selector & 15, (selector >> 4) + 4, frame->v, frame->h};
  }
  return ns;
}

}  // namespace

void freeCoefficientPlanes(CoefficientPlane planes[ScanComponentSlots]) {
  for (int i = 0; i < ScanComponentSlots; ++i) {
    std::free(planes[i].coefficients);
    planes[i] = CoefficientPlane{nullptr, 0, 0};
  }
}

int decodeScan(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
               int64_t sosPosition, int32_t sosLength, CoefficientPlane planes[ScanComponentSlots],
               bool mirrorX, bool mirrorY, bool transpose, bool negative) {
  TransformFlags flags{mirrorX, mirrorY, transpose, negative};
  if (!streamLoadWhole(stream)) {
    file->error = JpegErrorValue;  // the file cannot be held in memory
    return 0;
  }
  const uint8_t* data = streamWholeData(stream);
  size_t size = static_cast<size_t>(fileLength(stream));

  int ns = readScanHeader(file, data, size, sosPosition, sosLength, scanComponents);
  if (!ns) return 0;
  // The tables the scan was coded with are those in front of it: a DHT segment behind the scan that
  // redefines one of them would have the scan decoded, and the file rewritten, with the wrong table.
  for (int n = 0; n < file->dhtCount && n < DhtIndexSlots; ++n) {
    if (file->dhtIndex.offsets[n] < sosPosition - 4) continue;
    for (int k = 0; k < DhtIndexSlots; ++k) {
      int slot = file->dhtIndex.slots[n][k];
      for (int p = 0; p < ns; ++p) {
        if (slot >= 0 && (slot == scanComponents[p].dcTable || slot == scanComponents[p].acTable)) {
          file->error = JpegErrorValue;
          return 0;
        }
      }
    }
  }
  int64_t start = sosPosition + sosLength - 2;
  if (start < 0) start = 0;
  if (start > static_cast<int64_t>(size)) start = static_cast<int64_t>(size);

  // Every block takes at least two bits (a DC and an AC symbol), so a grid of more than four blocks
  // per remaining byte cannot be decoded: it is decoded without planes to find out where it fails.
  int64_t blocks = 0;
  for (int p = 0; p < ns; ++p)
    blocks += int64_t(scanComponents[p].h) * scanComponents[p].v * file->mcuColumns * file->mcuRows;
  bool dryRun = blocks > 4 * (static_cast<int64_t>(size) - start);

  ComponentDecoder* decoders = static_cast<ComponentDecoder*>(std::calloc(ns, sizeof(ComponentDecoder)));
  if (!decoders) {
    file->error = JpegErrorValue;
    return 0;
  }
  int result = 0;
  for (int p = 0; p < ns; ++p) {
    ScanComponent& sc = scanComponents[p];
    int32_t blockColumns = sc.h * file->mcuColumns;
    int32_t blockRows = sc.v * file->mcuRows;
    if (dryRun) {  // blocks go to one scratch tile, in natural order
      prepareBlockPlacement(&decoders[p].placement, 1, 1, TransformFlags{false, false, false, false});
      continue;
    }
    prepareBlockPlacement(&decoders[p].placement, blockColumns, blockRows, flags);
    uint64_t entries = uint64_t(blockColumns) * uint64_t(blockRows) * 64u;
    if (entries > SIZE_MAX / sizeof(int16_t) ||
        !(planes[p].coefficients = static_cast<int16_t*>(std::malloc(static_cast<size_t>(entries) * 2)))) {
      file->error = JpegErrorValue;  // a plane too large for this computer's memory
      std::free(decoders);
      return 0;
    }
    planes[p].width = 8 * (transpose ? blockRows : blockColumns);
    planes[p].height = 8 * (transpose ? blockColumns : blockRows);
    decoders[p].plane = planes[p].coefficients;
  }
  for (int p = 0; p < ns; ++p) {
    const ScanComponent& sc = scanComponents[p];
    const HuffmanTable& dc = file->huffman[sc.dcTable];
    const HuffmanTable& ac = file->huffman[sc.acTable];
    if (!dc.lookup || !ac.lookup) {  // a table the file never defined
      std::free(decoders);
      return 0;
    }
    if (!codesFit(dc) || !codesFit(ac)) {
      file->error = JpegErrorValue;
      std::free(decoders);
      return 0;
    }
    decoders[p].dc = &dc;
    decoders[p].ac = &ac;
    buildLookahead(&decoders[p].dcLook, dc);
    buildLookahead(&decoders[p].acLook, ac);
  }

  ScanReader r{file, data, size, static_cast<size_t>(start), 0, 0};
  std::memset(file->DcPredictors, 0, sizeof file->DcPredictors);
  int16_t scratch[64];
  int32_t restartInterval = file->restartInterval;
  int32_t sinceRestart = 0;
  for (int32_t row = 0; row < file->mcuRows; ++row) {
    for (int32_t column = 0; column < file->mcuColumns; ++column) {
      if (restartInterval > 0 && sinceRestart == restartInterval) {
        // The rest of the current byte is dropped and the two marker bytes are passed over unchecked.
        sinceRestart = 0;
        size_t next = takenPosition(r) + 2;
        r.pos = next < size ? next : size;
        r.buffer = 0;
        r.bits = 0;
        std::memset(file->DcPredictors, 0, sizeof file->DcPredictors);
      }
      for (int p = 0; p < ns; ++p) {
        const ComponentDecoder& c = decoders[p];
        const ScanComponent& sc = scanComponents[p];
        for (int32_t by = 0; by < sc.v; ++by) {
          for (int32_t bx = 0; bx < sc.h; ++bx) {
            int16_t* tile = scratch;
            int32_t stride = 8;
            if (c.plane) {
              tile = c.plane + transformedTileOffset(c.placement, row * sc.v + by, column * sc.h + bx);
              stride = c.placement.stride;
            }
            if (!decodeBlockInto(r, c, p, tile, stride)) goto done;
          }
        }
      }
      ++sinceRestart;
    }
    if (!reportProgress(file, 0, row, file->mcuRows)) goto done;
  }
  if (dryRun) {
    if (!file->error) file->error = JpegErrorScanEnd;
    goto done;
  }
  streamSeek(stream, static_cast<int64_t>(takenPosition(r)));
  finishTransformGeometry(file, scanComponents, ns, flags);
  result = ns;
done:
  std::free(decoders);
  return result;
}
