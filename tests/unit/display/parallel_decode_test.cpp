// The preview decoder's parallel paths: clean scans are really decoded in pieces (at restart
// markers, or from guessed places brought into step) and joined exactly; a piece that does not
// fall into step is bridged serially; damage leaves the whole scan to the serial decoder.
// (Every decode of the decoder tests is also compared with the serial one, in decoder_fixtures.)
#include <gtest/gtest.h>

#include <vector>

#include "decoder_fixtures.h"
#include "display/jpeg_decoder.h"
#include "display/jpeg_decoder_internal.h"
#include "test_paths.h"

namespace {

// One of the files of ParallelCjpegOptions (recorded at build time for the Windows build).
std::vector<unsigned char> makeNoisyJpeg(const std::string& options) {
  std::string scratch = scratchDir();
  std::string source = scratch + "/parallel.pnm", jpeg = scratch + "/parallel.jpg";
  RasterImage picture = makeTexturedPicture(ParallelPictureWidth, ParallelPictureHeight);
  if (!writePnm(source, picture) || !runReferenceTool("cjpeg", options, source, jpeg)) return {};
  return readFileBytes(jpeg);
}

struct Outcome {
  int split = 0, left = 0, bands = 0;
  JpegDecodeStatus status = JpegDecodeStatus::Failed;
};

// Decodes at 1/scale with `threads` threads and tells which paths were taken.
Outcome decodeCounting(const std::vector<unsigned char>& bytes, int scale, int threads) {
  jpegdec::ParallelCounts& c = jpegdec::parallelCounts();
  int split = c.scansSplit, left = c.scansLeft, bands = c.planesInBands;
  Outcome o;
  RasterImage image;
  {
    ParallelDecodeScope scope(threads);
    JpegDecoder* d = openJpegDecoderMemory(bytes.data(), bytes.size());
    if (!d) return o;
    JpegPixelTarget t;
    t.width = jpegScaledSize(jpegImageInfo(d).width, scale);
    t.height = jpegScaledSize(jpegImageInfo(d).height, scale);
    std::vector<unsigned char> pixels((size_t)t.width * t.height * 3);
    t.pixels = pixels.data();
    o.status = decodeJpegImage(d, scale, t);
    closeJpegDecoder(d);
  }
  o.split = c.scansSplit - split;
  o.left = c.scansLeft - left;
  o.bands = c.planesInBands - bands;
  return o;
}

TEST(ParallelDecode, CleanScansAreDecodedInPiecesAndJoinExactly) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  for (const char* options : ParallelCjpegOptions) {
    if (std::string(options).find("progressive") != std::string::npos) continue;
    SCOPED_TRACE(options);
    std::vector<unsigned char> bytes = makeNoisyJpeg(options);
    ASSERT_FALSE(bytes.empty());
    for (int scale : {1, 8}) {
      Outcome o = decodeCounting(bytes, scale, 4);
      EXPECT_EQ(o.status, JpegDecodeStatus::Complete);
      EXPECT_EQ(o.split, 1) << "scale " << scale << ": not decoded in pieces";
      EXPECT_EQ(o.left, 0);
      RasterImage image;  // and the same pixels as serially, with 2, 4 and 8 threads
      EXPECT_EQ(decodeBytesToRaster(bytes, scale, 3, &image), JpegDecodeStatus::Complete);
    }
  }
}

TEST(ParallelDecode, APieceThatDoesNotFallIntoStepIsBridgedSerially) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  std::vector<unsigned char> bytes = makeNoisyJpeg("-sample 2x2");
  ASSERT_FALSE(bytes.empty());
  jpegdec::ParallelLimits saved = jpegdec::parallelLimits();
  // With ParallelDecodeScope's limits but a window of one byte no guess can be brought into step.
  struct OneByteWindow : ParallelDecodeScope {
    OneByteWindow() : ParallelDecodeScope(4) { jpegdec::parallelLimits().stepWindow = 1; }
  };
  RasterImage serial, bridged;
  ASSERT_EQ(decodeBytesToRaster(bytes, 1, 3, &serial), JpegDecodeStatus::Complete);
  jpegdec::ParallelCounts& c = jpegdec::parallelCounts();
  int split = c.scansSplit;
  {
    OneByteWindow scope;
    JpegDecoder* d = openJpegDecoderMemory(bytes.data(), bytes.size());
    ASSERT_NE(d, nullptr);
    const int w = ParallelPictureWidth, h = ParallelPictureHeight;
    JpegPixelTarget t;
    t.width = w;
    t.height = h;
    std::vector<unsigned char> pixels((size_t)w * h * 3);
    t.pixels = pixels.data();
    EXPECT_EQ(decodeJpegImage(d, 1, t), JpegDecodeStatus::Complete);
    closeJpegDecoder(d);
    for (int i = 0; i < w * h; ++i)  // BGR here, RGB there
      for (int k = 0; k < 3; ++k) ASSERT_EQ(pixels[i * 3 + k], serial.samples[i * 3 + 2 - k]) << "pixel " << i;
  }
  EXPECT_EQ(c.scansSplit - split, 1);
  EXPECT_EQ(jpegdec::parallelLimits().stepWindow, saved.stepWindow);
}

TEST(ParallelDecode, DamageLeavesTheScanToTheSerialDecoder) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  for (const char* options : {"-sample 2x2", "-sample 2x2 -restart 1"}) {
    SCOPED_TRACE(options);
    std::vector<unsigned char> clean = makeNoisyJpeg(options);
    ASSERT_FALSE(clean.empty());
    std::vector<unsigned char> truncated(clean.begin(), clean.begin() + clean.size() * 3 / 4);
    std::vector<unsigned char> garbled = clean;
    for (size_t i = clean.size() / 2; i < clean.size() / 2 + 40; ++i) garbled[i] = 0xFF;  // no data, no marker
    for (const std::vector<unsigned char>* bytes : {&truncated, &garbled}) {
      Outcome o = decodeCounting(*bytes, 1, 4);
      EXPECT_EQ(o.status, JpegDecodeStatus::Damaged);
      EXPECT_EQ(o.split, 0);
      EXPECT_EQ(o.left, 1);
      RasterImage image;  // the serial result, grey MCUs and all, with every thread count
      EXPECT_EQ(decodeBytesToRaster(*bytes, 1, 3, &image), JpegDecodeStatus::Damaged);
    }
  }
}

TEST(ParallelDecode, MultiScanFilesGetTheirOutputInBands) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  std::vector<unsigned char> bytes = makeNoisyJpeg("-progressive -sample 2x2");
  ASSERT_FALSE(bytes.empty());
  Outcome o = decodeCounting(bytes, 2, 4);
  EXPECT_EQ(o.status, JpegDecodeStatus::Complete);
  EXPECT_EQ(o.bands, 1);
  EXPECT_EQ(o.split + o.left, 0) << "progressive scans are decoded serially";
}

}  // namespace
