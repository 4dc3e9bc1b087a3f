// Records shared by the decoder's files: Huffman lookup tables, the entropy bit reader, the
// frame and its components. Glossary: a component is one colour plane; a sample one value of
// it; a block 8x8 samples and their 64 coefficients; an MCU the blocks of all components of a
// scan that cover one tile of the image (T.81 A.2).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/jpeg_decoder.h"
#include "jpeg/zigzag.h"  // NaturalOrder, with its spare entries past 63

namespace jpegdec {

constexpr int kFastBits = 11;  // Huffman codes up to this length decode with one lookup
constexpr int kMaxBlocksInMcu = 10;  // T.81 B.2.3 limit for interleaved scans
constexpr int kFastAcEnd = 64;      // fastAc: the run of an end of block
constexpr int kSkipBits = 12;          // skipAc: the window of AC codes passed over in one lookup
constexpr uint16_t kSkipEnd = 0x8000;  // skipAc: the symbol ends the block
constexpr uint16_t kSkipNone = 127 << 5;  // skipAc: nothing to pass over (moves past any block's end)

// One decoding table of a DHT segment (T.81 C, F.2.2.3), with a lookahead window.
struct HuffmanTable {
  bool defined = false;
  uint16_t fast[1 << kFastBits];    // (code length << 8) | symbol, 0 when the code is longer
  int32_t fastAc[1 << kFastBits];   // AC: (value << 16) | (run << 8) | bits used, 0 if none;
                                    // an end of block has the run kFastAcEnd
  // AC, values not wanted: the symbols the window holds, passed over in one step, as
  // kSkipEnd (they end the block) | (zigzag places moved) << 5 | bits; kSkipNone when the code
  // is longer
  uint16_t skipAc[1 << kSkipBits];
  uint32_t maxCode[18];             // per length: (last code + 1) << (16 - length), left-aligned
  int32_t valueOffset[17];          // per length: symbol index of a code = code + offset
  uint8_t symbols[256];
};

// Fills `table` from the 16 counts and the symbols of a DHT entry; false when the counts
// describe more codes than fit (an over-subscribed table) or more than 256 symbols.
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
  int ringStride = 0;          // bytes per sample row in the ring
  int ringRows = 0;            // three MCU rows of samples
  std::vector<uint8_t> ring;   // sample rows, addressed by row modulo ringRows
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

// Inverse DCT (jpeg_idct.cpp): dequantizes the natural-order block and writes size x size
// samples (size 8, 4, 2 or 1), the box average of the full 8x8 result for the reductions.
void inverseDct(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride);
// The portable references of the 8x8 and of the 4x4 and 2x2 transforms (size 4 or 2); the
// fast paths must match them exactly.
void inverseDct8x8Reference(const int16_t* coef, const uint16_t* quant, uint8_t* out, int stride);
void inverseDctReducedReference(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride);

}  // namespace jpegdec
