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
