// The lossless transform engine: the baseline scan decoded with every block placed at its mirrored,
// rotated or negated position (in the compact coefficient store, or row by row), and re-encoded.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/safe_write.h"
#include "jpeg/jpeg_file.h"

// The four independent transform flags. Mirrors apply in the source orientation, before transpose.
struct TransformFlags {
  bool mirrorX;    // reverse the block columns; negate odd horizontal frequencies
  bool mirrorY;    // reverse the block rows; negate odd vertical frequencies
  bool transpose;  // exchange rows and columns: grid, coefficients, geometry, sampling, quantization
  bool negative;   // negate every coefficient
};

// The transforms as the command line names them, at these places of TransformCommands: first the
// six that the window's buttons apply (TransformCommandCount), then those of the command line alone.
enum : int {
  TransformCommandMirrorX, TransformCommandMirrorY, TransformCommandRotateRight,
  TransformCommandRotate180, TransformCommandRotateLeft, TransformCommandNegative,
  TransformCommandCount,
  TransformCommandTranspose = TransformCommandCount, TransformCommandTransverse,
  TransformCommandAllCount
};
struct TransformCommand {
  const char* name;     // command-line name: "mirror-x", "rotate-right", ...
  TransformFlags flags;
};
extern const TransformCommand TransformCommands[TransformCommandAllCount];
// The command with that command-line name, or null.
const TransformCommand* findTransformCommand(const char* name);

// A transform as the engine is asked for it: the flags and the rule for the partial blocks at the
// right and bottom edges, which a mirror would move to the left or top edge.
struct TransformOptions {
  TransformFlags flags;
  bool trim;  // drop the partial MCU column (row) that a mirror moves; false: the side grows to whole MCUs
};

// The MCU columns and rows of the source that a transform keeps: all of them, but with trim, on a
// side that a mirror moves, only the whole MCUs (a partial last one dropped). A side shorter than one
// MCU has nothing whole to keep; it keeps its one MCU and grows to it, as without trim.
struct KeptMcuGrid {
  int32_t columns;
  int32_t rows;
};
KeptMcuGrid keptMcuGrid(const JpegFile* file, const TransformOptions& options);
// True when the transform moves a partial block: a side that a mirror moves is not a whole number
// of MCUs (the file's frame as readJpegSegments leaves it; false without a frame).
bool transformMovesPartialBlocks(const JpegFile* file, TransformFlags flags);

enum : int { ScanComponentSlots = 4 };

// One component of the scan, in slot (component identifier - 1).
struct ScanComponent {
  int32_t acTable;  // HuffmanTable slot of the AC table (low nibble of the selector byte)
  int32_t dcTable;  // HuffmanTable slot of the DC table (high nibble + 4)
  int32_t v;        // vertical sampling factor (after a transpose: the exchanged one)
  int32_t h;        // horizontal sampling factor
};

struct CoefficientStore;  // coefficient_store.h: the transformed blocks of one scan, compactly

// Decodes the scan whose Ns byte is at sosPosition (sosLength: the SOS length field) into the store,
// every coefficient sign-changed and placed by the flags' rules (those of placeBlock), then calls
// finishTransformGeometry. Returns Ns (1 or 3), or 0 with the error code set (none for a table that is
// missing or a code that matches nothing in 16 bits; 14 when the blocks do not fit in memory). The
// stream is left after the last byte the decoder took. The store's earlier contents are dropped; its
// memory is reused. Rows up to reportedRow were reported as decoded already (by a copy that gave
// way): their stage-0 reports are left out, so that the decoding stage keeps rising.
int decodeScan(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
               int64_t sosPosition, int32_t sosLength, CoefficientStore* store, TransformFlags flags,
               int32_t reportedRow = -1);
// The same only where the scan is decoded in pieces on the worker threads (scan_pieces.h): -1 where
// that does not apply or gives way (damage, a piece out of step, memory), with nothing decoded and
// the stage-0 reports made so far up to row *reportedRow (-1: none), for a serial path to go on from.
// Rows up to *reportedRow on entry were reported already (by a copy in pieces that gave way).
int decodeScanInPiecesOnly(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
                           int64_t sosPosition, int32_t sosLength, CoefficientStore* store, TransformFlags flags,
                           int32_t* reportedRow);

// The placement rules on a dense plane of 8x8 tiles (natural order, 8 * blockColumns entries wide, or
// 8 * blockRows after a transpose): sign-changes one block and stores it at its transformed place. The
// engine follows the same rules through prepareBlockPlacement (block_placement.h) without such planes.
// Sign-changes one block (natural order) and stores it at its transformed place in a plane of a
// component with blockColumns x blockRows blocks (source grid; blockRow, blockColumn in it too).
void placeBlock(const int16_t block[64], int16_t* plane, int32_t blockRow, int32_t blockColumn,
                int32_t blockColumns, int32_t blockRows, TransformFlags flags);

// Brings the frame geometry, the sampling factors of the frame and of the Ns scan components and
// the four quantization tables into the transformed orientation.
void finishTransformGeometry(JpegFile* file, ScanComponent scanComponents[ScanComponentSlots], int ns,
                             TransformFlags flags);
// After finishTransformGeometry: the frame's size and MCU grid cut to the kept source grid on the
// sides that a mirror moved (nothing changes where kept is the whole grid).
void trimTransformGeometry(JpegFile* file, TransformFlags flags, KeptMcuGrid kept);

// Huffman-encodes the store's blocks under the file's current geometry. statisticsPass (stream unused)
// counts the symbols and replaces every table that lacks a code the blocks need; the output pass writes
// the entropy-coded data to stream and stops at once, false with no error code, at a symbol its table
// has no code for (the statistics pass then replaces that table). Also false when the user aborts
// (JpegErrorAborted), when writing fails (JpegErrorWrite) or when the store does not hold this
// geometry (JpegErrorValue).
bool encodeScan(JpegFile* file, FILE* stream, bool statisticsPass, int ns,
                const ScanComponent scanComponents[ScanComponentSlots], const CoefficientStore* store);

// Transforms sourcePath into the temporary file of a safe write that the caller has begun and
// commits or abandons (the source may be the write's own target: it is read after the lock and
// closed before this returns). False with the error code telling why (0 when none was set); for
// JpegErrorWrite the write's outcome holds the system's reason.
// A command over many files passes one store for all of them, so that its memory is taken once
// (createCoefficientStore, destroyCoefficientStore in coefficient_store.h); null: one for this file.
bool transformJpegInto(JpegFile* file, const char* sourcePath, SafeWrite* output, TransformFlags flags,
                       CoefficientStore* store = nullptr);
// The same with the rule for partial edge blocks (TransformOptions::trim); the form above grows them.
bool transformJpegInto(JpegFile* file, const char* sourcePath, SafeWrite* output, const TransformOptions& options,
                       CoefficientStore* store = nullptr);
// The same from path to path through the safe write path (they may be the same file): the
// destination is replaced in one step when the whole output is written and is otherwise left as
// it was. False with the error code; JpegErrorWrite when the write path refused or failed,
// *outcome (when given) then telling why.
bool transformJpegFile(JpegFile* file, const char* sourcePath, const char* destinationPath, TransformFlags flags,
                       SafeWriteOutcome* outcome = nullptr, CoefficientStore* store = nullptr);
bool transformJpegFile(JpegFile* file, const char* sourcePath, const char* destinationPath,
                       const TransformOptions& options, SafeWriteOutcome* outcome = nullptr,
                       CoefficientStore* store = nullptr);
