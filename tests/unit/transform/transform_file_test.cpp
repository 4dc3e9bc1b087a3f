// The whole transform of a file: byte-exact output (kept tables, padding, stuffing, restart markers,
// patched frame and quantization tables), transformed coefficients for every sampling and odd sizes,
// trimmed edges, replaced Huffman tables, progress and cancel, and the refusals with their error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "metadata/load_jpeg_file.h"
#include "transform_fixture.h"

namespace {

const char* const Commands[] = {"mirror-x",    "mirror-y", "rotate-right", "rotate-180",
                                "rotate-left", "negative", "transpose",    "transverse"};

struct SamplingCase {
  const char* name;
  std::vector<FixtureComponent> components;
};
std::vector<SamplingCase> samplings() {
  return {{"grey", greySampling()}, {"4:4:4", sampling(1, 1)}, {"4:2:2", sampling(2, 1)},
          {"4:2:0", sampling(2, 2)}, {"4:4:0", sampling(1, 2)}};
}

// Applies commands one after another, starting from `source`; returns the last file's path.
std::string chain(const std::string& source, const std::vector<std::string>& commands) {
  std::string from = source;
  for (size_t i = 0; i < commands.size(); ++i) {
    std::string to = scratchPath("step" + std::to_string(i) + ".jpg");
    JpegError error = 0;
    EXPECT_TRUE(runTransform(commands[i], from, to, &error)) << commands[i] << " error " << error;
    from = to;
  }
  return from;
}

// The fixture cut to its first columns x rows MCUs: a source as a trimmed transform keeps it.
FixtureImage keptPart(const FixtureImage& image, int columns, int rows) {
  FixtureImage kept = image;
  kept.mcuColumns = columns;
  kept.mcuRows = rows;
  kept.width = std::min(image.width, columns * 8 * image.maxH);
  kept.height = std::min(image.height, rows * 8 * image.maxV);
  for (size_t c = 0; c < image.components.size(); ++c) {
    kept.blocks[c].clear();
    for (int r = 0; r < kept.blockRows(c); ++r) {
      auto from = image.blocks[c].begin() + int64_t(r) * image.blockColumns(c) * 64;
      kept.blocks[c].insert(kept.blocks[c].end(), from, from + int64_t(kept.blockColumns(c)) * 64);
    }
  }
  return kept;
}

bool containsStuffedByte(const Bytes& b) {
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0x00) return true;
  return false;
}

// Byte for byte: the writer of the fixture and the transform agree on every convention, so a chain
// of transforms that ends where it started gives back the very same file.
TEST(TransformJpegFile, ChainsThatReturnToTheStartGiveTheSameBytes) {
  const std::vector<std::vector<std::string>> chains = {
      {"mirror-x", "mirror-x"},
      {"mirror-y", "mirror-y"},
      {"rotate-right", "rotate-right", "rotate-right", "rotate-right"},
      {"rotate-right", "rotate-left"},
      {"rotate-180", "mirror-x", "mirror-y"},
      {"negative", "negative"},
  };
  for (const SamplingCase& s : samplings()) {
    for (int restart : {0, 1, 5}) {
      SCOPED_TRACE(std::string(s.name) + " restart " + std::to_string(restart));
      FixtureImage image = makeFixture(64, 48, s.components, 7);
      image.restartInterval = restart;
      Bytes original = encodeFixture(image);
      ASSERT_TRUE(containsStuffedByte(original));
      std::string source = scratchPath("source.jpg");
      writeFileBytes(source, original);
      for (const auto& c : chains) {
        SCOPED_TRACE(c[0]);
        EXPECT_TRUE(readFileBytes(chain(source, c)) == original);
      }
    }
  }
}

TEST(TransformJpegFile, CoefficientsOfEachCommandForEverySamplingAndOddSizes) {
  for (const SamplingCase& s : samplings()) {
    for (auto size : {std::make_pair(64, 48), std::make_pair(37, 21), std::make_pair(13, 21)}) {
      FixtureImage image = makeFixture(size.first, size.second, s.components, 3);
      std::string source = scratchPath("source.jpg");
      writeFileBytes(source, encodeFixture(image));
      for (const char* command : Commands) {
        SCOPED_TRACE(std::string(s.name) + " " + std::to_string(size.first) + "x" + std::to_string(size.second) +
                     " " + command);
        const TransformFlags& f = findTransformCommand(command)->flags;
        std::string out = chain(source, {command});
        FileCoefficients got = readCoefficients(out);
        ASSERT_EQ(image.components.size(), got.planes.size());
        EXPECT_TRUE(got.planes == expectedPlanes(image, f));
        // The padding of a mirrored side becomes picture; a transpose exchanges the sides.
        int width = f.mirrorX ? image.mcuColumns * 8 * image.maxH : image.width;
        int height = f.mirrorY ? image.mcuRows * 8 * image.maxV : image.height;
        EXPECT_EQ(f.transpose ? height : width, got.width);
        EXPECT_EQ(f.transpose ? width : height, got.height);
        EXPECT_EQ(f.transpose ? image.components[0].v : image.components[0].h, got.factors[0].first);
        // Trimmed: the transform of the whole MCUs alone on a mirrored side; a side shorter than one
        // MCU keeps it, grown.
        std::string trimmed = scratchPath("trimmed.jpg");
        ASSERT_TRUE(runTransform(command, source, trimmed, nullptr, true));
        const int unitX = 8 * image.maxH, unitY = 8 * image.maxV;
        FixtureImage kept = keptPart(image, f.mirrorX && image.width >= unitX ? image.width / unitX : image.mcuColumns,
                                     f.mirrorY && image.height >= unitY ? image.height / unitY : image.mcuRows);
        FileCoefficients cut = readCoefficients(trimmed);
        EXPECT_TRUE(cut.planes == expectedPlanes(kept, f));
        width = f.mirrorX ? kept.mcuColumns * unitX : image.width;
        height = f.mirrorY ? kept.mcuRows * unitY : image.height;
        EXPECT_EQ(f.transpose ? height : width, cut.width);
        EXPECT_EQ(f.transpose ? width : height, cut.height);
      }
      // Four right rotations give back the coefficients (and the sides grown to whole MCUs).
      FileCoefficients back = readCoefficients(chain(source, {"rotate-right", "rotate-right", "rotate-right", "rotate-right"}));
      EXPECT_TRUE(back.planes == fixturePlanes(image)) << s.name;
      EXPECT_EQ(image.mcuColumns * 8 * image.maxH, back.width);
      EXPECT_EQ(image.mcuRows * 8 * image.maxV, back.height);
    }
  }
}

// Offsets of the segments with a given marker code in a file (0xFF position), scan data skipped.
std::vector<size_t> segmentsOf(const Bytes& b, uint8_t marker) {
  std::vector<size_t> found;
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xFF && b[i + 1] != 0xD9) {
    if (b[i + 1] == marker) found.push_back(i);
    if (b[i + 1] == 0xDA) break;
    i += 2 + (size_t(b[i + 2]) << 8 | b[i + 3]);
  }
  return found;
}
Bytes segmentBytes(const Bytes& b, size_t at) { return Bytes(b.begin() + at, b.begin() + at + 2 + (b[at + 2] << 8 | b[at + 3])); }

// An AC table holding only the symbols the source blocks use, as an optimizing encoder writes it.
HuffmanSpec tableOfUsedSymbols(const FixtureImage& im, size_t component) {
  static const uint8_t zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::vector<bool> used(256, false);
  const std::vector<int16_t>& blocks = im.blocks[component];
  for (size_t n = 0; n < blocks.size() / 64; ++n) {
    int run = 0;
    for (int k = 1; k < 64; ++k) {
      int v = blocks[n * 64 + zigzag[k]];
      if (!v) {
        ++run;
        continue;
      }
      for (; run >= 16; run -= 16) used[0xF0] = true;
      int a = v < 0 ? -v : v, s = 0;
      while (a) ++s, a >>= 1;
      used[run << 4 | s] = true;
      run = 0;
    }
    if (run) used[0] = true;
  }
  HuffmanSpec t{{0, 2, 1, 2, 4, 4, 3, 3, 8, 5, 2, 0, 5, 40, 6, 170}, {}};
  for (int s = 0; s < 256; ++s)
    if (used[s]) t.symbols.push_back(uint8_t(s));
  int remaining = int(t.symbols.size());
  for (uint8_t& c : t.counts) {
    c = uint8_t(std::min<int>(c, remaining));
    remaining -= c;
  }
  return t;
}

struct ProgressLog {
  std::vector<std::pair<int, int>> calls;
  int cancelAt = -1;  // call number that answers false
};
bool logProgress(uintptr_t user, int stage, int percent) {
  ProgressLog* log = reinterpret_cast<ProgressLog*>(user);
  log->calls.emplace_back(stage, percent);
  return int(log->calls.size()) - 1 != log->cancelAt;
}

TEST(TransformJpegFile, TableLackingACodeIsReplacedAndTheRestKeptByteForByte) {
  FixtureImage image = makeFixture(64, 64, sampling(2, 2), 11);
  image.acTables[0] = tableOfUsedSymbols(image, 0);
  image.dhtPerTable = true;
  Bytes original = encodeFixture(image);
  std::string source = scratchPath("source.jpg");
  writeFileBytes(source, original);

  // Mirroring changes signs only: every AC symbol is still there and the DC table is complete.
  Bytes mirrored = readFileBytes(chain(source, {"mirror-x"}));
  for (size_t at : segmentsOf(original, 0xC4)) EXPECT_TRUE(segmentBytes(original, at) == segmentBytes(mirrored, at));

  // A rotation needs run/size pairs the luma AC table lacks: that one table is replaced.
  std::string rotatedPath = chain(source, {"rotate-right"});
  Bytes rotated = readFileBytes(rotatedPath);
  std::vector<size_t> before = segmentsOf(original, 0xC4), after = segmentsOf(rotated, 0xC4);
  ASSERT_EQ(4u, before.size());
  ASSERT_EQ(4u, after.size());
  EXPECT_EQ(before[0], after[0]);
  EXPECT_TRUE(segmentBytes(original, before[0]) == segmentBytes(rotated, after[0]));  // DC 0
  Bytes replaced = segmentBytes(rotated, after[1]);
  EXPECT_FALSE(replaced == segmentBytes(original, before[1]));
  EXPECT_EQ(0x10, replaced[4]);
  int symbols = 0;
  static const int Template[16] = {0, 2, 1, 2, 4, 4, 3, 3, 8, 5, 2, 0, 5, 40, 6, 170};
  int remaining = int(replaced.size()) - 4 - 17;
  for (int L = 0; L < 16; ++L) {
    EXPECT_EQ(std::min(Template[L], remaining - symbols), replaced[5 + L]) << "length " << L + 1;
    symbols += replaced[5 + L];
  }
  EXPECT_EQ(remaining, symbols);
  EXPECT_GT(int(replaced.size()), int(segmentBytes(original, before[1]).size()));
  for (int i = 2; i < 4; ++i) EXPECT_TRUE(segmentBytes(original, before[i]) == segmentBytes(rotated, after[i]));
  // Everything in front of the tables is untouched; the coefficients come back after a left turn.
  EXPECT_TRUE(Bytes(original.begin(), original.begin() + before[0]) !=
              Bytes(rotated.begin(), rotated.begin() + after[0]));  // the frame header was patched
  EXPECT_TRUE(readCoefficients(rotatedPath).planes == expectedPlanes(image, findTransformCommand("rotate-right")->flags));
  EXPECT_TRUE(readCoefficients(chain(rotatedPath, {"rotate-left"})).planes == fixturePlanes(image));

  // The symbol count between the two encodings reports (1, 0) once per MCU row, and is cancellable.
  for (int cancelAt : {-1, 7}) {  // 7: the last row of the count
    ProgressLog log;
    log.cancelAt = cancelAt;
    JpegFile* file = createJpegFile();
    file->ProgressCallback = logProgress;
    file->progressUser = reinterpret_cast<uintptr_t>(&log);
    const std::string target = scratchPath("progress.jpg");
    const TransformFlags& rotateRight = findTransformCommand("rotate-right")->flags;
    EXPECT_EQ(cancelAt < 0, transformJpegFile(file, source.c_str(), target.c_str(), rotateRight));
    destroyJpegFile(file);
    std::vector<std::pair<int, int>> expected;
    for (int percent : {0, 25, 50, 75}) expected.emplace_back(0, percent);  // decoding, 4 MCU rows
    // The first encoding stops inside its first row (a code is missing) before it reports.
    for (int row = 0; row < 4; ++row) expected.emplace_back(1, 0);  // the count
    for (int percent : {0, 25, 50, 75}) expected.emplace_back(1, percent);  // the second encoding
    if (cancelAt >= 0) expected.resize(cancelAt + 1);
    std::string seen;
    for (auto& c : log.calls) seen += " " + std::to_string(c.first) + "/" + std::to_string(c.second);
    EXPECT_TRUE(log.calls == expected) << cancelAt << ":" << seen;
  }
}

TEST(TransformJpegFile, TablesInFrontOfTheFrameShiftItsPatchAndTheQuantizationPatch) {
  // Segments in the order SOI, APP0, APP1, COM, DQT, SOF0, DHT...: move the DHT segments in front of
  // DQT and SOF0 so that a replaced table shifts both patches.
  FixtureImage image = makeFixture(32, 32, sampling(1, 1), 5);
  image.acTables[0] = tableOfUsedSymbols(image, 0);
  image.dhtPerTable = true;
  Bytes b = encodeFixture(image);
  size_t dqt = segmentsOf(b, 0xDB)[0], firstDht = segmentsOf(b, 0xC4)[0];
  size_t dhtEnd = segmentsOf(b, 0xDA)[0];
  Bytes reordered(b.begin(), b.begin() + dqt);
  reordered.insert(reordered.end(), b.begin() + firstDht, b.begin() + dhtEnd);
  reordered.insert(reordered.end(), b.begin() + dqt, b.begin() + firstDht);
  reordered.insert(reordered.end(), b.begin() + dhtEnd, b.end());
  std::string source = scratchPath("source.jpg");
  writeFileBytes(source, reordered);

  std::string out = chain(source, {"rotate-left"});
  Bytes rotated = readFileBytes(out);
  size_t sof = segmentsOf(rotated, 0xC0)[0], q = segmentsOf(rotated, 0xDB)[0];
  EXPECT_NE(segmentsOf(reordered, 0xC0)[0], sof);  // moved by the longer table
  // Table 1 holds 1 + natural index; after the transpose the value at (0, 1) is that of (1, 0).
  EXPECT_EQ(1, rotated[q + 4 + 65]);      // Tq = 1
  EXPECT_EQ(1 + 8, rotated[q + 4 + 65 + 1 + 1]);  // zig-zag position 1 = natural (0, 1)
  EXPECT_EQ(1 + 1, rotated[q + 4 + 65 + 1 + 2]);  // zig-zag position 2 = natural (1, 0)
  EXPECT_EQ(0x11, rotated[sof + 11]);
  EXPECT_TRUE(readCoefficients(chain(out, {"rotate-right"})).planes == fixturePlanes(image));
}

TEST(TransformJpegFile, ProgressPerMcuRowAndCancel) {
  FixtureImage image = makeFixture(32, 64, sampling(2, 2), 2);  // 4 MCU rows
  std::string source = scratchPath("source.jpg");
  writeFileBytes(source, encodeFixture(image));
  std::string target = scratchPath("out.jpg");
  struct Case {
    int cancelAt;
    bool ok;
    std::vector<std::pair<int, int>> calls;
  } cases[] = {
      {-1, true, {{0, 0}, {0, 25}, {0, 50}, {0, 75}, {1, 0}, {1, 50}}},  // rotated: 2 MCU rows to encode
      {1, false, {{0, 0}, {0, 25}}},
      {4, false, {{0, 0}, {0, 25}, {0, 50}, {0, 75}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancelAt);
    ProgressLog log;
    log.cancelAt = c.cancelAt;
    JpegFile* file = createJpegFile();
    file->ProgressCallback = logProgress;
    file->progressUser = reinterpret_cast<uintptr_t>(&log);
    EXPECT_EQ(c.ok, transformJpegFile(file, source.c_str(), target.c_str(), findTransformCommand("rotate-right")->flags));
    EXPECT_EQ(c.ok ? 0 : 19, file->error);
    EXPECT_TRUE(file->ProgressCallback == logProgress);  // kept by the reset
    destroyJpegFile(file);
    EXPECT_TRUE(log.calls == c.calls);
  }
}

// Fixture bytes with the SOS header edited; at = offset inside the SOS payload.
Bytes withScanHeaderByte(Bytes b, size_t at, uint8_t value) {
  b[segmentsOf(b, 0xDA)[0] + 4 + at] = value;
  return b;
}

TEST(TransformJpegFile, RefusalsAndTheirErrorCodes) {
  Bytes colour = encodeFixture(makeFixture(32, 32, sampling(2, 2), 1));
  size_t scanStart = segmentsOf(colour, 0xDA)[0] + 14;
  Bytes progressive = colour;
  progressive[segmentsOf(colour, 0xC0)[0] + 1] = 0xC2;
  Bytes cut(colour.begin(), colour.begin() + scanStart + 40);
  Bytes cutWithEnd = cut;
  cutWithEnd.insert(cutWithEnd.end(), {0xFF, 0xD9});
  std::vector<FixtureComponent> four = sampling(1, 1);
  four.push_back({4, 1, 1, 1, 1, 1});
  FixtureImage greyTwoByTwo = makeFixture(16, 16, {{1, 2, 2, 0, 0, 0}}, 1);
  // Grey 8x8 with one-code tables: DC '0' = category 0, AC '0' = EOB. Scan byte 0x3F is a valid
  // block; 0x7F has an AC bit '1' that runs past the AC table's only code.
  // With a width of 16, two blocks; with a restart interval, a DRI segment.
  auto tiny = [](Bytes scan, uint8_t width = 8, uint8_t restartInterval = 0) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    for (int i = 0; i < 64; ++i) b.push_back(1);
    b.insert(b.end(), {0xFF, 0xC0, 0, 11, 8, 0, 8, 0, width, 1, 1, 0x11, 0});
    if (restartInterval) b.insert(b.end(), {0xFF, 0xDD, 0, 4, 0, restartInterval});
    b.insert(b.end(), {0xFF, 0xC4, 0, 38, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.insert(b.end(), {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
    b.insert(b.end(), scan.begin(), scan.end());
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
  };
  Bytes wide = tiny(Bytes(2048, 0x00));  // 8192 blocks of two bits each
  wide[segmentsOf(wide, 0xC0)[0] + 7] = 0xFF;  // width 65530: mirrored it would grow to 65536
  wide[segmentsOf(wide, 0xC0)[0] + 8] = 0xFA;
  Bytes noHeight = tiny({0x3F});
  noHeight[segmentsOf(noHeight, 0xC0)[0] + 6] = 0;

  struct Case {
    const char* what;
    Bytes bytes;
    const char* command;
    JpegError error;
  } cases[] = {
      {"progressive frame", progressive, "rotate-right", 20},
      {"four components", encodeFixture(makeFixture(16, 16, four, 1)), "mirror-x", 15},
      {"scan with one of three components", withScanHeaderByte(colour, 0, 1), "mirror-x", 16},
      {"component the frame lacks", withScanHeaderByte(colour, 1, 9), "mirror-x", 17},
      {"identifiers out of order", withScanHeaderByte(withScanHeaderByte(colour, 1, 2), 3, 1), "mirror-x", 20},
      {"table selector above 3", withScanHeaderByte(colour, 2, 0x40), "mirror-x", 14},
      {"table never defined", withScanHeaderByte(colour, 2, 0x22), "mirror-x", 0},
      {"one-component scan sampled 2x2", encodeFixture(greyTwoByTwo), "mirror-x", 20},
      {"scan cut short", cut, "negative", 18},
      {"foreign marker inside the scan", cutWithEnd, "negative", 3},
      {"bits past the longest code", tiny({0x7F}), "negative", 14},
      // Where a restart marker is missing, out of turn or met inside an interval, data were lost.
      {"restart marker out of turn", tiny({0x3F, 0xFF, 0xD1, 0x3F}, 16, 1), "negative", 3},
      {"restart marker missing", tiny({0x3F, 0x3F}, 16, 1), "negative", 3},
      {"restart marker inside an interval", tiny({0xFF, 0xD0, 0x0F}, 16), "negative", 3},
      {"width that a mirror would grow past 65535", wide, "mirror-x", 14},
      {"height 0", noHeight, "mirror-y", 14},
      {"no start of image", Bytes(colour.begin() + 2, colour.end()), "negative", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = scratchPath("in.jpg"), target = scratchPath("out.jpg");
    writeFileBytes(source, c.bytes);
    JpegError error = -1;
    EXPECT_FALSE(runTransform(c.command, source, target, &error));
    EXPECT_EQ(c.error, error);
  }
  // The valid variants of the hand-made files do transform.
  std::string source = scratchPath("tiny.jpg");
  writeFileBytes(source, tiny({0x3F}));
  EXPECT_TRUE(runTransform("rotate-left", source, scratchPath("tiny-out.jpg")));
  writeFileBytes(source, tiny({0x3F, 0xFF, 0xFF, 0xD0, 0x3F}, 16, 1));  // a fill byte before the marker
  EXPECT_TRUE(runTransform("rotate-left", source, scratchPath("tiny-out.jpg")));
  writeFileBytes(source, wide);
  EXPECT_TRUE(runTransform("mirror-y", source, scratchPath("wide-out.jpg")));
}

// What follows the scan is kept as it is, and every output ends its image with EOI: a source
// without EOI gives the output of the same source with it; a cut scan's output is ended too.
TEST(TransformJpegFile, EveryOutputEndsWithEoiAndWhatFollowsTheScanIsKept) {
  const Bytes complete = encodeFixture(makeFixture(64, 48, sampling(2, 2), 3));
  ASSERT_EQ(0xD9, complete.back());
  const Bytes withoutEoi(complete.begin(), complete.end() - 2);
  const Bytes cut(complete.begin(), complete.end() - 40);
  Bytes trailing = complete;  // data a camera appended after the EOI
  for (uint8_t b : {'t', 'a', 'i', 'l'}) trailing.push_back(b);
  for (const char* command : Commands) {
    SCOPED_TRACE(command);
    const std::string source = scratchPath("source.jpg"), expected = scratchPath("expected.jpg"),
                      out = scratchPath("out.jpg");
    ASSERT_TRUE(writeFileBytes(source, complete));
    ASSERT_TRUE(runTransform(command, source, expected));
    ASSERT_TRUE(writeFileBytes(source, withoutEoi));
    ASSERT_TRUE(runTransform(command, source, out));
    EXPECT_EQ(readFileBytes(expected), readFileBytes(out)) << "the EOI the source lacks is written";
    ASSERT_TRUE(writeFileBytes(source, cut));
    runTransform(command, source, out);
    Bytes result = readFileBytes(out);
    ASSERT_GE(result.size(), 2u);
    EXPECT_EQ(0xFF, result[result.size() - 2]);
    EXPECT_EQ(0xD9, result.back());
    ASSERT_TRUE(writeFileBytes(source, trailing));
    ASSERT_TRUE(runTransform(command, source, out));
    result = readFileBytes(out);
    Bytes withTail = readFileBytes(expected);
    for (uint8_t b : {'t', 'a', 'i', 'l'}) withTail.push_back(b);
    EXPECT_EQ(withTail, result) << "kept as it is, no second EOI";
  }
}

TEST(TransformJpegFile, FilesThatCannotBeOpenedOrWritten) {
  std::string source = scratchPath("in.jpg");
  writeFileBytes(source, encodeFixture(makeFixture(16, 16, greySampling(), 1)));
  JpegError error = 0;
  EXPECT_FALSE(runTransform("negative", scratchPath("absent.jpg"), scratchPath("out.jpg"), &error));
  EXPECT_EQ(12, error);
  EXPECT_FALSE(runTransform("negative", source, scratchPath("no/such/folder/out.jpg"), &error));
  EXPECT_EQ(JpegErrorWrite, error);
  // The source may be the destination: it is read under the lock and replaced in one step.
  Bytes before = readFileBytes(source);
  EXPECT_TRUE(runTransform("negative", source, source));
  EXPECT_TRUE(runTransform("negative", source, source));
  EXPECT_TRUE(readFileBytes(source) == before);
#ifdef __linux__
  // A device is never a destination (a rename would replace the device node itself).
  EXPECT_FALSE(runTransform("negative", source, "/dev/full", &error));
  EXPECT_EQ(JpegErrorWrite, error);
#endif
}

TEST(TransformJpegFile, CorpusPhotographsTransformAndDecodeAgain) {
  QM_REQUIRE_CORPUS();
  int transformed = 0;
  for (const std::string& path : corpusJpegFiles()) {
    JpegFile* probe = createJpegFile();
    bool baseline = loadJpegFile(probe, path.c_str(), false, false) && probe->hasFrame;
    destroyJpegFile(probe);
    for (const char* command : Commands) {
      std::string out = scratchPath("out.jpg");
      JpegError error = 0;
      bool ok = runTransform(command, path, out, &error);
      if (!baseline) {
        EXPECT_FALSE(ok) << path;
        continue;
      }
      // A baseline photograph either transforms into a file that decodes again, or its own scan is damaged.
      if (!ok) {
        EXPECT_TRUE(error == 3 || error == 18) << path << " " << command << " error " << error;
        continue;
      }
      ++transformed;
      JpegError readError = 0;
      EXPECT_FALSE(readCoefficients(out, &readError).planes.empty()) << path << " " << command;
    }
  }
  EXPECT_GT(transformed, 100);
}

}  // namespace

namespace {

// The canonical code (T.81 annex C) of a symbol of a table, as a string of '0' and '1'.
std::string codeOf(const HuffmanSpec& spec, int symbol) {
  uint32_t code = 0;
  size_t k = 0;
  for (int L = 1; L <= 16; ++L, code <<= 1) {
    for (int i = 0; i < spec.counts[L - 1]; ++i, ++code) {
      if (spec.symbols[k++] != symbol) continue;
      std::string bits;
      for (int b = L - 1; b >= 0; --b) bits += (code >> b & 1) ? '1' : '0';
      return bits;
    }
  }
  ADD_FAILURE() << "no code for symbol " << symbol;
  return "";
}

// Damaged symbols are read as every common decoder reads them, so that no bit is left to the wrong
// block: a run past the last position still takes its magnitude bits, and its coefficient lands on
// the last position; a run of size 0 other than ZRL ends the block. The scan is long enough for the
// decoder's fast path; the mirrored transform takes the row-by-row path.
TEST(TransformJpegFile, DamagedRunsKeepTheDecoderInStep) {
  // An AC table with EOB, ZRL, run 1 of size 0, and two coded coefficients.
  const HuffmanSpec dc = dcTableSpec();
  const HuffmanSpec ac{{0, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0xF0, 0xF1, 0x01, 0x10, 0x02}};
  struct Case {
    const char* what;
    std::string block0;     // the AC codes of block 0 after its DC 0
    int last;               // the coefficient it leaves on the last position
  } cases[] = {
      {"run past 63", codeOf(ac, 0xF0) + codeOf(ac, 0xF0) + codeOf(ac, 0xF0) + codeOf(ac, 0xF1) + "1", 1},
      {"run 1 of size 0", codeOf(ac, 0x10), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureImage image = makeFixture(256, 8, greySampling(), 1);  // one row of 32 blocks
    std::fill(image.blocks[0].begin(), image.blocks[0].end(), int16_t(0));
    image.acTables.assign(image.dcTables.size(), ac);  // every table pair the fixture writes
    Bytes file = encodeFixture(image);
    size_t sos = segmentsOf(file, 0xDA)[0];
    file.resize(sos + 2 + (size_t(file[sos + 2]) << 8 | file[sos + 3]));
    std::string bits = codeOf(dc, 0) + c.block0;
    bits += codeOf(dc, 1) + "1" + codeOf(ac, 0x00);                                     // block 1: DC +1
    for (int block = 2; block < 32; ++block) bits += codeOf(dc, 0) + codeOf(ac, 0x00);  // the rest: zero
    while (bits.size() % 8) bits += '1';
    for (size_t i = 0; i < bits.size(); i += 8) {
      file.push_back(uint8_t(std::stoi(bits.substr(i, 8), nullptr, 2)));
      if (file.back() == 0xFF) file.push_back(0x00);
    }
    file.insert(file.end(), {0xFF, 0xD9});
    std::string source = scratchPath("damaged_run.jpg");
    writeFileBytes(source, file);

    std::vector<int16_t> expected(256 * 8, 0);
    expected[7 * 256 + 7] = int16_t(c.last);                                // block 0, position 63
    for (int column = 8; column < 256; column += 8) expected[column] = 1;  // DC 1 from block 1 on
    FileCoefficients read = readCoefficients(source);
    ASSERT_EQ(1u, read.planes.size());
    EXPECT_TRUE(read.planes[0] == expected);
    std::string mirrored = scratchPath("damaged_run_mirrored.jpg");
    ASSERT_TRUE(runTransform("mirror-x", source, mirrored));
    FileCoefficients back = readCoefficients(mirrored);
    ASSERT_EQ(1u, back.planes.size());
    for (int column = 0; column < 256; column += 8) {  // block b lands at 31 - b, its odd columns negated
      EXPECT_EQ(column == 248 ? 0 : 1, back.planes[0][column]) << column;
      EXPECT_EQ(column == 248 ? -c.last : 0, back.planes[0][7 * 256 + column + 7]) << column;
    }
  }
}

TEST(TransformJpegFile, HostileInputsAreRefusedInsteadOfWrittenDamaged) {
  struct Case {
    const char* file;
    JpegError error;
  } cases[] = {
      {"short-scan-header.jpg", 3},           // SOS length field shorter than its own header
      {"table-redefined-after-scan.jpg", 14},  // a DHT behind the scan redefines the scan's table
      {"marker-in-scan-header.jpg", 3},        // 0xFF in the spectral-selection byte of the header
  };
  for (const Case& c : cases) {
    Bytes bytes = readFileBytes(hostileFile(c.file));
    ASSERT_FALSE(bytes.empty()) << c.file;
    std::string source = scratchPath("in.jpg");
    writeFileBytes(source, bytes);
    for (const char* command : Commands) {
      JpegError error = 0;
      EXPECT_FALSE(runTransform(command, source, scratchPath("out.jpg"), &error)) << c.file << " " << command;
      EXPECT_EQ(c.error, error) << c.file << " " << command;
    }
  }
}

}  // namespace
