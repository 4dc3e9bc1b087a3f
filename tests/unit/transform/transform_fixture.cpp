// The fixture writer codes blocks the plain way, one bit at a time, with canonical codes built
// from counts (T.81 annex C), 1-bit padding, 0xFF stuffing and RSTn in cycling order.
#include "transform_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/worker_pool.h"
#include "jpeg/zigzag.h"
#include "transform/coefficient_store.h"

namespace {

// The stream fills `out` through a reference, and markers are inserted straight into the same
// vector. Call `pad()` before any marker, or the bits still held in `byte` come out after it.
struct BitOut {
  Bytes& out;
  int byte = 0, count = 0;
  void bit(int b) {
    byte = byte << 1 | (b & 1);
    if (++count == 8) flush();
  }
  // Sends the highest of the n bits first; n = 0 writes nothing, which is what a value of category
  // 0 needs.
  void bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) bit(value >> i & 1);
  }
  void flush() {
    out.push_back(uint8_t(byte));
    if (byte == 0xFF) out.push_back(0);
    byte = count = 0;
  }
  // Adds nothing on a byte boundary. Otherwise the eighth bit makes `bit()` flush and zero
  // `count`, which ends the loop; a byte padded to 0xFF still gets its stuffed zero there.
  void pad() {
    while (count) bit(1);
  }
};

struct CodeTable {
  std::map<int, std::pair<uint32_t, int>> codes;  // symbol -> code, length
  // Codes count upwards within a length and gain a zero bit on moving to the next. With no 1-bit,
  // two 2-bit and one 3-bit codes, the symbols get 00, 01 and then, from 2 << 1, 100.
  explicit CodeTable(const HuffmanSpec& spec) {
    uint32_t code = 0;
    size_t k = 0;
    for (int L = 1; L <= 16; ++L) {
      for (int i = 0; i < spec.counts[L - 1]; ++i) codes[spec.symbols[k++]] = {code++, L};
      code <<= 1;
    }
  }
  // A missing symbol fails the test but writes no bits, and encoding carries on.
  void write(BitOut& out, int symbol) const {
    auto it = codes.find(symbol);
    if (it == codes.end()) ADD_FAILURE() << "fixture table lacks symbol " << symbol;
    else out.bits(it->second.first, it->second.second);
  }
};

// Counts the bits of the magnitude: 0 gives 0, 5 and -4 both give 3.
int category(int v) {
  int a = v < 0 ? -v : v, n = 0;
  while (a) ++n, a >>= 1;
  return n;
}
// n must be category(v). Negative values are shifted up so that their top bit is 0: with n = 3, 5
// is written as 101 and -5 as -5 + 8 - 1 = 2, that is 010.
void writeValue(BitOut& out, int v, int n) { out.bits(uint32_t(v < 0 ? v + (1 << n) - 1 : v), n); }

const uint8_t Zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

void segment(Bytes& out, uint8_t marker, const Bytes& payload) {
  // The length field counts its own two bytes but not the marker, so a payload may hold at most
  // 65533 bytes.
  size_t length = payload.size() + 2;
  out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), payload.begin(), payload.end());
}

// The high half of `classByte` is 0 for DC and 1 for AC, the low half is the table number.
void appendTable(Bytes& p, int classByte, const HuffmanSpec& t) {
  p.push_back(uint8_t(classByte));
  p.insert(p.end(), t.counts, t.counts + 16);
  p.insert(p.end(), t.symbols.begin(), t.symbols.end());
}

}  // namespace

// The first component alone takes h x v; the other two stay at 1 x 1 and use the second set of
// tables.
std::vector<FixtureComponent> sampling(int h, int v) { return {{1, h, v, 0, 0, 0}, {2, 1, 1, 1, 1, 1}, {3, 1, 1, 1, 1, 1}}; }
std::vector<FixtureComponent> greySampling() { return {{1, 1, 1, 0, 0, 0}}; }

// The same arguments give the same coefficients, since all variation comes from `seed`. Width and
// height must be at least 1.
FixtureImage makeFixture(int width, int height, const std::vector<FixtureComponent>& components, unsigned seed) {
  FixtureImage im;
  im.width = width;
  im.height = height;
  im.components = components;
  im.dcTables = {dcTableSpec(), dcTableSpec()};
  im.acTables = {fullAcTableSpec(), fullAcTableSpec()};
  for (int i = 0; i < 64; ++i) {
    im.quant[0][i] = uint8_t(2 + i % 7);
    im.quant[1][i] = uint8_t(1 + i);  // (r, c) != (c, r): transposition shows
  }
  for (const FixtureComponent& c : components) {
    im.maxH = std::max(im.maxH, c.h);
    im.maxV = std::max(im.maxV, c.v);
  }
  // Rounds up to whole MCUs: with maxH = 2, width 16 gives 15 / 16 + 1 = 1 and width 17 gives 16 /
  // 16 + 1 = 2.
  im.mcuColumns = (width - 1) / (8 * im.maxH) + 1;
  im.mcuRows = (height - 1) / (8 * im.maxV) + 1;
  unsigned state = seed * 2654435761u + 1;
  // The comma operator first advances the state, with unsigned wraparound, then returns 15 of its
  // upper bits, 0 to 32767.
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (size_t c = 0; c < components.size(); ++c) {
    int blocks = im.blockColumns(c) * im.blockRows(c);
    std::vector<int16_t> b(size_t(blocks) * 64, 0);
    int dc = 0;
    for (int n = 0; n < blocks; ++n) {
      // DC wanders by at most 30 per block in raster order and stays within 500 of zero. Coding
      // order differs from raster order when a component has several blocks per MCU, so coded
      // differences can be larger than 30.
      dc += int(next() % 61) - 30;
      dc = std::max(-500, std::min(500, dc));
      b[size_t(n) * 64] = int16_t(dc);
      // A few AC coefficients, more of them in the first rows than in the first columns, and now and
      // then one late in zig-zag order (long zero runs, ZRL) or at position 63 (no EOB).
      int count = int(next() % 9);
      // `count` is an upper limit on the nonzero coefficients: positions can repeat and `value`
      // can be 0.
      for (int i = 0; i < count; ++i) {
        int v = 1 + int(next() % 7), u = int(next() % 3);
        // One draw in four picks from the whole block. It may hit (0, 0) and replace the DC just
        // stored, while `dc` keeps the value of the walk.
        if (next() % 4 == 0) v = int(next() % 8), u = int(next() % 8);
        int value = int(next() % 127) - 63;
        b[size_t(n) * 64 + v * 8 + u] = int16_t(value);
      }
      if (n % 11 == 5) b[size_t(n) * 64 + 63] = int16_t(int(next() % 9) - 4);
      // Row 7, column 6 is index 62 in both natural and zig-zag order, so at most one coefficient
      // follows it.
      if (n % 7 == 3) b[size_t(n) * 64 + 7 * 8 + 6] = 17;
    }
    im.blocks.push_back(b);
  }
  return im;
}

// Writes a baseline file with one interleaved scan. `im.blocks` must hold whole MCUs for each
// component, in raster order of blocks and natural order within a block.
Bytes encodeFixture(const FixtureImage& im) {
  Bytes out = {0xFF, 0xD8};
  segment(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 72, 0, 0});
  // The payload contains 0xFF 0xC0, the same bytes as a frame marker, so a reader has to skip this
  // segment by its length.
  segment(out, 0xE1, {'F', 'i', 'x', 't', 'u', 'r', 'e', 0, 0xFF, 0xC0, 0x12});  // kept byte for byte
  segment(out, 0xFE, {'q', 'u', 'i', 'l', 'l'});
  Bytes dqt;
  for (int t = 0; t < 2; ++t) {
    dqt.push_back(uint8_t(t));
    // `quant` is kept in natural order, whereas the file wants zig-zag order.
    for (int k = 0; k < 64; ++k) dqt.push_back(im.quant[t][Zigzag[k]]);
  }
  segment(out, 0xDB, dqt);
  // Height comes before width, and both are the true picture size, not the size padded to whole
  // MCUs.
  Bytes sof = {8, uint8_t(im.height >> 8), uint8_t(im.height), uint8_t(im.width >> 8), uint8_t(im.width),
               uint8_t(im.components.size())};
  for (const FixtureComponent& c : im.components)
    sof.insert(sof.end(), {uint8_t(c.id), uint8_t(c.h << 4 | c.v), uint8_t(c.quantTable)});
  segment(out, 0xC0, sof);
  Bytes dht;
  for (size_t t = 0; t < im.dcTables.size(); ++t) {
    appendTable(dht, int(t), im.dcTables[t]);
    // Clearing `dht` after each table leaves it empty at the end of the loop; without
    // `dhtPerTable` it collects all tables for the single segment written below.
    if (im.dhtPerTable) segment(out, 0xC4, dht), dht.clear();
    appendTable(dht, 0x10 | int(t), im.acTables[t]);
    if (im.dhtPerTable) segment(out, 0xC4, dht), dht.clear();
  }
  if (!dht.empty()) segment(out, 0xC4, dht);
  if (im.restartInterval > 0)
    segment(out, 0xDD, {uint8_t(im.restartInterval >> 8), uint8_t(im.restartInterval)});
  Bytes sos = {uint8_t(im.components.size())};
  for (const FixtureComponent& c : im.components) sos.insert(sos.end(), {uint8_t(c.id), uint8_t(c.dcTable << 4 | c.acTable)});
  // Coefficients 0 to 63 with no successive approximation, as a sequential scan requires.
  sos.insert(sos.end(), {0, 63, 0});
  segment(out, 0xDA, sos);

  std::vector<CodeTable> dc, ac;
  for (const HuffmanSpec& t : im.dcTables) dc.emplace_back(t);
  for (const HuffmanSpec& t : im.acTables) ac.emplace_back(t);
  BitOut bits{out};
  std::vector<int> predictors(im.components.size(), 0);
  int sinceRestart = 0, restartNumber = 0;
  for (int row = 0; row < im.mcuRows; ++row) {
    for (int column = 0; column < im.mcuColumns; ++column) {
      // Tested before an MCU rather than after one, so no marker follows the last: 8 MCUs at an
      // interval of 4 get one RST, not two.
      if (im.restartInterval > 0 && sinceRestart == im.restartInterval) {
        bits.pad();
        out.insert(out.end(), {0xFF, uint8_t(0xD0 + restartNumber)});
        restartNumber = (restartNumber + 1) % 8;
        sinceRestart = 0;
        // A decoder starts its DC prediction from 0 after a restart marker, so the encoder must do
        // the same.
        std::fill(predictors.begin(), predictors.end(), 0);
      }
      for (size_t c = 0; c < im.components.size(); ++c) {
        const FixtureComponent& fc = im.components[c];
        for (int by = 0; by < fc.v; ++by) {
          for (int bx = 0; bx < fc.h; ++bx) {
            // Turns the place within the MCU into a raster index. With h = v = 2 and 6 block
            // columns, row 1, column 2, by 1, bx 0 gives (2 + 1) * 6 + 4 = 22.
            int index = (row * fc.v + by) * im.blockColumns(c) + column * fc.h + bx;
            const int16_t* block = &im.blocks[c][size_t(index) * 64];
            int diff = block[0] - predictors[c];
            predictors[c] = block[0];
            dc[fc.dcTable].write(bits, category(diff));
            writeValue(bits, diff, category(diff));
            int run = 0;
            for (int k = 1; k < 64; ++k) {
              int v = block[Zigzag[k]];
              if (v == 0) {
                ++run;
                continue;
              }
              // A symbol has room for a run of at most 15, so longer runs are cut down by 16 zeros
              // at a time. A run of 61 writes three 0xF0 symbols and leaves 13 for the next one.
              for (; run >= 16; run -= 16) ac[fc.acTable].write(bits, 0xF0);
              ac[fc.acTable].write(bits, run << 4 | category(v));
              writeValue(bits, v, category(v));
              run = 0;
            }
            // `run` is 0 here when coefficient 63 is nonzero; the block is then full and must not
            // have an end-of-block symbol.
            if (run > 0) ac[fc.acTable].write(bits, 0x00);
          }
        }
      }
      ++sinceRestart;
    }
  }
  bits.pad();
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// On failure the result has no planes, and the reason is in `error` if the caller passed one.
// Success and failure share the one clean-up at the end.
FileCoefficients readCoefficients(const std::string& path, JpegError* error) {
  FileCoefficients result;
  JpegFile* file = createJpegFile();
  JpegStream* stream = openJpegFile(file, path.c_str());
  CoefficientStore* store = createCoefficientStore();
  ScanComponent scan[ScanComponentSlots] = {};
  int ns = 0;
  // The order of the tests matters: the marker index is consulted only after the segments were
  // read.
  if (stream && readJpegSegments(file, stream, nullptr, true, true) && file->markerIndex.offsets[0xDA] > 0)
    ns = decodeScan(file, stream, scan, file->markerIndex.offsets[0xDA] + 4, file->markerIndex.lengths[0xDA],
                    store, TransformFlags{false, false, false, false});
  if (ns) {
    result.width = file->width;
    result.height = file->height;
    for (int p = 0; p < ns; ++p) {
      int blockColumns = scan[p].h * file->mcuColumns, blockRows = scan[p].v * file->mcuRows;
      int width = 8 * blockColumns;
      std::vector<int16_t> plane(size_t(width) * 8 * blockRows);
      for (int r = 0; r < blockRows; ++r)
        for (int c = 0; c < blockColumns; ++c) {
          int16_t block[64];
          expandStoredBlock(storedBlock(store, p, r, c), block);
          // The stored block is in zig-zag order. NaturalOrder[k] / 8 is the coefficient's row and
          // % 8 its column within an 8 x 8 tile of the plane.
          for (int k = 0; k < 64; ++k)
            plane[size_t(8 * r + NaturalOrder[k] / 8) * width + 8 * c + NaturalOrder[k] % 8] = block[k];
        }
      result.planes.push_back(plane);
      result.factors.emplace_back(file->components[p].h, file->components[p].v);
    }
  }
  // Must come before destroyJpegFile(), as the error lives in `file`.
  if (error) *error = file->error;
  destroyCoefficientStore(store);
  closeStream(stream);
  destroyJpegFile(file);
  return result;
}

// Gives the planes the layout readCoefficients() uses, so the two can be compared directly. No
// reordering is needed because fixture blocks are already in natural order.
std::vector<std::vector<int16_t>> fixturePlanes(const FixtureImage& im) {
  std::vector<std::vector<int16_t>> planes;
  for (size_t c = 0; c < im.components.size(); ++c) {
    int bc = im.blockColumns(c), br = im.blockRows(c), width = 8 * bc;
    std::vector<int16_t> plane(size_t(width) * 8 * br);
    for (int r = 0; r < br; ++r)
      for (int col = 0; col < bc; ++col)
        for (int i = 0; i < 64; ++i)
          plane[size_t(8 * r + i / 8) * width + 8 * col + i % 8] = im.blocks[c][size_t(r * bc + col) * 64 + i];
    planes.push_back(plane);
  }
  return planes;
}

// Worked out from the picture's point of view: output block (R, C) and coefficient (v, u) come from
// the source block and coefficient that the command moves there.
std::vector<std::vector<int16_t>> expectedPlanes(const FixtureImage& im, const TransformFlags& f) {
  std::vector<std::vector<int16_t>> source = fixturePlanes(im), out;
  for (size_t c = 0; c < im.components.size(); ++c) {
    int bc = im.blockColumns(c), br = im.blockRows(c);
    int outColumns = f.transpose ? br : bc, outRows = f.transpose ? bc : br;
    // Transposing swaps rows and columns but keeps their product, so the source size fits either
    // way.
    std::vector<int16_t> plane(source[c].size());
    for (int R = 0; R < outRows; ++R)
      for (int C = 0; C < outColumns; ++C)
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) {
            int y = f.transpose ? C : R, x = f.transpose ? R : C;  // block before the mirrors
            int sv = f.transpose ? u : v, su = f.transpose ? v : u;
            // The mirrors act on source coordinates, before the transposition. With 3 block
            // columns, transpose and mirrorX, output block (0, 1) starts as y = 1, x = 0 and ends
            // at x = 2, the source's last column.
            if (f.mirrorY) y = br - 1 - y;
            if (f.mirrorX) x = bc - 1 - x;
            int value = source[c][size_t(8 * y + sv) * (8 * bc) + 8 * x + su];
            // Reversing eight samples flips the sign of the odd cosine terms. The test uses the
            // source frequency `su`, not `u`, because the mirror precedes the transposition.
            if (f.mirrorX && (su & 1)) value = -value;
            if (f.mirrorY && (sv & 1)) value = -value;
            // Negating the DC along with the AC terms reflects the samples about the middle level.
            if (f.negative) value = -value;
            plane[size_t(8 * R + v) * (8 * outColumns) + 8 * C + u] = int16_t(value);
          }
    out.push_back(plane);
  }
  return out;
}

// The initialisers save the process-wide limits before the body lowers them, so that even small
// fixtures can be split among threads.
TransformThreadsScope::TransformThreadsScope(int threads)
    : saved_(encoderBandLimits()), savedPieces_(scanPieceLimits()) {
  encoderBandLimits().minRowsPerBand = 1;
  encoderBandLimits().minBlocks = 0;
  scanPieceLimits().minBytesPerPiece = 4200;
  scanPieceLimits().stepWindow = 2048;
  assumeProcessorCount(threads);
  setWorkerThreadLimit(threads);
}

// The band and piece limits return to their saved values, but the two thread settings go to 0, not
// to what they were. An inner scope would therefore end an outer one's thread count.
TransformThreadsScope::~TransformThreadsScope() {
  encoderBandLimits() = saved_;
  scanPieceLimits() = savedPieces_;
  assumeProcessorCount(0);
  setWorkerThreadLimit(0);
}

namespace {
// Uses a new JpegFile for each run, so nothing carries over between thread counts. `error` must
// not be null.
bool runOnce(const TransformOptions& options, const std::string& source, const std::string& destination,
             JpegError* error) {
  JpegFile* file = createJpegFile();
  bool ok = transformJpegFile(file, source.c_str(), destination.c_str(), options);
  *error = file->error;
  destroyJpegFile(file);
  return ok;
}
}  // namespace

bool runTransform(const std::string& command, const std::string& source, const std::string& destination,
                  JpegError* error, bool trim) {
  const TransformCommand* c = findTransformCommand(command.c_str());
  if (!c) {
    ADD_FAILURE() << "no command " << command;
    return false;
  }
  const TransformOptions options{c->flags, trim};
  // Read before the first run, since that run replaces the source when both paths are the same.
  const Bytes original = readFileBytes(source);
  JpegError serialError = 0;
  bool ok;
  {
    // The braces end this scope before the loop opens its own, so each scope saves and restores
    // the ordinary limits.
    TransformThreadsScope serial(1);
    ok = runOnce(options, source, destination, &serialError);
  }
  if (error) *error = serialError;
  const Bytes serialBytes = ok ? readFileBytes(destination) : Bytes();
  // The same with 2, 4 and 8 threads: after a success from a copy of the source as it was into a
  // file of its own; after a failure (which left both files as they were) on the same files.
  const std::string copy = scratchPath("threads-source.jpg");
  if (ok && !writeFileBytes(copy, original)) ADD_FAILURE() << "cannot write " << copy;
  for (int threads : {2, 4, 8}) {
    TransformThreadsScope parallel(threads);
    const std::string out = ok ? scratchPath("threads-out.jpg") : destination;
    // Removes the previous round's output, so that a run which writes nothing cannot pass on an
    // old file.
    if (ok) std::remove(out.c_str());
    JpegError parallelError = 0;
    bool parallelOk = runOnce(options, ok ? copy : source, out, &parallelError);
    EXPECT_EQ(parallelOk, ok) << command << " with " << threads << " threads";
    EXPECT_EQ(parallelError, serialError) << command << " with " << threads << " threads";
    if (ok && parallelOk) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print both files in full.
      EXPECT_TRUE(readFileBytes(out) == serialBytes) << command << " with " << threads << " threads";
    }
  }
  return ok;
}

// Keeps one directory per running test: the same name gives the same path within a test and a new
// one in the next.
std::string scratchPath(const std::string& name) {
  static std::string test, dir;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string current = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
  // The check for an empty `dir` matters outside a test, where `current` is empty and equals the
  // initial `test`.
  if (dir.empty() || current != test) {
    test = current;
    dir = scratchDir();
  }
  return dir + "/" + name;
}

// Under Wine through drive Z: (sourceDir() gives that form).
std::string hostileFile(const std::string& name) {
  std::string path = sourceDir() + "/tests/unit/transform/hostile/" + name;
#ifdef _WIN32
  for (char& ch : path)
    if (ch == '/') ch = '\\';
#endif
  return path;
}
