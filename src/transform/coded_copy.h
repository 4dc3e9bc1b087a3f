// Mirrors, rotate-180 and negative by copying each block's coded symbols: the run/size symbols stay, a
// value whose sign changes has its bits inverted, and only the DC differences are coded again.
#pragma once
#include <cstdint>

#include "transform/block_planes.h"

struct CodedCopy;  // the copy tables of the scan's components and one MCU row of copied symbols

// Prepares copying from the decoder's scan into the encoder's output pass for the flags (any but a
// transpose). Without a vertical mirror the rows go one by one (copyCodedMcuRow); with one the whole
// scan is read first (readCodedScanRow) and then written (writeCodedScanRow). Null when the flags do
// not allow it or memory is short (no error code: the caller codes the blocks again instead).
CodedCopy* beginCodedCopy(const ScanDecoder* d, const ScanEncoder* e, TransformFlags flags);
void endCodedCopy(CodedCopy* copy);

enum class RowCopy {
  Copied,   // the row is in the output, exactly as the encoder codes it
  GiveWay,  // a block the copy cannot reproduce, or damage: nothing taken, nothing written
};
// Copies the next source MCU row (the rows in order) to the output: every block's symbols are read,
// checked to be the ones the encoder would write for its coefficients, and written in the row's
// transformed block order. GiveWay leaves the decoder, the encoder and the file's error code as
// they were, so that the row can be decoded and coded again.
RowCopy copyCodedMcuRow(CodedCopy* copy, ScanDecoder* d, ScanEncoder* e);

// With a vertical mirror: reads the next source MCU row into the copy, each block checked as
// copyCodedMcuRow checks it. False where a block cannot be copied, on damage or when memory is
// short: the decoder is then left part way and the scan must be decoded again from its start.
bool readCodedScanRow(CodedCopy* copy, ScanDecoder* d);
// Once every row is read: writes output MCU row `row` (0 first) from the source row the transform
// puts there. The encoder then notes a DC difference its table lacks a code for (encoderLacksCode).
void writeCodedScanRow(const CodedCopy* copy, ScanEncoder* e, int32_t row);

// MCU rows copied so far in this process (for tests: whether the copy ran).
int64_t mcuRowsCopied();

// ---- The copy in pieces (coded_copy_pieces.cpp reads the scan's pieces on the worker threads) ----

namespace scanbits {
struct ScanReader;
struct ComponentDecoder;
}  // namespace scanbits

// One block read by readCodedMcu: where its AC symbols start in its run's bits, and its DC as
// decoded (relative to the run's predictors, before any sign change).
struct CodedBlock {
  uint32_t firstBit;
  int32_t dc;
};
// The symbols one run read, MCU by MCU: behind the last block an end entry whose firstBit is where
// the last block's bits end. The bits are readable up to there (with two spare words) at any time.
struct CodedSymbols {
  uint64_t* bits;       // the AC symbols as they are written, most significant first
  size_t bitWords;      // capacity
  size_t bytesFilled;   // whole bytes filled
  uint64_t pending;     // and the next byte's first `count` bits (at the top)
  int count;
  CodedBlock* blocks;   // in decoding order, and the end entry
  size_t blockSlots;    // capacity
  size_t blocksFilled;
};
// Room in s for one more MCU of the copy's scan; false when memory is short or the bit offsets
// would pass 32 bits. freeCodedSymbols gives the memory back (and empties s).
bool roomForCodedMcu(const CodedCopy* copy, CodedSymbols* s);
void freeCodedSymbols(CodedSymbols* s);
// Reads the MCU at r (the reader's own predictors) into s, each block checked as copyCodedMcuRow
// checks it; false where a block cannot be copied or on damage (s then holds the MCUs before it).
bool readCodedMcu(const CodedCopy* copy, scanbits::ScanReader& r, const scanbits::ComponentDecoder* components,
                  CodedSymbols* s);
// Where the symbols of one source MCU are: its blocks (the next entry after its last one gives
// where that one's bits end) in the bits of its run.
struct CodedMcuAt {
  const uint64_t* bits;
  const CodedBlock* blocks;
};
// Writes one output MCU row from its source MCUs (mcus[column]: the source MCU at that column of the
// source row the transform puts there, their DCs already the transformed ones), each DC difference
// coded anew as writeCodedScanRow codes it.
void writeCodedMcuRow(const CodedCopy* copy, ScanEncoder* e, int32_t mcuColumns, const CodedMcuAt* mcus);
