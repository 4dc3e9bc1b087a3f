// The source read through a window as narrow as the reader's reach: dense blocks in rows longer
// than the coded copy's read-ahead, so that a reach short of what a row takes shows in the output.
#include <gtest/gtest.h>

#include <random>

#include "base/worker_pool.h"
#include "file_bytes.h"
#include "base/reserved_memory.h"
#include "jpeg/jpeg_stream.h"
#include "transform/coded_copy_plain.h"
#include "transform_fixture.h"

namespace {

// Every AC coefficient of every block set, most of them with 9 or 10 magnitude bits.
FixtureImage denseFixture(int restartInterval) {
  FixtureImage image = makeFixture(16384, 80, sampling(2, 2), 11);
  std::mt19937 random(17);
  for (std::vector<int16_t>& plane : image.blocks)
    for (size_t i = 0; i < plane.size(); ++i)
      if (i % 64) plane[i] = int16_t(int(random() % 2 ? 1 : -1) * int(1 + random() % 1023));
  image.restartInterval = restartInterval;
  return image;
}

TEST(ScanWindow, ANarrowWindowGivesEveryCommandTheHeldFilesResult) {
  setStreamWindowStep(1);  // nothing read beyond what the decoder asks for
  for (int restartInterval : {0, 300}) {
    FixtureImage image = denseFixture(restartInterval);
    const Bytes bytes = encodeFixture(image);
    // Each MCU row codes more bytes than the copy reads ahead, which alone would cover a row.
    ASSERT_GT(bytes.size() / size_t(image.mcuRows), 2 * size_t(codedcopy::ChunkBytes) + 4096);
    const std::string source = scratchPath("dense-window.jpg");
    ASSERT_TRUE(writeFileBytes(source, bytes));
    for (const char* command : {"mirror-x", "negative", "mirror-y", "rotate-180", "rotate-right", "transpose"}) {
      SCOPED_TRACE(std::string(command) + (restartInterval ? " with restarts" : ""));
      // One thread reads through the window, more read the file held whole: runTransform expects
      // the same bytes from both; the coefficients must be the fixture's, transformed.
      JpegError error = JpegErrorNone;
      const std::string out = scratchPath("dense-window-out.jpg");
      ASSERT_TRUE(runTransform(command, source, out, &error)) << error;
      EXPECT_TRUE(readCoefficients(out).planes == expectedPlanes(image, findTransformCommand(command)->flags));
    }
  }
  setStreamWindowStep(0);
}

TEST(ScanWindow, BytesGivenBackAreReadAgainWhenAReaderReturns) {
  std::mt19937 random(3);
  Bytes bytes(size_t(3) << 20);
  for (uint8_t& b : bytes) b = uint8_t(random() | 1);  // no 0xFF run lengthens the window
  for (size_t i = 0; i < bytes.size(); i += 4099) bytes[i] = 0;
  const std::string path = scratchPath("window.bin");
  ASSERT_TRUE(writeFileBytes(path, bytes));
  JpegStream* s = openReadStream(path.c_str());
  ASSERT_TRUE(s);
  ASSERT_TRUE(streamBeginWindow(s));
  const uint8_t* data = streamWindowData(s);
  ASSERT_TRUE(streamCoverWindow(s, 0, 1000));
  // Read on past the first MiB, give back what lies between the kept 1000 bytes and 2 MiB.
  ASSERT_TRUE(streamCoverWindow(s, 2 << 20, (2 << 20) + 100));
  EXPECT_EQ(0, memcmp(data + (2 << 20), bytes.data() + (2 << 20), 100));
  streamReleaseBehind(s, 1000, 2 << 20);
  EXPECT_FALSE(s->pageRead[(1 << 20) / ReservedPageBytes]);
  EXPECT_TRUE(s->pageRead[0] && s->pageRead[(2 << 20) / ReservedPageBytes]);
  EXPECT_EQ(0, memcmp(data, bytes.data(), 1000));  // the kept part
  // The stream's own reads stop where bytes were given back and read them again; so does a cover.
  streamSeek(s, 900);
  std::vector<uint8_t> got(size_t(1) << 20);
  ASSERT_EQ(got.size(), streamRead(s, got.data(), got.size()));
  EXPECT_EQ(0, memcmp(got.data(), bytes.data() + 900, got.size()));
  streamReleaseBehind(s, 1000, 2 << 20);
  ASSERT_TRUE(streamCoverWindow(s, 70000, 80000));
  EXPECT_EQ(0, memcmp(data + 70000, bytes.data() + 70000, 10000));
  // The end of the file: a cover past it is clamped.
  ASSERT_TRUE(streamCoverWindow(s, int64_t(bytes.size()) - 10, int64_t(bytes.size()) + 10));
  EXPECT_EQ(0, memcmp(data + bytes.size() - 10, bytes.data() + bytes.size() - 10, 10));
  closeStream(s);
}

}  // namespace
