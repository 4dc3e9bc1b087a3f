// Mirrors, rotate-180 and negative copy the coded symbols of each block with the changed signs' bits
// inverted and the blocks in their new order: the bytes are exactly those of the fixture writer coding
// the transformed blocks, and rows (for mirror-y and rotate-180 the scan) holding a block whose symbols
// the encoder would not write (a ZRL before an EOB, damage) are coded again, with the same bytes as
// from the plain file.
#include <gtest/gtest.h>

#include "transform/coded_copy.h"
#include "transform_fixture.h"

namespace {

// The command's MCU rows copied when it runs once serially on source into destination, or -1 when it fails.
int64_t rowsCopiedBy(const char* command, const std::string& source, const std::string& destination) {
  TransformThreadsScope serial(1);
  JpegFile* file = createJpegFile();
  const int64_t before = mcuRowsCopied();
  const bool ok = transformJpegFile(file, source.c_str(), destination.c_str(), findTransformCommand(command)->flags);
  destroyJpegFile(file);
  return ok ? mcuRowsCopied() - before : -1;
}

// The fixture with its blocks as the transform leaves them (its size a whole number of MCUs, so
// that the frame stays as it is).
FixtureImage transformedFixture(FixtureImage image, const TransformFlags& flags) {
  std::vector<std::vector<int16_t>> planes = expectedPlanes(image, flags);
  for (size_t c = 0; c < planes.size(); ++c) {
    const int columns = image.blockColumns(c), width = 8 * columns;
    for (int by = 0; by < image.blockRows(c); ++by)
      for (int bx = 0; bx < columns; ++bx)
        for (int k = 0; k < 64; ++k)
          image.blocks[c][size_t(by * columns + bx) * 64 + k] =
              planes[c][size_t(by * 8 + k / 8) * width + bx * 8 + k % 8];
  }
  return image;
}

struct CopyCase {
  const char* name;
  std::vector<FixtureComponent> components;
  int restartInterval;
  bool lastCoefficientSet;  // every block codes its 63rd AC coefficient (no EOB), its DC 5 or 6
};

// Every block's last coefficient nonzero and the DC differences 0 or +-1: each block's AC symbols
// end without an EOB, right before a DC code (category 0 "00", 1 "010") that starts like the AC
// table's EOB ("00") or ZRL ("01").
void setLastCoefficients(FixtureImage& image) {
  for (std::vector<int16_t>& blocks : image.blocks)
    for (size_t b = 0; b < blocks.size() / 64; ++b) {
      blocks[b * 64 + 63] = b % 3 ? 1 : -2;
      blocks[b * 64] = int16_t(5 + (b / 2) % 2);
    }
}

TEST(CodedCopy, MirrorsRotate180AndNegativeGiveTheWritersBytesOfTheTransformedBlocks) {
  const CopyCase cases[] = {{"4:2:0", sampling(2, 2), 0, false},
                            {"4:2:2 restarts every 3", sampling(2, 1), 3, false},
                            {"grey", greySampling(), 5, false},
                            {"4:2:0, every block coding its last coefficient", sampling(2, 2), 0, true}};
  for (const CopyCase& c : cases) {
    for (const char* command : {"mirror-x", "negative", "mirror-y", "rotate-180"}) {
      SCOPED_TRACE(std::string(c.name) + " " + command);
      FixtureImage image = makeFixture(128, 64, c.components, 7);
      image.restartInterval = c.restartInterval;
      if (c.lastCoefficientSet) setLastCoefficients(image);
      const std::string source = scratchPath("copy_source.jpg"), out = scratchPath("copy_out.jpg");
      writeFileBytes(source, encodeFixture(image));
      EXPECT_EQ(rowsCopiedBy(command, source, out), image.mcuRows) << "every row copied";
      ASSERT_TRUE(runTransform(command, source, out));  // the same bytes at 1, 2, 4 and 8 threads
      const Bytes expected = encodeFixture(transformedFixture(image, findTransformCommand(command)->flags));
      EXPECT_TRUE(readFileBytes(out) == expected);
    }
  }
}

TEST(CodedCopy, LongScansRichInStuffedBytesAreCopiedWhole) {
  // Every AC coefficient coded, of sizes 1 to 8, in about 600 kB of data: far more than the copy
  // takes into plain bits at once, with 0xFF 0x00 pairs and (in the second case) restart markers
  // inside MCU rows at every step of it.
  for (int restart : {0, 7}) {
    FixtureImage image = makeFixture(512, 384, sampling(2, 2), 5);
    image.restartInterval = restart;
    unsigned state = 11;
    for (std::vector<int16_t>& blocks : image.blocks)
      for (size_t i = 0; i < blocks.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const int size = 1 + int(state >> 12) % 8, magnitude = (1 << (size - 1)) + int(state >> 20) % (1 << (size - 1));
        if (i % 64 != 0) blocks[i] = int16_t(state >> 28 & 1 ? magnitude : -magnitude);
      }
    const std::string source = scratchPath("long_source.jpg"), out = scratchPath("long_out.jpg");
    ASSERT_TRUE(writeFileBytes(source, encodeFixture(image)));
    ASSERT_GT(readFileBytes(source).size(), size_t(4) << 17);
    for (const char* command : {"mirror-x", "negative", "mirror-y", "rotate-180"}) {
      SCOPED_TRACE(std::to_string(restart) + " " + command);
      EXPECT_EQ(rowsCopiedBy(command, source, out), image.mcuRows) << "every row copied";
      ASSERT_TRUE(runTransform(command, source, out));  // the same bytes at 1, 2, 4 and 8 threads
      EXPECT_TRUE(readFileBytes(out) == encodeFixture(transformedFixture(image, findTransformCommand(command)->flags)));
    }
  }
}

TEST(CodedCopy, RowsWithSymbolsTheEncoderWouldNotWriteAreCodedAgain) {
  // Every third block ending in 16 or more zeros codes a redundant ZRL before its EOB: those rows
  // are decoded and coded again, and the output is that of the plain file, byte for byte.
  for (const char* command : {"mirror-x", "negative", "mirror-y", "rotate-180"}) {
    SCOPED_TRACE(command);
    FixtureImage image = makeFixture(128, 64, sampling(2, 2), 11);
    image.restartInterval = 4;
    const std::string plain = scratchPath("copy_plain.jpg"), redundant = scratchPath("copy_redundant.jpg");
    writeFileBytes(plain, encodeFixture(image));
    image.zeroRunBeforeEobEvery = 3;
    writeFileBytes(redundant, encodeFixture(image));
    ASSERT_FALSE(readFileBytes(plain) == readFileBytes(redundant));
    const std::string fromPlain = scratchPath("copy_from_plain.jpg");
    const std::string fromRedundant = scratchPath("copy_from_redundant.jpg");
    ASSERT_TRUE(runTransform(command, plain, fromPlain));
    const int64_t copied = rowsCopiedBy(command, redundant, fromRedundant);
    EXPECT_GE(copied, 0);
    EXPECT_LT(copied, image.mcuRows) << "a row with a redundant ZRL was copied";
    EXPECT_TRUE(readFileBytes(fromRedundant) == readFileBytes(fromPlain));
  }
}

TEST(CodedCopy, AScanCopyThatGivesWayPartWayReportsEachRowOnce) {
  // The 40th block ending in zeros (in the fourth of 8 MCU rows) codes a redundant ZRL: the copy of
  // mirror-y reports the rows before it as decoded, gives way, and the store decodes the scan again
  // from its start without reporting those rows a second time.
  FixtureImage image = makeFixture(32, 128, sampling(2, 2), 11);
  image.zeroRunBeforeEobEvery = 40;
  const std::string source = scratchPath("late_source.jpg"), out = scratchPath("late_out.jpg");
  writeFileBytes(source, encodeFixture(image));
  TransformThreadsScope serial(1);
  std::vector<std::pair<int, int>> calls;
  JpegFile* file = createJpegFile();
  file->ProgressCallback = [](uintptr_t user, int stage, int percent) {
    reinterpret_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(stage, percent);
    return true;
  };
  file->progressUser = reinterpret_cast<uintptr_t>(&calls);
  const int64_t before = mcuRowsCopied();
  EXPECT_TRUE(transformJpegFile(file, source.c_str(), out.c_str(), findTransformCommand("mirror-y")->flags));
  destroyJpegFile(file);
  EXPECT_EQ(mcuRowsCopied(), before) << "the copy wrote rows of a scan it could not take whole";
  std::vector<std::pair<int, int>> expected;
  for (int stage : {0, 1})
    for (int row = 0; row < image.mcuRows; ++row) expected.emplace_back(stage, row * 100 / image.mcuRows);
  EXPECT_TRUE(calls == expected);
  EXPECT_TRUE(readCoefficients(out).planes == expectedPlanes(image, findTransformCommand("mirror-y")->flags));
}

}  // namespace
