// The row-by-row steps of decoding and encoding a scan, and the dense window they share with the
// transforms that keep the MCU rows in order: every block's 64 coefficients contiguous in zig-zag
// order, blocks row by row in the output grid.
#pragma once
#include <cstdint>
#include <cstdio>

#include "transform/block_placement.h"
#include "transform/transform.h"

// One component's blocks in a window of whole block rows of the transformed grid.
struct BlockPlane {
  int16_t* blocks;       // blockColumns * blockRows * 64 entries, each block in zig-zag order
  int32_t blockColumns;  // of the transformed grid
  int32_t blockRows;     // held: the block rows of one MCU row
};

// ---- Decoding (scan_decoder.cpp) ----------------------------------------------------------------

struct ScanDecoder;

// Reads the scan header, checks the tables and prepares decoding; null with the error set (none for
// a table the file never defined). Fills scanComponents; ns receives Ns.
ScanDecoder* beginScanDecoding(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
                               int64_t sosPosition, int32_t sosLength, TransformFlags flags, int* ns);
// Blocks of the source grid held per component (block columns x block rows); used to size planes.
void sourceBlockGrid(const ScanDecoder* d, int p, int32_t* blockColumns, int32_t* blockRows);
// True when the grid is larger than the remaining data could code: decode into no planes then.
bool scanCannotFill(const ScanDecoder* d);
// Decodes source MCU row `row` into the planes (null: blocks are decoded and dropped). A plane holds
// whole block rows of the transformed grid from block row firstBlockRow[p] on. False on failure.
bool decodeMcuRow(ScanDecoder* d, int32_t row, BlockPlane planes[ScanComponentSlots],
                  const int32_t firstBlockRow[ScanComponentSlots]);
// Leaves the stream after the last byte the decoder took and frees the decoder.
void endScanDecoding(ScanDecoder* d, JpegStream* stream);

// ---- Encoding (scan_encoder.cpp) ----------------------------------------------------------------

struct ScanEncoder;

// Starts an output pass (stream set) or a statistics pass (stream null) under the file's current
// geometry and tables. Null when memory is short (error set).
ScanEncoder* beginScanEncoding(JpegFile* file, FILE* stream, int ns,
                               const ScanComponent scanComponents[ScanComponentSlots]);
// Codes output MCU row `row`; planes[p] holds the block rows of component p from firstBlockRow[p] on.
void encodeMcuRow(ScanEncoder* e, int32_t row, const BlockPlane planes[ScanComponentSlots],
                  const int32_t firstBlockRow[ScanComponentSlots]);
// True once the output pass met a symbol without a code in its table (the statistics pass would
// replace that table, so the output must be made again).
bool encoderLacksCode(const ScanEncoder* e);
// Frees the encoder without writing anything more.
void abandonScanEncoding(ScanEncoder* e);
// Ends the pass: the output pass pads and flushes (false with JpegErrorWrite when writing
// failed); the statistics pass replaces every table that lacks a needed code (false when one
// cannot be built). Frees the encoder.
bool endScanEncoding(ScanEncoder* e);

// ---- Row windows and the compact store --------------------------------------------------------------

// Releases the blocks of all four slots (each empty afterwards).
void freeBlockPlanes(BlockPlane planes[ScanComponentSlots]);
// Codes output MCU row `row` from the compact store.
void encodeStoredMcuRow(ScanEncoder* e, int32_t row, const CoefficientStore* store);
// Calls the progress callback with the stage and row * 100 / rows; false (JpegErrorAborted) on cancel.
bool reportTransformProgress(JpegFile* file, int stage, int32_t row, int32_t rows);
