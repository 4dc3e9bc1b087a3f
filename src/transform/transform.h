// The lossless transform engine: the baseline scan decoded into coefficient planes with every block
// placed at its mirrored, rotated or negated position, and the planes re-encoded into a new file.
#pragma once
#include <cstdint>
#include <cstdio>

#include "jpeg/jpeg_file.h"
#include "jpeg/safe_write.h"

// The four independent transform flags. Mirrors apply in the source orientation, before transpose.
struct TransformFlags {
  bool mirrorX;    // reverse the block columns; negate odd horizontal frequencies
  bool mirrorY;    // reverse the block rows; negate odd vertical frequencies
  bool transpose;  // exchange rows and columns: grid, coefficients, geometry, sampling, quantization
  bool negative;   // negate every coefficient
};

// The six commands of the main window and the command line.
// Their command ids: the ids of the window's six buttons.
enum : int {
  IdMirrorX = 249,
  IdMirrorY = 250,
  IdRotateRight = 251,
  IdRotate180 = 252,
  IdRotateLeft = 253,
  IdNegative = 254,
};
struct TransformCommand {
  int commandId;        // IdMirrorX ... IdNegative
  const char* name;     // command-line name: "mirror-x", "rotate-right", ...
  TransformFlags flags;
};
enum : int { TransformCommandCount = 6 };
extern const TransformCommand TransformCommands[TransformCommandCount];
// The command with that command-line name, or null.
const TransformCommand* findTransformCommand(const char* name);

enum : int { ScanComponentSlots = 4 };

// One component of the scan, in slot (component identifier - 1).
struct ScanComponent {
  int32_t acTable;  // HuffmanTable slot of the AC table (low nibble of the selector byte)
  int32_t dcTable;  // HuffmanTable slot of the DC table (high nibble + 4)
  int32_t v;        // vertical sampling factor (after a transpose: the exchanged one)
  int32_t h;        // horizontal sampling factor
};

// One component's quantized coefficients as its padded block grid: every block an 8x8 tile, the
// coefficient (v, u) of the block in block row r, block column c at row 8r+v, column 8c+u.
struct CoefficientPlane {
  int16_t* coefficients;  // width * height entries, row-major; null while empty
  int32_t width;          // entries per row (after a transpose: of the transposed grid)
  int32_t height;         // rows
};

// Releases the coefficients of all four slots (each empty afterwards).
void freeCoefficientPlanes(CoefficientPlane planes[ScanComponentSlots]);

// Decodes the scan whose Ns byte is at sosPosition (sosLength: the SOS length field) into planes,
// every block placed by placeBlock with the flags, then calls finishTransformGeometry. Returns Ns
// (1 or 3), or 0 with the error code set (none for a table that is missing or a code that matches
// nothing in 16 bits). The stream is left after the last byte the decoder took. Planes must be
// empty on entry; whatever was allocated stays in them for the caller to free, also on failure.
int decodeScan(JpegFile* file, JpegStream* stream, ScanComponent scanComponents[ScanComponentSlots],
               int64_t sosPosition, int32_t sosLength, CoefficientPlane planes[ScanComponentSlots],
               bool mirrorX, bool mirrorY, bool transpose, bool negative);

// Sign-changes one block (natural order) and stores it at its transformed place in a plane of a
// component with blockColumns x blockRows blocks (source grid; blockRow, blockColumn in it too).
void placeBlock(const int16_t block[64], int16_t* plane, int32_t blockRow, int32_t blockColumn,
                int32_t blockColumns, int32_t blockRows, TransformFlags flags);

// Brings the frame geometry, the sampling factors of the frame and of the Ns scan components and
// the four quantization tables into the transformed orientation.
void finishTransformGeometry(JpegFile* file, ScanComponent scanComponents[ScanComponentSlots], int ns,
                             TransformFlags flags);

// Huffman-encodes the planes under the file's current geometry. statisticsPass (stream unused)
// counts the symbols and replaces every table that lacks a code the planes need; the output pass
// writes the entropy-coded data to stream. False when the user aborts (JpegErrorAborted), when
// writing fails (JpegErrorWrite) or when a plane does not fit the geometry (JpegErrorValue).
bool encodeScan(JpegFile* file, FILE* stream, bool statisticsPass, int ns,
                const ScanComponent scanComponents[ScanComponentSlots],
                const CoefficientPlane planes[ScanComponentSlots]);

// Transforms sourcePath into the temporary file of a safe write that the caller has begun and
// commits or abandons (the source may be the write's own target: it is read after the lock and
// closed before this returns). False with the error code telling why (0 when none was set); for
// JpegErrorWrite the write's outcome holds the system's reason.
bool transformJpegInto(JpegFile* file, const char* sourcePath, SafeWrite* output, TransformFlags flags);
// The same from path to path through the safe write path (they may be the same file): the
// destination is replaced in one step when the whole output is written and is otherwise left as
// it was. False with the error code; JpegErrorWrite when the write path refused or failed,
// *outcome (when given) then telling why.
bool transformJpegFile(JpegFile* file, const char* sourcePath, const char* destinationPath, bool mirrorX,
                       bool mirrorY, bool transpose, bool negative, SafeWriteOutcome* outcome = nullptr);
