// Mirrors, rotate-180 and negative without coding the blocks again (ITU-T T.81 F.1.2.2, F.2.2): a
// sign change keeps a coefficient's size, so its symbol stays and its value bits are inverted. What is
// hard: the copy must give the encoder's bytes exactly, so a block is copied only where its symbols are those
// the encoder writes for the decoded coefficients (no ZRL without a coefficient after it, no run past
// the block, no size-0 symbol other than EOB and ZRL, each code the encoder's own); a row with any
// other block, or damaged data, gives way to the decoder and encoder with nothing taken.
#include "transform/coded_copy.h"

#include <atomic>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <cstdint>

#include "transform/coded_copy_plain.h"
#include "transform/coded_copy_tables.h"
#include "transform/scan_decoder_internal.h"
#include "transform/scan_encoder_internal.h"

using namespace scanbits;
using namespace codedcopy;

namespace {

std::atomic<int64_t> RowsCopied{0};

// At most 63 coefficients, 4 ZRLs (a fifth runs past the block) and an EOB per block, each at most
// 32 bits: 34 words of 64 bits.
enum : size_t { WordsPerBlock = 34 };

struct CopiedBlock {
  uint32_t firstBit;  // its AC symbols in the row's bits, up to the next block's first
  int32_t dc;         // the transformed DC value
};

}  // namespace

struct CodedCopy {
  // Set by beginCodedCopy.
  CopyTable ac[ScanComponentSlots];
  GroupTable groups[ScanComponentSlots];
  const GroupTable* groupsOf[ScanComponentSlots];  // a component's, shared by those of one AC table
  uint32_t flip[ScanComponentSlots][128];  // all ones where a value's sign changes, by zig-zag position (zeros past 63)
  bool allFlip;                            // every AC value's sign changes (negative)
  int32_t dcSign[ScanComponentSlots];     // -1 where the DC's sign changes
  const Code* acCodes[ScanComponentSlots];
  const Code* dcCodes[ScanComponentSlots];
  bool mirrorX;
  bool mirrorY;                        // the whole scan is held, then written from its last row up
  int blocksPerMcu;
  int firstBlock[ScanComponentSlots];  // of each component within an MCU
  size_t rowBlocks;                    // blocks of one MCU row
  // The symbols read: of one MCU row, or with mirrorY of the rows read so far.
  uint64_t* bits;        // the AC symbols as they are written, most significant first, as bytes
  size_t bitWords;       // capacity, two spare words behind the last filled one included
  size_t bytesFilled;    // whole bytes filled
  uint64_t pending;      // and the next byte's first `count` bits (at the top)
  int count;
  CopiedBlock* blocks;   // in decoding order, and an end
  size_t blocksFilled;
  // The data ahead as plain bits, and where the last row left it (kept while the reader is as left).
  CleanChunk chunk;
  bool chunkKept;
  uint64_t chunkBit;
  size_t chunkCursor;
  ScanReader chunkLeft;
};

CodedCopy* beginCodedCopy(const ScanDecoder* d, const ScanEncoder* e, TransformFlags flags) {
  if (flags.transpose || e->statisticsPass || e->ns != d->ns) return nullptr;
  CodedCopy* c = static_cast<CodedCopy*>(std::calloc(1, sizeof(CodedCopy)));
  if (!c) return nullptr;
  c->mirrorX = flags.mirrorX;
  c->mirrorY = flags.mirrorY;
  bool allFlip = true;
  for (int p = 0; p < d->ns; ++p) {
    const ComponentDecoder& cd = d->components[p];
    const ScanComponent& sc = e->components[p];
    c->acCodes[p] = e->codes[sc.acTable];
    c->dcCodes[p] = e->codes[sc.dcTable];
    buildCopyTable(&c->ac[p], cd.acLook, c->acCodes[p]);
    for (int k = 0; k < 64; ++k) c->flip[p][k] = uint32_t(cd.place[k] >> 16);
    for (int k = 1; k < 64; ++k) allFlip = allFlip && c->flip[p][k] == ~0u;
    c->dcSign[p] = cd.place[0] >> 16;
    c->firstBlock[p] = c->blocksPerMcu;
    c->blocksPerMcu += cd.h * cd.v;
  }
  c->allFlip = allFlip;
  // Where every value changes sign, a lookup takes up to three; else two, whose signs are their positions'.
  for (int p = 0; p < d->ns; ++p) {
    for (int q = 0; q < p && !c->groupsOf[p]; ++q)
      if (d->components[q].ac == d->components[p].ac && c->acCodes[q] == c->acCodes[p]) c->groupsOf[p] = c->groupsOf[q];
    if (c->groupsOf[p]) continue;
    buildGroupTable(&c->groups[p], *d->components[p].ac, c->acCodes[p], allFlip ? 3 : 2);
    c->groupsOf[p] = &c->groups[p];
  }
  c->rowBlocks = size_t(d->file->mcuColumns) * size_t(c->blocksPerMcu);
  const size_t rows = c->mirrorY ? size_t(d->file->mcuRows) : 1;
  // The whole scan's symbols take about as many bits as its data; more are added as they are needed.
  const size_t scanWords = c->mirrorY ? (size_t(d->reader.size) - size_t(d->reader.pos)) / 8 : 0;
  c->bitWords = scanWords + c->rowBlocks * WordsPerBlock + 2;
  if (c->rowBlocks == 0 || rows > (SIZE_MAX / sizeof(CopiedBlock) - 1) / c->rowBlocks) {
    std::free(c);
    return nullptr;
  }
  c->bits = static_cast<uint64_t*>(std::malloc(c->bitWords * sizeof(uint64_t)));
  c->blocks = static_cast<CopiedBlock*>(std::malloc((c->rowBlocks * rows + 1) * sizeof(CopiedBlock)));
  c->chunk.bytes = static_cast<uint8_t*>(std::malloc(8 + ChunkBytes + ChunkPadding));
  c->chunk.stuffed = static_cast<uint32_t*>(std::malloc(ChunkBytes * sizeof(uint32_t)));
  if (!c->bits || !c->blocks || !c->chunk.bytes || !c->chunk.stuffed) {
    endCodedCopy(c);
    return nullptr;
  }
  return c;
}

void endCodedCopy(CodedCopy* copy) {
  if (!copy) return;
  std::free(copy->bits);
  std::free(copy->blocks);
  std::free(copy->chunk.bytes);
  std::free(copy->chunk.stuffed);
  std::free(copy);
}

namespace {

// Reads the AC symbols of one block and appends them to t as the encoder writes them for the
// transformed coefficients; false where it would write others, or on damage.
inline bool copyAcSymbols(ScanReader& r, const ComponentDecoder& cd, const CopyTable& table, const uint32_t* flip,
                          const Code* codes, BitPack& t) {
  int k = 1;
  bool zeroRunOpen = false;  // a ZRL not yet followed by a coefficient
  while (k < 64) {
    int rs;
    uint32_t bits = 0;
    if (r.bits < 32) fillBuffer(r);
    if (r.bits >= 32) {
      uint32_t e = table.entries[peekBits(r, LookaheadBits)];
      uint32_t kind = e & 7, length = (e >> 3) & 31;
      if (kind == KindValue) {
        k += (e >> 13) & 15;
        if (k > 63) return false;
        uint32_t size = (e >> 8) & 31, n = (e >> 17) & 31;
        uint32_t field = peekBits(r, int(n)) ^ (flip[k] & ((1u << size) - 1));
        dropBits(r, int(n));
        pack(t, field, int(n));
        ++k;
        zeroRunOpen = false;
        continue;
      }
      if (kind == KindEnd || kind == KindZeroRun) {
        pack(t, peekBits(r, int(length)), int(length));
        dropBits(r, int(length));
        if (kind == KindEnd) return !zeroRunOpen;
        k += 16;
        if (k > 63) return false;
        zeroRunOpen = true;
        continue;
      }
      if (kind == KindRefused) return false;
      rs = onCopy(r, [&](ScanReader& s) { return fastSymbol(s, cd.acLook, *cd.ac); });
      if (rs < 0) return false;
      if (rs & 15) {
        bits = peekBits(r, rs & 15);
        dropBits(r, rs & 15);
      }
    } else {
      rs = onCopy(r, [&](ScanReader& s) { return slowSymbol(s, *cd.ac); });
      if (rs < 0) return false;
      if (rs & 15) {
        int32_t read = onCopy(r, [&](ScanReader& s) { return slowBits(s, rs & 15); });
        if (read < 0) return false;
        bits = uint32_t(read);
      }
    }
    // A symbol past the lookahead or next to a marker: written with the encoder's code.
    const SymbolStep step = encoderSymbol(rs, bits, codes, flip, k, zeroRunOpen, t);
    if (step != SymbolStep::Next) return step == SymbolStep::End;
  }
  return !zeroRunOpen;
}

// Grows a buffer of `capacity` items to hold at least `needed`, by half again at least; false when
// memory is short (the buffer then as it was).
template <typename T>
bool growToHold(T*& items, size_t& capacity, size_t needed) {
  if (needed <= capacity) return true;
  const size_t grown = needed > capacity + capacity / 2 ? needed : capacity + capacity / 2;
  void* more = std::realloc(items, grown * sizeof(T));
  if (!more) return false;
  items = static_cast<T*>(more);
  capacity = grown;
  return true;
}

// Room for one more MCU row of symbols, at any length, with bit offsets that fit 32 bits; false when
// memory is short or the offsets would not fit.
bool roomForRow(CodedCopy* c) {
  const size_t needed = c->bytesFilled / 8 + c->rowBlocks * WordsPerBlock + 2;
  if (needed > (size_t(1) << 26)) return false;  // 2^32 bits
  return growToHold(c->bits, c->bitWords, needed);
}

// Reads the next MCU row behind the symbols and blocks read before; false on a block it cannot copy,
// damage or memory short. Blocks are read from the plain chunk where it holds them whole, else (next
// to a marker, or where the chunk's step refuses a block) from the reader itself, which then decides.
// A function of its own, with the reader in registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool readRow(CodedCopy* c, ScanDecoder* d) {
  if (!roomForRow(c)) return false;
  ScanReader r = d->reader;  // a local, kept in registers
  CleanChunk& chunk = c->chunk;
  uint64_t bit = 0;          // in the chunk
  size_t cursor = 0;         // the chunk's stuffed bytes below bit
  bool clean = false;        // reading from the chunk (r lags behind)
  bool makeClean = true;     // make a chunk at the next block
  const ScanReader& left = c->chunkLeft;
  if (c->chunkKept && r.pos == left.pos && r.bits == left.bits && r.buffer == left.buffer) {
    clean = true;
    makeClean = false;
    bit = c->chunkBit;
    cursor = c->chunkCursor;
  }
  c->chunkKept = false;
  uint8_t* const first = reinterpret_cast<uint8_t*>(c->bits);
  BitPack t{first + c->bytesFilled, c->pending, c->count};
  auto bitsSoFar = [&] { return uint32_t(t.byte - first) * 8 + uint32_t(t.count); };
  CopiedBlock* block = c->blocks + c->blocksFilled;
  for (int32_t column = 0; column < d->file->mcuColumns; ++column) {
    if (d->restartInterval > 0 && d->sinceRestart == d->restartInterval) {
      if (clean) chunkReader(chunk, bit, &cursor, r);
      clean = false;
      makeClean = true;
      if (!onCopy(r, [&](ScanReader& s) { return restartIfDue(d, s); })) return false;
    }
    for (int p = 0; p < d->ns; ++p) {
      const ComponentDecoder& cd = d->components[p];
      for (int32_t i = 0; i < cd.h * cd.v; ++i) {
        if (makeClean) {
          makeChunk(chunk, r, &bit);
          cursor = 0;
          clean = true;
          makeClean = false;
        }
        if (clean && (bit >> 3) + BlockBytes > chunk.length) {
          chunkReader(chunk, bit, &cursor, r);
          clean = !chunk.final;
          if (clean) {
            makeChunk(chunk, r, &bit);
            cursor = 0;
            clean = (bit >> 3) + BlockBytes <= chunk.length;
          }
        }
        int32_t diff;
        if (clean) {
          block->firstBit = bitsSoFar();
          const bool copied =
              c->allFlip ? cleanBlock<true>(chunk.bytes, &bit, cd, *c->groupsOf[p], c->ac[p], c->flip[p], c->acCodes[p], &t, &diff)
                         : cleanBlock<false>(chunk.bytes, &bit, cd, *c->groupsOf[p], c->ac[p], c->flip[p], c->acCodes[p], &t, &diff);
          if (copied) {
            const int16_t dc = static_cast<int16_t>(r.predictors[p] + diff);
            r.predictors[p] = dc;
            block->dc = static_cast<int16_t>((dc ^ c->dcSign[p]) - c->dcSign[p]);
            ++block;
            continue;
          }
          // the reader takes the block again and decides
          chunkReader(chunk, bit, &cursor, r);
          clean = false;
        }
        if (!decodeDcDifference(r, cd, diff)) return false;
        int16_t dc = static_cast<int16_t>(r.predictors[p] + diff);
        r.predictors[p] = dc;
        block->firstBit = bitsSoFar();
        block->dc = static_cast<int16_t>((dc ^ c->dcSign[p]) - c->dcSign[p]);
        ++block;
        if (!copyAcSymbols(r, cd, c->ac[p], c->flip[p], c->acCodes[p], t)) return false;
      }
    }
    ++d->sinceRestart;
  }
  if (clean) {
    chunkReader(chunk, bit, &cursor, r);
    c->chunkKept = true;
    c->chunkBit = bit;
    c->chunkCursor = cursor;
    c->chunkLeft = r;
  }
  block->firstBit = bitsSoFar();  // the end, or the next row's first block
  c->bytesFilled = size_t(t.byte - first);
  c->pending = t.acc;
  c->count = t.count;
  c->blocksFilled = size_t(block - c->blocks);
  d->reader = r;
  return true;
}

// putBits for up to 56 bits (clean above n): a whole word of the writer is written at most once.
inline void putWide(ScanWriter& w, uint64_t bits, int n) {
  const int free = w.free - n;
  if (free > 0) {
    w.pending = (w.pending << n) | bits;
    w.free = free;
    return;
  }
  const int over = -free;  // the low bits of `bits` that start the next word
  writeWord(w, (w.pending << w.free) | (bits >> over));
  w.pending = bits;
  w.free = 64 - over;
}

// Writes the copied symbols from bit `at` up to bit `end` of a bit string.
inline void putCopiedSymbols(ScanWriter& w, const uint8_t* bits, uint32_t at, uint32_t end) {
  for (; at < end; at += 56) {
    const uint64_t next = loadBigEndian64(bits + (at >> 3)) << (at & 7);
    const int n = end - at < 56 ? int(end - at) : 56;
    putWide(w, next >> (64 - n), n);
  }
}

// Writes one source MCU row (its blocks from `row` on) as an output row in the transformed block
// order, each DC difference coded anew. A function of its own, with the writer in registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void writeRow(const CodedCopy* c, ScanEncoder* e, int32_t mcuColumns, const CopiedBlock* row) {
  ScanWriter w = e->writer;  // a local, kept in registers
  const uint8_t* bits = reinterpret_cast<const uint8_t*>(c->bits);
  for (int32_t column = 0; column < mcuColumns; ++column) {
    restartOutputIfDue(e, w);
    makeRoom(w);
    const CopiedBlock* mcu = row + int64_t(c->mirrorX ? mcuColumns - 1 - column : column) * c->blocksPerMcu;
    for (int p = 0; p < e->ns; ++p) {
      const ScanComponent& sc = e->components[p];
      for (int32_t by = 0; by < sc.v; ++by) {
        for (int32_t bx = 0; bx < sc.h; ++bx) {
          const int32_t sourceBy = c->mirrorY ? sc.v - 1 - by : by, sourceBx = c->mirrorX ? sc.h - 1 - bx : bx;
          const CopiedBlock* b = mcu + c->firstBlock[p] + sourceBy * sc.h + sourceBx;
          int32_t diff = b->dc - e->predictors[p];
          e->predictors[p] = b->dc;
          int s = magnitudeCategory(diff);
          putSymbol(w, c->dcCodes[p][s], diff, s);
          putCopiedSymbols(w, bits, b->firstBit, b[1].firstBit);
        }
      }
    }
    ++e->sinceRestart;
  }
  e->writer = w;
  RowsCopied.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

RowCopy copyCodedMcuRow(CodedCopy* c, ScanDecoder* d, ScanEncoder* e) {
  JpegFile* file = d->file;
  const ScanReader reader = d->reader;
  const int32_t sinceRestart = d->sinceRestart;
  const int restartNumber = d->restartNumber;
  const JpegError error = file->error;
  int32_t predictors[ScanComponentSlots];
  std::memcpy(predictors, reader.predictors, sizeof predictors);
  c->bytesFilled = c->blocksFilled = 0;
  c->pending = 0;
  c->count = 0;
  if (!readRow(c, d)) {
    d->reader = reader;
    d->sinceRestart = sinceRestart;
    d->restartNumber = restartNumber;
    file->error = error;
    std::memcpy(reader.predictors, predictors, sizeof predictors);
    return RowCopy::GiveWay;
  }
  writeRow(c, e, file->mcuColumns, c->blocks);
  return RowCopy::Copied;
}

bool readCodedScanRow(CodedCopy* c, ScanDecoder* d) { return readRow(c, d); }

void writeCodedScanRow(const CodedCopy* c, ScanEncoder* e, int32_t row) {
  const JpegFile* file = e->file;
  const int32_t sourceRow = c->mirrorY ? file->mcuRows - 1 - row : row;
  writeRow(c, e, file->mcuColumns, c->blocks + int64_t(sourceRow) * int64_t(c->rowBlocks));
}

int64_t mcuRowsCopied() { return RowsCopied.load(); }

bool roomForCodedMcu(const CodedCopy* c, CodedSymbols* s) {
  const size_t blocks = size_t(c->blocksPerMcu);
  const size_t words = s->bytesFilled / 8 + blocks * WordsPerBlock + 2;
  if (words > (size_t(1) << 26)) return false;  // 2^32 bits
  return growToHold(s->bits, s->bitWords, words) && growToHold(s->blocks, s->blockSlots, s->blocksFilled + blocks + 1);
}

void freeCodedSymbols(CodedSymbols* s) {
  std::free(s->bits);
  std::free(s->blocks);
  *s = CodedSymbols{};
}

bool readCodedMcu(const CodedCopy* c, ScanReader& r, const ComponentDecoder* components, CodedSymbols* s) {
  uint8_t* const first = reinterpret_cast<uint8_t*>(s->bits);
  BitPack t{first + s->bytesFilled, s->pending, s->count};
  auto bitsSoFar = [&] { return uint32_t(t.byte - first) * 8 + uint32_t(t.count); };
  CodedBlock* block = s->blocks + s->blocksFilled;
  for (int p = 0, read = 0; read < c->blocksPerMcu; ++p) {
    const ComponentDecoder& cd = components[p];
    for (int32_t i = 0; i < cd.h * cd.v; ++i, ++read) {
      int32_t diff;
      if (!decodeDcDifference(r, cd, diff)) return false;
      const int16_t dc = static_cast<int16_t>(r.predictors[p] + diff);
      r.predictors[p] = dc;
      block->firstBit = bitsSoFar();
      block->dc = dc;
      ++block;
      if (!copyAcSymbols(r, cd, c->ac[p], c->flip[p], c->acCodes[p], t)) return false;
    }
  }
  block->firstBit = bitsSoFar();  // the end entry
  s->bytesFilled = size_t(t.byte - first);
  s->pending = t.acc;
  s->count = t.count;
  s->blocksFilled = size_t(block - s->blocks);
  return true;
}

void writeCodedMcuRow(const CodedCopy* c, ScanEncoder* e, int32_t mcuColumns, const CodedMcuAt* mcus) {
  ScanWriter w = e->writer;  // a local, kept in registers
  for (int32_t column = 0; column < mcuColumns; ++column) {
    restartOutputIfDue(e, w);
    makeRoom(w);
    const CodedMcuAt& mcu = mcus[c->mirrorX ? mcuColumns - 1 - column : column];
    for (int p = 0; p < e->ns; ++p) {
      const ScanComponent& sc = e->components[p];
      for (int32_t by = 0; by < sc.v; ++by) {
        for (int32_t bx = 0; bx < sc.h; ++bx) {
          const int32_t sourceBy = c->mirrorY ? sc.v - 1 - by : by, sourceBx = c->mirrorX ? sc.h - 1 - bx : bx;
          const CodedBlock* b = mcu.blocks + c->firstBlock[p] + sourceBy * sc.h + sourceBx;
          int32_t diff = b->dc - e->predictors[p];
          e->predictors[p] = b->dc;
          int s = magnitudeCategory(diff);
          putSymbol(w, c->dcCodes[p][s], diff, s);
          putCopiedSymbols(w, reinterpret_cast<const uint8_t*>(mcu.bits), b->firstBit, b[1].firstBit);
        }
      }
    }
    ++e->sinceRestart;
  }
  e->writer = w;
  RowsCopied.fetch_add(1, std::memory_order_relaxed);
}
