// Records shared by the decoder's files: Huffman lookup tables, the entropy bit reader, the
// frame and its components. Glossary: a component is one colour plane; a sample one value of
// it; a block 8x8 samples and their 64 coefficients; an MCU the blocks of all components of a
// scan that cover one tile of the image (T.81 A.2).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/decoder_kernels.h"
#include "display/jpeg_decoder.h"
#include "jpeg/zigzag.h"  // NaturalOrder, with its spare entries past 63

namespace jpegdec {

enum : int {
  HuffmanFastBits = 11,   // Huffman codes up to this length decode with one lookup
  HuffmanFastAcEnd = 64,  // fastAc: the run of an end of block
  HuffmanSkipBits = 13,   // skipAc: the window of AC codes passed over in one lookup
};
enum : uint64_t {
  HuffmanPairEnd = 0x8000,     // pairAc: the symbols end the block
  HuffmanPairNone = 127 << 6,  // pairAc: the first code is longer (moves past any block's end)
};
enum : uint16_t {
  HuffmanSkipEnd = 0x8000,     // skipAc: the symbol ends the block
  HuffmanSkipNone = 127 << 5,  // skipAc: nothing to pass over (moves past any block's end)
};
enum : int { McuMaxBlocks = 10 };  // T.81 B.2.3 limit for interleaved scans

// One decoding table of a DHT segment (T.81 C, F.2.2.3), with a lookahead window.
struct HuffmanTable {
  bool defined = false;
  bool skipBuilt = false, pairBuilt = false;  // AC: skipAc and pairAc filled (for the scans that use them)
  uint16_t fast[1 << HuffmanFastBits];   // (code length << 8) | symbol, 0 when the code is longer
  int32_t fastAc[1 << HuffmanFastBits];  // AC: (value << 16) | (run << 8) | bits used, 0 if none;
                                         // an end of block has the run HuffmanFastAcEnd; DC: the
                                         // difference, (value << 16) | bits used
  // AC, values not wanted: the symbols the window holds, passed over in one step, as
  // HuffmanSkipEnd (they end the block) | (zigzag places moved) << 5 | bits; HuffmanSkipNone
  // when the code is longer
  uint16_t skipAc[1 << HuffmanSkipBits];
  // AC, values wanted (64-bit build): the one or two whole symbols of the window, as bits | (zigzag places
  // moved, an end of block taking one) << 6 | HuffmanPairEnd | (place of the second from the
  // first's k) << 16 | (place of the first) << 24 | value << 32 | second value << 48 (one symbol:
  // the second repeats it; an end of block alone: value 0 at place 0); HuffmanPairNone when the
  // first code and its value bits do not fit
  uint64_t pairAc[1 << HuffmanFastBits];
  uint32_t maxCode[18];                  // per length: (last code + 1) << (16 - length), left-aligned
  int32_t valueOffset[17];               // per length: symbol index of a code = code + offset
  uint8_t symbols[256];
};

// Fills `table` from the 16 counts and the symbols of a DHT entry; false when the counts
// describe more codes than fit (an over-subscribed table) or more than 256 symbols. The AC
// tables' skipAc and pairAc wait for prepareScanTables.
bool buildHuffmanTable(HuffmanTable* table, const uint8_t counts[16], const uint8_t* symbols,
                       int symbolCount, bool isAc);

// Entropy-coded data reader (T.81 F.2.2.5): a left-aligned bit buffer of the machine's word (64
// bits, 32 in the 32-bit build, where a wider one costs two registers and a pair of instructions
// for every shift), byte stuffing removed, zero bits fed once a marker or the end of the data is
// reached.
struct BitReader {
  const uint8_t* pos = nullptr;  // next byte to load
  const uint8_t* end = nullptr;
  uintptr_t bits = 0;            // valid bits at the top
  int count = 0;                 // number of valid bits
  int padding = 0;               // zero bits fed after the data ended (counted in `count`)
  bool atMarker = false;         // pos stands at the 0xFF of a marker (or at the end)
  bool overran = false;          // a run passed a block's last coefficient (damaged data, read on)
};

// One frame component and its working storage.
struct Component {
  // Frame header (SOF)
  int id = 0;
  int h = 1, v = 1;          // sampling factors, 1..4
  int quantIndex = 0;
  // Geometry at full size
  int blocksW = 0, blocksH = 0;          // padded block grid: MCUs across * h, MCUs down * v
  int dataBlocksW = 0, dataBlocksH = 0;  // blocks that hold samples (non-interleaved scans)
  // Scan state
  int dcTable = 0, acTable = 0;
  int dcPred = 0;
  uint16_t quant[64];        // natural order, latched at the component's first scan
  bool quantLatched = false;
  std::vector<int16_t> coefs;  // whole-image coefficient plane (multi-scan files)
  // Output stage, per decode
  int idctSize = 8;            // 8, 4, 2 or 1 samples across per block
  bool dcOnly = false;         // idctSize 1: AC coefficients are decoded but not kept
  int sampleW = 0, sampleH = 0;  // real samples at that size
};

// Colour interpretation of the components.
enum class ColorModel { Grey, YCbCr, Rgb, Cmyk, Ycck };

// Everything the marker parser learns, and the decode's working state.
struct Frame {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;  // parser position

  // Frame header
  bool frameSeen = false;
  bool progressive = false;
  int width = 0, height = 0;
  int componentCount = 0;
  Component comp[4];
  int hMax = 1, vMax = 1;
  int mcusX = 0, mcusY = 0;

  // Tables and flags from other segments
  uint16_t quant[4][64];  // natural order
  bool quantDefined[4] = {false, false, false, false};
  HuffmanTable dcTables[4];
  HuffmanTable acTables[4];
  int restartInterval = 0;
  bool jfif = false;
  bool adobe = false;
  int adobeTransform = 0;

  // Current scan (SOS)
  int scanCount = 0;             // components in the scan
  int scanComp[4] = {0, 0, 0, 0};  // indices into comp
  int ss = 0, se = 63, ah = 0, al = 0;
  int eobRun = 0;

  bool damaged = false;
};

// Marker parsing (jpeg_markers.cpp). Reads segments from frame->pos up to and including the
// next SOS header, leaving pos at the first byte of its entropy-coded data. Returns 1 at a
// scan, 0 at EOI, -1 on a refused or malformed segment or when the data ends first.
int readSegmentsToScan(Frame* frame);
// Skips from frame->pos to the next marker (after a scan's data).
void skipToMarker(Frame* frame);
ColorModel colorModelOf(const Frame& frame);

// Scan decoding (jpeg_entropy.cpp).
// Fills what the current scan reads of its AC tables and has not been filled: skipAc for a
// component whose output is its DC value (for every component with `passOverEvery`, as the
// speculative decodes pass over all blocks), pairAc for the others of a sequential scan. Called
// after the output sizes are set, before the scan is decoded.
void prepareScanTables(Frame* frame, bool passOverEvery = false);
// Callback for single-scan baseline files: one MCU row of blocks has been decoded into
// `rowCoefs` (per scan component, its blocks of the row, h*v per MCU, in MCU order).
struct McuRowSink {
  virtual void mcuRowDecoded(int mcuRow, int16_t* const* rowCoefs) = 0;
  virtual ~McuRowSink() = default;
};
// Decodes the current scan. With a sink (single interleaved baseline scan holding every
// component, or a one-component frame) the blocks of each MCU row go to the sink; without,
// into the components' coefficient planes. Damage sets frame->damaged.
void decodeScan(Frame* frame, McuRowSink* sink);

// ---- Decoding a sequential scan in pieces (jpeg_entropy.cpp, driven by jpeg_parallel.cpp) ----

// A place in a sequential scan between two MCUs: all that decoding needs to go on from there.
struct ScanState {
  const uint8_t* byte = nullptr;  // data byte holding the next bit (of a stuffed 0xFF: the 0xFF)
  int bit = 0;                    // bits of that byte already taken, 0..7
  int mcu = 0;                    // index of the next MCU in the scan
  int preds[4] = {0, 0, 0, 0};    // DC predictors of the scan's components, in scan order
  int restartsLeft = 0;           // MCUs before the next restart marker (with restarts)
  int expectedRestart = 0;        // n of that marker's RSTn
};
bool sameScanState(const ScanState& a, const ScanState& b);
// The state at the start of the current scan's data.
ScanState scanStartState(const Frame& frame);
// MCUs of the current scan (in sink mode: a one-component scan counts its padded blocks).
int scanMcuCount(const Frame& frame, int* mcusAcross);

// Decodes MCUs start.mcu .. endMcu - 1 (endMcu at a row's end or the scan's end) in sink mode,
// handing every MCU row that ends to the sink, and accepts clean data only: false at the first
// damage of any kind, where the whole-scan decoder would start its repairs. When MCU check->mcu
// is reached, the state there is stored in *check. Uses the frame's predictors and flags.
bool decodeScanRange(Frame* frame, McuRowSink* sink, const ScanState& start, int endMcu, ScanState* check);

// An MCU boundary met by a speculative decode, and its MCU's index counted from where it started.
struct ScanBoundary {
  ScanState state;  // mcu: the local index; preds relative to the start's
};
// What a speculative decode of a sequential scan without restart markers saw.
struct SpeculativeRun {
  std::vector<ScanBoundary> head;         // every boundary before headEnd
  std::vector<ScanBoundary> checkpoints;  // every CheckpointSpacing-th boundary
  std::vector<ScanBoundary> tail;         // every boundary from tailFrom up to tailEnd
  int mcus = 0;                           // MCUs decoded since the last start
  int failedAt = -1;                      // local index of an MCU that did not decode, or -1
  // When coefficients are kept: per MCU, for each of its blocks in scan order, the DC alone for a
  // component whose output is its DC value, else the 64 coefficients (natural order); the DC
  // relative to the start's predictors.
  std::vector<int16_t> coefs;
  int mcuCoefs = 0;
};
enum : int { CheckpointSpacing = 32 };
// Coefficients one MCU of the current scan keeps (see SpeculativeRun::coefs).
int keptMcuCoefs(const Frame& frame);
// Decodes from `start` (in step with the true decode or not), keeping the coefficients when
// `keep`, recording boundaries, until one lies at or past tailEnd, an MCU fails or maxMcus are done.
// tailFrom null: no tail, the run goes on to the end. The bounds lie inside the file's bytes.
// A failure before headEnd starts again one byte after the failing MCU's start when
// `restartable` (a guess that fell into garbage); a later one ends the run. Reads the frame only.
void decodeSpeculatively(const Frame& frame, const ScanState& start, const uint8_t* headEnd,
                         const uint8_t* tailFrom, const uint8_t* tailEnd, int maxMcus, bool restartable,
                         bool keep, SpeculativeRun* run);
// Fills MCU row `row` of sink-mode strips (zero where nothing is written) from kept coefficients:
// `mcuAt(g)` gives MCU g's coefficients and the DC offsets of its run. False when a DC would leave
// the range the decoder keeps it in (the serial decode would have clamped it).
struct KeptMcu {
  const int16_t* coefs;
  const int* offsets;  // per scan component
};
bool fillRowFromKept(const Frame& frame, int row, KeptMcu (*mcuAt)(void* context, int mcu), void* context,
                     int16_t* const* strips);
// The end of the current scan's entropy-coded data: the first marker other than RSTn, or the
// end of the file.
const uint8_t* scanDataEnd(const Frame& frame);

// When parallel decoding pays (jpeg_parallel.cpp): below these, threads cost more than they
// save. The tests lower them to run small files through the parallel paths.
struct ParallelLimits {
  size_t minBytesPerPiece = 64 * 1024;     // entropy-coded data per piece of a scan
  int minRowsPerBand = 4;                  // MCU rows per band
  size_t stepWindow = 8 * 1024;            // data a guessed start may take to fall into step
  long long minPlanePixels = 512 * 1024;   // image size for the output stage of multi-scan files
};
ParallelLimits& parallelLimits();
// How the parallel paths went, counted since the process started (the tests read them).
struct ParallelCounts {
  std::atomic<int> scansSplit{0};     // sequential scans decoded in pieces
  std::atomic<int> scansLeft{0};      // tried, and left to the serial decoder
  std::atomic<int> planesInBands{0};  // multi-scan outputs made in bands
};
ParallelCounts& parallelCounts();

// Parallel decoding (jpeg_parallel.cpp). Decodes the current single sequential scan into `out`
// (sized for the whole target) with `threads` threads; false when the scan is not one to split or
// any piece met damage or did not fall into step, and then nothing of the frame was changed that
// a following decodeScan would not set again (the target's rows may have been written).
class OutputStage;
bool decodeScanInParallel(Frame* frame, int scale, const JpegPixelTarget& target, int threads);
// The output stage of a multi-scan decode over its coefficient planes, in bands of MCU rows.
bool emitPlanesInParallel(Frame* frame, int scale, const JpegPixelTarget& target, int threads);

// Inverse DCT (jpeg_idct.cpp): dequantizes the natural-order block and writes size x size
// samples (size 8, 4, 2 or 1), the box average of the full 8x8 result for the reductions.
void inverseDct(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride);
// The same for `count` blocks of 64 coefficients one after another, their samples side by side
// from `out` (block i at out + i * size), with the given kernels (Sse2 or Avx2).
void inverseDctRow(const int16_t* blocks, int count, const uint16_t* quant, int size, uint8_t* out, int stride,
                   DecoderKernels kernels);
// The portable references of the 8x8 and of the 4x4 and 2x2 transforms (size 4 or 2); the
// fast paths must match them exactly.
void inverseDct8x8Reference(const int16_t* coef, const uint16_t* quant, uint8_t* out, int stride);
void inverseDctReducedReference(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride);

}  // namespace jpegdec
