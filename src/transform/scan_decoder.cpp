// Baseline scan decoding (ITU-T T.81 F.2.2): the one interleaved scan is Huffman-decoded block by
// block, every coefficient moved to its transformed zig-zag position as it is read and the signs
// changed for the whole block at once; decodeScan appends the blocks to the compact coefficient store
// in decoding order, the row-by-row transforms take them into a window of one MCU row of their
// transformed place. One lookup gives a symbol with its magnitude bits, or two coefficients at once
// for most short codes. What is hard: a 64-bit bit buffer and lookahead tables must take exactly the
// bits a byte-at-a-time reader takes. The buffer is never filled past a
// marker or the end of the file; a symbol that needs bits from beyond one is read byte by byte, and a
// marker met there is refused. At each restart the marker must be the RSTn next in turn.
#include <cstdlib>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "transform/block_planes.h"
#include "transform/coefficient_store.h"
#include "transform/scan_bit_reader.h"
#include "transform/scan_decoder_internal.h"
#include "transform/plane_memory.h"
#include "transform/transform.h"
#include "transform/transform_timeline.h"
#include "jpeg/zigzag.h"

using namespace scanbits;

namespace {

// Symbol and magnitude bits in one lookup, for each LookaheadBits-bit prefix that holds a whole code:
// bits 0-3 the code and magnitude bits together when they fit in the prefix (0 when they do not),
// bits 4-7 the code length (0: a longer code, found by the window walk), bits 8-14 the advance, and
// bits 16-31 the extended value when it fits, else the magnitude size. AC: the coefficient lands
// `advance` positions on, and on the last position when that is past it (ZRL stores a zero on the
// last skipped position); the advance EndOfBlock ends the block. DC: the value is the difference.
//
// Damaged data is read as every common decoder reads it, so that the rewritten file shows what they
// show: a run past the last position still has its magnitude bits read, and the coefficient lands
// on the last position; a symbol of size 0 other than ZRL ends the block like EOB.

void buildFastTable(FastTable* fast, const Lookahead& look, bool ac) {
  for (uint32_t x = 0; x < (1u << LookaheadBits); ++x) {
    uint16_t entry = look.entries[x];
    fast->entries[x] = 0;
    if (entry == LongCode || entry == PastLongestCode) continue;
    int length = entry >> 8, symbol = entry & 0xFF;
    int size = ac ? symbol & 15 : symbol;
    if (size > 16) continue;  // an invalid DC size: the slow path refuses it
    int advance = 0;
    if (ac) {
      if (symbol == 0xF0) advance = 15;
      else if (size == 0) advance = EndOfBlock;
      else advance = symbol >> 4;
    }
    int32_t field = size;  // the size, when the magnitude bits reach past the prefix
    int total = 0;
    if (length + size <= LookaheadBits) {
      total = length + size;
      field = size ? extend(static_cast<int32_t>((x >> (LookaheadBits - total)) & ((1u << size) - 1)), size) : 0;
    }
    fast->entries[x] = int32_t(uint32_t(field) << 16) | (advance << 8) | (length << 4) | total;
  }
}


// The AC symbols of a PairBits-bit prefix that it holds whole with their magnitude bits: one, or two
// when the second fits behind the first. Bits 0-3 the bits they take, bits 4-7 the run before the
// first coefficient, bits 8-13 the run to the second (the first run, 1 and the second run; for one
// symbol the first run), bit 14 set when they end the block, bits 16-23 and 24-31 the two values
// (one value twice). The second value is stored at its place even when it is the first again, and
// a symbol without a coefficient stores a zero on a place not yet written, so that no branch is
// needed: ZRL is a zero 15 places on, EOB (and every other symbol of size 0) a zero on the next place
// that ends the block; behind a coefficient it counts as a place, so that a pair whose first
// coefficient lands on the last place, where the block ends before it, is not taken. NoPair: the
// first symbol is no short code with a value in -127..127 (the run to the second passes any block).
enum : uint32_t { NoPair = 63 << 8, PairEndsBlock = 1 << 14 };

// A symbol of the table at the front of the `bits`-bit string x with its magnitude bits: the bits
// they take, the symbol's run and value, and whether it ends the block; false when x holds no code
// with its magnitude bits, or the value is outside -127..127.
bool shortSymbol(const HuffmanTable& table, uint32_t x, int bits, int* used, int* run, int32_t* value, bool* ends) {
  int length = 0, symbol = -1;
  for (int L = 1; L <= bits && symbol < 0; ++L) {
    symbol = windowProbe(table, L, x >> (bits - L));
    if (symbol == -2) return false;
    length = L;
  }
  int size = symbol & 15;
  if (symbol < 0 || size > 7 || length + size > bits) return false;
  *used = length + size;
  *ends = size == 0 && symbol != 0xF0;
  *run = *ends ? 0 : symbol == 0xF0 ? 15 : symbol >> 4;
  *value = size ? extend(static_cast<int32_t>((x >> (bits - *used)) & ((1u << size) - 1)), size) : 0;
  return true;
}

void buildPairTable(PairTable* pairs, const HuffmanTable& table) {
  for (uint32_t x = 0; x < (1u << PairBits); ++x) {
    pairs->entries[x] = NoPair;
    int used, run, nextUsed, nextRun;
    int32_t first, second;
    bool ends, nextEnds;
    if (!shortSymbol(table, x, PairBits, &used, &run, &first, &ends)) continue;
    uint32_t entry = uint32_t(used) | uint32_t(run) << 4 | uint32_t(run) << 8 | (ends ? uint32_t(PairEndsBlock) : 0u) |
                     (uint32_t(first) & 0xFF) << 16 | (uint32_t(first) & 0xFF) << 24;
    int rest = PairBits - used;
    if (!ends && rest > 0 &&
        shortSymbol(table, x & ((1u << rest) - 1), rest, &nextUsed, &nextRun, &second, &nextEnds)) {
      entry = uint32_t(used + nextUsed) | uint32_t(run) << 4 | uint32_t(run + 1 + nextRun) << 8 |
              (nextEnds ? uint32_t(PairEndsBlock) : 0u) | (uint32_t(first) & 0xFF) << 16 | (uint32_t(second) & 0xFF) << 24;
    }
    pairs->entries[x] = entry;
  }
}

// Changes the signs of a decoded block where the transform asks for it, and returns the mask of its
// nonzero places: done on the whole block at once rather than coefficient by coefficient.
inline uint64_t finishBlock(int16_t* block, const ComponentDecoder& c) {
  if (c.anySign) {
#ifdef __SSE2__
    for (int k = 0; k < 64; k += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
      __m128i sign = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.sign + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + k), _mm_sub_epi16(_mm_xor_si128(v, sign), sign));
    }
#else
    for (int k = 0; k < 64; ++k) block[k] = static_cast<int16_t>((block[k] ^ c.sign[k]) - c.sign[k]);
#endif
  }
  return nonzeroPositions(block);
}

// Decodes one block of component c at predictor p into block (64 entries, zig-zag order of the
// transformed block), which it fully overwrites, and the mask of its nonzero places. Each
// coefficient is put at its transformed place as it is read; the signs change and the mask is made
// for the whole block at the end. False on failure (error code as set or none).
inline bool decodeBlockWith(ScanReader& r, const ComponentDecoder& c, int predictor, int16_t* block,
                            uint64_t& mask) {
  std::memset(block, 0, 64 * sizeof(int16_t));

  int32_t diff = 0;
  if (!decodeDcDifference(r, c, diff)) return false;
  int16_t dc = static_cast<int16_t>(r.predictors[predictor] + diff);
  r.predictors[predictor] = dc;
  block[0] = dc;  // the DC keeps its place

  // AC. A position past the block is either the end of the block (EOB advances past any) or a run
  // past the block, whose coefficient lands on the last position; ZRL stores a zero on the last
  // skipped position.
  int k = 1;
  while (k < 64) {
    int32_t value = 0;
    if (r.bits < 32) fillBuffer(r);
    if (r.bits >= 32) {
      // Most symbols of photographs are short: one or two coefficients in one lookup, when both land
      // in the block.
      uint32_t pair = c.acPairs.entries[peekBits(r, PairBits)];
      int last = k + int((pair >> 8) & 63);
      if (last <= 63) {
        block[c.at[k + int((pair >> 4) & 15)]] = static_cast<int16_t>(static_cast<int8_t>(pair >> 16));
        block[c.at[last]] = static_cast<int16_t>(static_cast<int8_t>(pair >> 24));
        dropBits(r, int(pair & 15));
        k = (pair & PairEndsBlock) ? 64 : last + 1;
        continue;
      }
      int32_t e = c.acFast.entries[peekBits(r, LookaheadBits)];
      int length = (e >> 4) & 15;
      if (length) {
        int advance = (e >> 8) & 0x7F;
        k += advance;
        if (k > 63) {
          if (advance == EndOfBlock) {
            dropBits(r, length);
            break;
          }
          k = 63;
        }
        int total = e & 15;
        if (total) {
          dropBits(r, total);
          value = e >> 16;
        } else {
          dropBits(r, length);
          int size = e >> 16;
          value = extend(static_cast<int32_t>(peekBits(r, size)), size);
          dropBits(r, size);
        }
        block[c.at[k]] = static_cast<int16_t>(value);
        ++k;
        continue;
      }
      int rs = onCopy(r, [&](ScanReader& t) { return fastSymbol(t, c.acLook, *c.ac); });
      if (rs < 0) return false;
      int size = rs & 15;
      if (size == 0) {
        if (rs != 0xF0) break;  // EOB, and every other run without a coefficient
        k += 16;
        continue;
      }
      k += rs >> 4;
      if (k > 63) k = 63;
      value = extend(static_cast<int32_t>(peekBits(r, size)), size);
      dropBits(r, size);
    } else {
      int rs = onCopy(r, [&](ScanReader& t) { return slowSymbol(t, *c.ac); });
      if (rs < 0) return false;
      int size = rs & 15;
      if (size == 0) {
        if (rs != 0xF0) break;
        k += 16;
        continue;
      }
      k += rs >> 4;
      if (k > 63) k = 63;
      int32_t bits = onCopy(r, [&](ScanReader& t) { return slowBits(t, size); });
      if (bits < 0) return false;
      value = extend(bits, size);
    }
    block[c.at[k]] = static_cast<int16_t>(value);
    ++k;
  }
  mask = finishBlock(block, c);
  return true;
}

// A function of its own, with the reader in registers: inlined, the loop ran short of them.
}  // namespace

namespace scanbits {

#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool decodeMcu(ScanReader& io, const ComponentDecoder* components, McuTargets& mcu) {
  ScanReader r = io;
  bool ok = true;
  for (int i = 0; i < mcu.count && ok; ++i)
    ok = decodeBlockWith(r, components[mcu.component[i]], mcu.component[i], mcu.block[i], mcu.mask[i]);
  io = r;
  return ok;
}

}  // namespace scanbits

namespace {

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


namespace scanbits {

size_t restartMarkerPosition(const ScanReader& r) {
  size_t at = takenPosition(r);
  while (at + 2 < r.size && r.data[at] == 0xFF && r.data[at + 1] == 0xFF) ++at;
  return at;
}

bool restartAt(ScanReader& r, int* restartNumber) {
  size_t at = restartMarkerPosition(r);
  if (at + 1 >= r.size || r.data[at] != 0xFF || r.data[at + 1] != 0xD0 + *restartNumber) {
    *r.error = at + 1 >= r.size ? JpegError(JpegErrorScanEnd) : JpegError(JpegErrorMarker);
    return false;
  }
  *restartNumber = (*restartNumber + 1) & 7;
  r.pos = at + 2;
  r.buffer = 0;
  r.bits = 0;
  for (int i = 0; i < 4; ++i) r.predictors[i] = 0;
  return true;
}

}  // namespace scanbits

ScanDecoder* beginScanDecoding(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
                               int64_t sosPosition, int32_t sosLength, TransformFlags flags, int* nsOut) {
  *nsOut = 0;
  // Read through the stream's window, or from the file held whole.
  if ((!streamWindowData(stream) && !streamLoadWhole(stream)) ||
      !streamCoverWindow(stream, 0, sosPosition + (sosLength > 0 ? sosLength : 0))) {
    file->error = JpegErrorValue;  // the file cannot be held in memory or read
    return nullptr;
  }
  const uint8_t* data = streamWindowData(stream);
  size_t size = static_cast<size_t>(fileLength(stream));

  int ns = readScanHeader(file, data, size, sosPosition, sosLength, scanComponents);
  if (!ns) return nullptr;
  // The tables the scan was coded with are those in front of it: a DHT segment behind the scan that
  // redefines one of them would have the scan decoded, and the file rewritten, with the wrong table.
  for (int n = 0; n < file->dhtCount && n < DhtIndexSlots; ++n) {
    if (file->dhtIndex.offsets[n] < sosPosition - 4) continue;
    for (int k = 0; k < DhtIndexSlots; ++k) {
      int slot = file->dhtIndex.slots[n][k];
      for (int p = 0; p < ns; ++p) {
        if (slot >= 0 && (slot == scanComponents[p].dcTable || slot == scanComponents[p].acTable)) {
          file->error = JpegErrorValue;
          return nullptr;
        }
      }
    }
  }
  for (int p = 0; p < ns; ++p) {
    const HuffmanTable& dc = file->huffman[scanComponents[p].dcTable];
    const HuffmanTable& ac = file->huffman[scanComponents[p].acTable];
    if (!dc.lookup || !ac.lookup) return nullptr;  // a table the file never defined
    if (!codesFit(dc) || !codesFit(ac)) {
      file->error = JpegErrorValue;
      return nullptr;
    }
  }
  int64_t start = sosPosition + sosLength - 2;
  if (start < 0) start = 0;
  if (start > static_cast<int64_t>(size)) start = static_cast<int64_t>(size);

  ScanDecoder* d = static_cast<ScanDecoder*>(std::calloc(1, sizeof(ScanDecoder)));
  if (!d) {
    file->error = JpegErrorValue;
    return nullptr;
  }
  d->file = file;
  d->reader = ScanReader{&file->error, file->DcPredictors, data, size, static_cast<size_t>(start), 0, 0};
  d->ns = ns;
  d->flags = flags;
  d->restartInterval = file->restartInterval;
  // Every block takes at least two bits (a DC and an AC symbol), so a grid of more than four blocks
  // per remaining byte cannot be decoded: it is decoded without planes to find out where it fails.
  int64_t blocks = 0;
  for (int p = 0; p < ns; ++p) {
    const ScanComponent& sc = scanComponents[p];
    ComponentDecoder& c = d->components[p];
    blocks += int64_t(sc.h) * sc.v * file->mcuColumns * file->mcuRows;
    c.dc = &file->huffman[sc.dcTable];
    c.ac = &file->huffman[sc.acTable];
    buildLookahead(&c.dcLook, *c.dc);
    buildLookahead(&c.acLook, *c.ac);
    buildFastTable(&c.dcFast, c.dcLook, false);
    buildFastTable(&c.acFast, c.acLook, true);
    buildPairTable(&c.acPairs, *c.ac);
    c.h = sc.h;
    c.v = sc.v;
    c.blockColumns = sc.h * file->mcuColumns;
    c.blockRows = sc.v * file->mcuRows;
    BlockPlacement placement;
    prepareBlockPlacement(&placement, 1, 1, flags);
    for (int k = 0; k < 64; ++k) {
      int natural = NaturalOrder[k];
      int target = flags.transpose ? (natural & 7) * 8 + (natural >> 3) : natural;
      c.place[k] = int32_t(uint32_t(placement.signMask[k]) << 16) | ZigzagOrder[target];
      c.at[k] = static_cast<uint8_t>(ZigzagOrder[target]);
      c.sign[ZigzagOrder[target]] = static_cast<int16_t>(placement.signMask[k]);
      if (placement.signMask[k]) c.anySign = true;
    }
  }
  d->cannotFill = blocks > 4 * (static_cast<int64_t>(size) - start);
  std::memset(file->DcPredictors, 0, sizeof file->DcPredictors);
  if (!beginScanWindow(d, stream, start)) {
    std::free(d);
    return nullptr;
  }
  *nsOut = ns;
  return d;
}

void sourceBlockGrid(const ScanDecoder* d, int p, int32_t* blockColumns, int32_t* blockRows) {
  *blockColumns = d->components[p].blockColumns;
  *blockRows = d->components[p].blockRows;
}

bool scanCannotFill(const ScanDecoder* d) { return d->cannotFill; }

bool decodeMcuRow(ScanDecoder* d, int32_t row, BlockPlane planes[ScanComponentSlots],
                  const int32_t firstBlockRow[ScanComponentSlots]) {
  ScanReader r = d->reader;  // a local, kept in registers
  JpegFile* file = d->file;
  int16_t scratch[64];
  const TransformFlags f = d->flags;
  for (int32_t column = 0; column < file->mcuColumns; ++column) {
    if (!restartIfDue(d, r)) {
      d->reader = r;
      return false;
    }
    McuTargets mcu;
    mcu.count = 0;
    for (int p = 0; p < d->ns; ++p) {
      const ComponentDecoder& c = d->components[p];
      for (int32_t by = 0; by < c.v; ++by) {
        for (int32_t bx = 0; bx < c.h; ++bx) {
          if (mcu.count == McuBlockLimit) {  // sampling factors beyond the baseline's: in groups
            if (!decodeMcu(r, d->components, mcu)) {
              d->reader = r;
              return false;
            }
            mcu.count = 0;
          }
          int16_t* block = scratch;
          if (planes) {
            int64_t y = int64_t(row) * c.v + by, x = int64_t(column) * c.h + bx;
            if (f.mirrorX) x = c.blockColumns - 1 - x;
            if (f.mirrorY) y = c.blockRows - 1 - y;
            int64_t outRow = f.transpose ? x : y, outColumn = f.transpose ? y : x;
            block = planes[p].blocks + ((outRow - firstBlockRow[p]) * planes[p].blockColumns + outColumn) * 64;
          }
          mcu.block[mcu.count] = block;
          mcu.component[mcu.count] = p;
          ++mcu.count;
        }
      }
    }
    if (!decodeMcu(r, d->components, mcu)) {
      d->reader = r;
      return false;
    }
    ++d->sinceRestart;
  }
  d->reader = r;
  return true;
}

// Decodes the next source MCU row into the store, block after block in decoding order. False on
// failure (JpegErrorValue when the store has no room).
bool decodeStoredMcuRow(ScanDecoder* d, CoefficientStore* store) {
  ScanReader r = d->reader;  // a local, kept in registers
  JpegFile* file = d->file;
  int order[ScanComponentSlots * 16 * 16];  // the component of each block of an MCU, in coding order
  int blocksPerMcu = 0;
  for (int p = 0; p < d->ns; ++p)
    for (int32_t i = 0; i < d->components[p].h * d->components[p].v; ++i) order[blocksPerMcu++] = p;
  bool ok = true;
  for (int32_t column = 0; column < file->mcuColumns && ok; ++column) {
    ok = restartIfDue(d, r);
    // Sampling factors beyond the baseline's give an MCU of more blocks than one group: in groups.
    for (int first = 0; ok && first < blocksPerMcu; first += McuBlockLimit) {
      McuTargets group;
      group.count = blocksPerMcu - first < McuBlockLimit ? blocksPerMcu - first : McuBlockLimit;
      for (int i = 0; i < group.count; ++i) {
        group.block[i] = d->mcuBlocks[i];
        group.component[i] = order[first + i];
      }
      ok = decodeMcu(r, d->components, group);
      for (int i = 0; ok && i < group.count; ++i) {
        if (!appendStoredBlock(store, d->mcuBlocks[i], group.mask[i])) {
          file->error = JpegErrorValue;  // the store cannot grow: the coefficients do not fit in memory
          ok = false;
        }
      }
    }
    ++d->sinceRestart;
  }
  d->reader = r;
  return ok;
}

void endScanDecoding(ScanDecoder* d, JpegStream* stream) {
  if (!d) return;
  if (stream) streamSeek(stream, static_cast<int64_t>(takenPosition(d->reader)));
  std::free(d);
}

bool reportTransformProgress(JpegFile* file, int stage, int32_t row, int32_t rows) {
  return reportProgress(file, stage, row, rows);
}

void freeBlockPlanes(BlockPlane planes[ScanComponentSlots]) {
  for (int i = 0; i < ScanComponentSlots; ++i) {
    freePlaneMemory(planes[i].blocks);
    planes[i] = BlockPlane{nullptr, 0, 0};
  }
}

namespace {

// decodeScan, or with serial false decodeScanInPiecesOnly.
int decodeScanWith(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
                   int64_t sosPosition, int32_t sosLength, CoefficientStore* store, TransformFlags flags, bool serial,
                   int32_t* reportedRow) {
  int ns = 0;
  ScanDecoder* d = beginScanDecoding(file, stream, scanComponents, sosPosition, sosLength, flags, &ns);
  if (!d) return 0;
  bool dryRun = scanCannotFill(d);
  const int32_t firstBlockRow[ScanComponentSlots] = {0, 0, 0, 0};
  int32_t reported = *reportedRow;  // rows up to this one were reported already, or while decoding in pieces
  if (!serial && dryRun) {
    endScanDecoding(d, nullptr);
    return -1;
  }
  if (!dryRun) {
    // The pieces read the file held whole; a source read through the window is decoded serially.
    int pieces = d->window ? -1 : decodeScanInPieces(d, store, &reported);
    *reportedRow = reported;
    if (pieces < 0 && !serial) {
      endScanDecoding(d, nullptr);
      return -1;
    }
    if (pieces == 0 || (pieces < 0 && !beginStoredScan(store, ns, scanComponents, file->mcuColumns, file->mcuRows,
                                                        flags, int64_t(d->reader.size) - int64_t(d->reader.pos)))) {
      if (pieces < 0) file->error = JpegErrorValue;
      endScanDecoding(d, nullptr);
      return 0;
    }
    if (pieces > 0) {
      endScanDecoding(d, stream);
      finishTransformGeometry(file, scanComponents, ns, flags);
      return ns;
    }
  }
  TimelineScope span(TimelineDecode);
  for (int32_t row = 0; row < file->mcuRows; ++row) {
    bool ok = advanceScanWindow(d) &&
              (dryRun ? decodeMcuRow(d, row, nullptr, firstBlockRow) : decodeStoredMcuRow(d, store));
    if (!ok || (row > reported && !reportProgress(file, 0, row, file->mcuRows))) {
      endScanDecoding(d, nullptr);
      return 0;
    }
  }
  if (dryRun) {
    if (!file->error) file->error = JpegErrorScanEnd;
    endScanDecoding(d, nullptr);
    return 0;
  }
  endScanDecoding(d, stream);
  finishTransformGeometry(file, scanComponents, ns, flags);
  return ns;
}

}  // namespace

int decodeScan(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
               int64_t sosPosition, int32_t sosLength, CoefficientStore* store, TransformFlags flags,
               int32_t reportedRow) {
  int32_t reported = reportedRow;
  return decodeScanWith(file, stream, scanComponents, sosPosition, sosLength, store, flags, true, &reported);
}

int decodeScanInPiecesOnly(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
                           int64_t sosPosition, int32_t sosLength, CoefficientStore* store, TransformFlags flags,
                           int32_t* reportedRow) {
  return decodeScanWith(file, stream, scanComponents, sosPosition, sosLength, store, flags, false, reportedRow);
}
