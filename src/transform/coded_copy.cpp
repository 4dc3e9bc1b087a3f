// Mirrors, rotate-180 and negative without coding the blocks again (ITU-T T.81 F.1.2.2, F.2.2): a
// sign change keeps a coefficient's size, so its symbol stays and its value bits are inverted. What is
// hard: the copy must give the encoder's bytes exactly, so a block is copied only where its symbols are those
// the encoder writes for the decoded coefficients (no ZRL without a coefficient after it, no run past
// the block, no size-0 symbol other than EOB and ZRL, each code the encoder's own); a row with any
// other block, or damaged data, gives way to the decoder and encoder with nothing taken.
#include "transform/coded_copy.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cstdint>

#include "transform/scan_decoder_internal.h"
#include "transform/scan_encoder_internal.h"

using namespace scanbits;

namespace {

// One lookup per LookaheadBits-bit prefix: the kind (bits 0-2), code length (3-7), magnitude size
// (8-12), run (13-16), and the code and magnitude bits together (17-21; at most 31, which the buffer
// of at least 32 bits holds).
enum : uint32_t { KindLong = 0, KindValue = 1, KindEnd = 2, KindZeroRun = 3, KindRefused = 4 };
struct CopyTable {
  uint32_t entries[1 << LookaheadBits];
};

std::atomic<int64_t> RowsCopied{0};

// At most 63 coefficients, 4 ZRLs (a fifth runs past the block) and an EOB per block, each at most
// 32 bits: 34 words of 64 bits.
enum : size_t { WordsPerBlock = 34 };

struct CopiedBlock {
  uint32_t firstBit;  // its AC symbols in the row's bits, up to the next block's first
  int32_t dc;         // the transformed DC value
};

// The AC symbols of a row as one string of bits, most significant first, in 64-bit words.
struct BitPack {
  uint64_t* word;  // the next word to fill
  uint64_t pending;  // the low `count` bits are the next word's first (bits above them are stale)
  int count;         // 0..63
};

inline void pack(BitPack& b, uint32_t bits, int n) {  // n 1..32, bits clean above n
  int room = 64 - b.count;
  if (n < room) {
    b.pending = b.pending << n | bits;
    b.count += n;
    return;
  }
  int over = n - room;  // room is at most 32 here
  *b.word++ = b.pending << room | uint64_t(bits) >> over;
  b.pending = bits;
  b.count = over;
}

void buildCopyTable(CopyTable* table, const Lookahead& look, const Code* codes) {
  for (uint32_t x = 0; x < (1u << LookaheadBits); ++x) {
    uint16_t entry = look.entries[x];
    table->entries[x] = KindLong;
    if (entry == LongCode || entry == PastLongestCode) continue;
    uint32_t length = entry >> 8, symbol = entry & 0xFF;
    // A code the encoder writes otherwise (a symbol listed twice) is written with the encoder's code.
    if ((codes[symbol] & CodeLengthMask) != length || (codes[symbol] >> 8) != (x >> (LookaheadBits - length))) continue;
    uint32_t size = symbol & 15, run = symbol >> 4;
    uint32_t kind = KindValue;
    if (size == 0) kind = symbol == SymbolEob ? KindEnd : symbol == SymbolZrl ? KindZeroRun : KindRefused;
    table->entries[x] = kind | length << 3 | size << 8 | run << 13 | (length + size) << 17;
  }
}

}  // namespace

struct CodedCopy {
  // Set by beginCodedCopy.
  CopyTable ac[ScanComponentSlots];
  uint32_t flip[ScanComponentSlots][64];  // all ones where a value's sign changes, by zig-zag position
  int32_t dcSign[ScanComponentSlots];     // -1 where the DC's sign changes
  const Code* acCodes[ScanComponentSlots];
  const Code* dcCodes[ScanComponentSlots];
  bool mirrorX;
  bool mirrorY;                        // the whole scan is held, then written from its last row up
  int blocksPerMcu;
  int firstBlock[ScanComponentSlots];  // of each component within an MCU
  size_t rowBlocks;                    // blocks of one MCU row
  // The symbols read: of one MCU row, or with mirrorY of the rows read so far.
  uint64_t* bits;        // the AC symbols as they are written, most significant first
  size_t bitWords;       // capacity, two spare words behind the last filled one included
  size_t wordsFilled;    // whole words filled
  uint64_t pending;      // and the next word's first `count` bits
  int count;
  CopiedBlock* blocks;   // in decoding order, and an end
  size_t blocksFilled;
};

CodedCopy* beginCodedCopy(const ScanDecoder* d, const ScanEncoder* e, TransformFlags flags) {
  if (flags.transpose || e->statisticsPass || e->ns != d->ns) return nullptr;
  CodedCopy* c = static_cast<CodedCopy*>(std::calloc(1, sizeof(CodedCopy)));
  if (!c) return nullptr;
  c->mirrorX = flags.mirrorX;
  c->mirrorY = flags.mirrorY;
  for (int p = 0; p < d->ns; ++p) {
    const ComponentDecoder& cd = d->components[p];
    const ScanComponent& sc = e->components[p];
    c->acCodes[p] = e->codes[sc.acTable];
    c->dcCodes[p] = e->codes[sc.dcTable];
    buildCopyTable(&c->ac[p], cd.acLook, c->acCodes[p]);
    for (int k = 0; k < 64; ++k) c->flip[p][k] = uint32_t(cd.place[k] >> 16);
    c->dcSign[p] = cd.place[0] >> 16;
    c->firstBlock[p] = c->blocksPerMcu;
    c->blocksPerMcu += cd.h * cd.v;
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
  if (!c->bits || !c->blocks) {
    endCodedCopy(c);
    return nullptr;
  }
  return c;
}

void endCodedCopy(CodedCopy* copy) {
  if (!copy) return;
  std::free(copy->bits);
  std::free(copy->blocks);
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
    Code code = codes[rs];
    if (code & CodeAbsent) return false;
    uint32_t length = code & CodeLengthMask, size = uint32_t(rs) & 15;
    if (size == 0) {
      pack(t, code >> 8, int(length));
      if (rs == SymbolEob) return !zeroRunOpen;
      k += 16;
      if (rs != SymbolZrl || k > 63) return false;
      zeroRunOpen = true;
      continue;
    }
    k += rs >> 4;
    if (k > 63) return false;
    pack(t, (code >> 8) << size | (bits ^ (flip[k] & ((1u << size) - 1))), int(length + size));
    ++k;
    zeroRunOpen = false;
  }
  return !zeroRunOpen;
}

// Room for one more MCU row of symbols, at any length, with bit offsets that fit 32 bits; false when
// memory is short or the offsets would not fit.
bool roomForRow(CodedCopy* c) {
  const size_t needed = c->wordsFilled + c->rowBlocks * WordsPerBlock + 2;
  if (needed > (size_t(1) << 26)) return false;  // 2^32 bits
  if (needed <= c->bitWords) return true;
  size_t words = c->bitWords + c->bitWords / 2;
  if (words < needed) words = needed;
  void* grown = std::realloc(c->bits, words * sizeof(uint64_t));
  if (!grown) return false;
  c->bits = static_cast<uint64_t*>(grown);
  c->bitWords = words;
  return true;
}

// Reads the next MCU row behind the symbols and blocks read before; false on a block it cannot copy,
// damage or memory short. A function of its own, with the reader in registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool readRow(CodedCopy* c, ScanDecoder* d) {
  if (!roomForRow(c)) return false;
  ScanReader r = d->reader;  // a local, kept in registers
  uint64_t* const first = c->bits;
  BitPack t{first + c->wordsFilled, c->pending, c->count};
  auto bitsSoFar = [&] { return uint32_t(t.word - first) * 64 + uint32_t(t.count); };
  CopiedBlock* block = c->blocks + c->blocksFilled;
  for (int32_t column = 0; column < d->file->mcuColumns; ++column) {
    if (!onCopy(r, [&](ScanReader& s) { return restartIfDue(d, s); })) return false;
    for (int p = 0; p < d->ns; ++p) {
      const ComponentDecoder& cd = d->components[p];
      for (int32_t i = 0; i < cd.h * cd.v; ++i) {
        int32_t diff;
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
  block->firstBit = bitsSoFar();  // the end, or the next row's first block
  if (t.count) *t.word = t.pending << (64 - t.count);
  c->wordsFilled = size_t(t.word - first);
  c->pending = t.pending;
  c->count = t.count;
  c->blocksFilled = size_t(block - c->blocks);
  d->reader = r;
  return true;
}

// Writes one source MCU row (its blocks from `row` on) as an output row in the transformed block
// order, each DC difference coded anew. A function of its own, with the writer in registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void writeRow(const CodedCopy* c, ScanEncoder* e, int32_t mcuColumns, const CopiedBlock* row) {
  ScanWriter w = e->writer;  // a local, kept in registers
  const uint64_t* bits = c->bits;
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
          for (uint32_t at = b->firstBit, end = b[1].firstBit; at < end; at += 32) {
            const uint64_t* word = bits + (at >> 6);
            int shift = int(at & 63);
            uint64_t next = shift ? (word[0] << shift | word[1] >> (64 - shift)) : word[0];
            int n = end - at < 32 ? int(end - at) : 32;
            putBits(w, next >> (64 - n), n);
          }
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
  c->wordsFilled = c->blocksFilled = 0;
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
  const size_t words = s->wordsFilled + blocks * WordsPerBlock + 2;
  if (words > (size_t(1) << 26)) return false;  // 2^32 bits
  if (words > s->bitWords) {
    const size_t grown = words > s->bitWords + s->bitWords / 2 ? words : s->bitWords + s->bitWords / 2;
    void* more = std::realloc(s->bits, grown * sizeof(uint64_t));
    if (!more) return false;
    s->bits = static_cast<uint64_t*>(more);
    s->bitWords = grown;
  }
  const size_t slots = s->blocksFilled + blocks + 1;
  if (slots > s->blockSlots) {
    const size_t grown = slots > s->blockSlots + s->blockSlots / 2 ? slots : s->blockSlots + s->blockSlots / 2;
    void* more = std::realloc(s->blocks, grown * sizeof(CodedBlock));
    if (!more) return false;
    s->blocks = static_cast<CodedBlock*>(more);
    s->blockSlots = grown;
  }
  return true;
}

void freeCodedSymbols(CodedSymbols* s) {
  std::free(s->bits);
  std::free(s->blocks);
  *s = CodedSymbols{};
}

bool readCodedMcu(const CodedCopy* c, ScanReader& r, const ComponentDecoder* components, CodedSymbols* s) {
  uint64_t* const first = s->bits;
  BitPack t{first + s->wordsFilled, s->pending, s->count};
  CodedBlock* block = s->blocks + s->blocksFilled;
  for (int p = 0, read = 0; read < c->blocksPerMcu; ++p) {
    const ComponentDecoder& cd = components[p];
    for (int32_t i = 0; i < cd.h * cd.v; ++i, ++read) {
      int32_t diff;
      if (!decodeDcDifference(r, cd, diff)) return false;
      const int16_t dc = static_cast<int16_t>(r.predictors[p] + diff);
      r.predictors[p] = dc;
      block->firstBit = uint32_t(t.word - first) * 64 + uint32_t(t.count);
      block->dc = dc;
      ++block;
      if (!copyAcSymbols(r, cd, c->ac[p], c->flip[p], c->acCodes[p], t)) return false;
    }
  }
  block->firstBit = uint32_t(t.word - first) * 64 + uint32_t(t.count);  // the end entry
  if (t.count) *t.word = t.pending << (64 - t.count);
  s->wordsFilled = size_t(t.word - first);
  s->pending = t.pending;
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
          for (uint32_t at = b->firstBit, end = b[1].firstBit; at < end; at += 32) {
            const uint64_t* word = mcu.bits + (at >> 6);
            int shift = int(at & 63);
            uint64_t next = shift ? (word[0] << shift | word[1] >> (64 - shift)) : word[0];
            int n = end - at < 32 ? int(end - at) : 32;
            putBits(w, next >> (64 - n), n);
          }
        }
      }
    }
    ++e->sinceRestart;
  }
  e->writer = w;
  RowsCopied.fetch_add(1, std::memory_order_relaxed);
}
