// Test fixtures for the transforms: a small, independent baseline JPEG writer (bit by bit, T.81
// annex F) that codes given coefficient blocks, and a reader that returns a file's coefficients.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg/jpeg_file.h"
#include "test_paths.h"
#include "transform/encoder_bands.h"
#include "transform/scan_pieces.h"
#include "transform/transform.h"

typedef std::vector<uint8_t> Bytes;

struct HuffmanSpec {
  uint8_t counts[16];
  std::vector<uint8_t> symbols;
};

// DC: categories 0..11 with the code lengths of T.81 table K.3.
inline HuffmanSpec dcTableSpec() {
  return {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
}
// AC: EOB, ZRL and every run 0..15 with sizes 1..10 (162 symbols), lengths from a valid scheme.
inline HuffmanSpec fullAcTableSpec() {
  HuffmanSpec t{{0, 2, 1, 2, 4, 4, 3, 3, 8, 5, 2, 0, 5, 40, 6, 77}, {0x00, 0xF0}};
  for (int size = 1; size <= 10; ++size)
    for (int run = 0; run < 16; ++run) t.symbols.push_back(uint8_t(run << 4 | size));
  return t;
}

struct FixtureComponent {
  int id, h, v, quantTable, dcTable, acTable;
};

struct FixtureImage {
  int width = 0, height = 0;
  std::vector<FixtureComponent> components;
  int restartInterval = 0;            // 0: no DRI segment
  std::vector<HuffmanSpec> dcTables;  // table Th at index Th
  std::vector<HuffmanSpec> acTables;
  bool dhtPerTable = false;           // one DHT segment per table instead of one for all
  uint8_t quant[2][64] = {};          // natural order; table 1 is not symmetric
  // Filled by makeFixture: the padded grid of every component, natural order per block.
  int maxH = 1, maxV = 1, mcuColumns = 0, mcuRows = 0;
  std::vector<std::vector<int16_t>> blocks;  // [component][(row * blockColumns + column) * 64 + natural]
  int blockColumns(size_t c) const { return components[c].h * mcuColumns; }
  int blockRows(size_t c) const { return components[c].v * mcuRows; }
};

// An image of the given size and sampling, with pseudo-random sparse coefficients (|AC| < 64,
// DC a random walk) and asymmetric content so that every transform changes the symbols.
FixtureImage makeFixture(int width, int height, const std::vector<FixtureComponent>& components, unsigned seed);
// The file: SOI, JFIF APP0, an APP1 and a COM segment, DQT, SOF0, DHT, optional DRI, SOS, scan, EOI.
Bytes encodeFixture(const FixtureImage& image);

// Common samplings: {id, h, v, quant, dc, ac} per component.
std::vector<FixtureComponent> sampling(int h, int v);  // 3 components, luma h x v, chroma 1 x 1
std::vector<FixtureComponent> greySampling();

// The coefficients of a file as our decoder reads them (no transform) into the compact store, per
// component in plane layout (8x8 tiles, natural order); also width and height. Empty when decoding
// fails (error in *error).
struct FileCoefficients {
  int width = 0, height = 0;
  std::vector<std::vector<int16_t>> planes;
  std::vector<std::pair<int, int>> factors;       // h, v of each frame component
};
FileCoefficients readCoefficients(const std::string& path, JpegError* error = nullptr);
// The fixture's coefficients in plane layout, for comparison with readCoefficients.
std::vector<std::vector<int16_t>> fixturePlanes(const FixtureImage& image);

// The fixture's coefficients as a transform with these flags must leave them, in plane layout.
std::vector<std::vector<int16_t>> expectedPlanes(const FixtureImage& image, const TransformFlags& flags);

// While it lives: `threads` threads (the machine taken to have that many processors) and the
// banded encoder and the decoding in pieces open to the smallest images. 1 transforms serially.
class TransformThreadsScope {
 public:
  explicit TransformThreadsScope(int threads);
  ~TransformThreadsScope();
  TransformThreadsScope(const TransformThreadsScope&) = delete;
  TransformThreadsScope& operator=(const TransformThreadsScope&) = delete;

 private:
  EncoderBandLimits saved_;
  ScanPieceLimits savedPieces_;
};

// Runs one command (by name, its partial edge blocks trimmed or grown) on source into destination
// serially; returns the result and *error. Then runs it again with 2, 4 and 8 threads and expects
// the same result, error and bytes.
bool runTransform(const std::string& command, const std::string& source, const std::string& destination,
                  JpegError* error = nullptr, bool trim = false);

std::string scratchPath(const std::string& name);

// A fixed file of tests/unit/transform/hostile (found by fuzzing or made by flipping a bit).
std::string hostileFile(const std::string& name);
