// loadJpegBitmap: the reduction chosen for a pane, the header and grey palette, the stride,
// and what a failed load leaves to the caller.
#include <gtest/gtest.h>

#include <cstddef>

#include "decoder_fixtures.h"
#include "display/preview_bitmap.h"
#include "test_paths.h"

namespace {

// These tests check how a JPEG file becomes a header block and a pixel buffer ready to be shown in
// a pane. The arithmetic (header offsets, reduction, stride) is checked on plain numbers; the
// fixture tests then code a generated picture with cjpeg, load it and inspect header, palette and
// pixels. Each load fills two pointers, which go to freeJpegBitmap together, also after a load
// that failed.
TEST(PreviewBitmap, HeaderBlockIsLaidOutLikeBitmapInfoHeaderAndRgbQuads) {
  EXPECT_EQ(offsetof(BitmapInfoHeader, biWidth), 4u);
  EXPECT_EQ(offsetof(BitmapInfoHeader, biHeight), 8u);
  EXPECT_EQ(offsetof(BitmapInfoHeader, biPlanes), 12u);
  EXPECT_EQ(offsetof(BitmapInfoHeader, biBitCount), 14u);
  EXPECT_EQ(offsetof(BitmapInfoHeader, biCompression), 16u);
  EXPECT_EQ(offsetof(BitmapInfoHeader, biSizeImage), 20u);
  EXPECT_EQ(offsetof(BitmapInfoHeader, biClrUsed), 32u);
  EXPECT_EQ(offsetof(BitmapInfoHeader, biClrImportant), 36u);
  EXPECT_EQ(offsetof(BitmapHeaderBlock, palette), 40u);
  EXPECT_EQ(offsetof(PaletteEntry, red), 2u);
}

// The larger of width / maxWidth and height / maxHeight is rounded down to a power of two and held
// within 1 to 8; a pane side of zero or less gives 1. For 800 x 599 in 400 x 300 the width ratio
// is exactly 2, and half size still fills the pane because 599 / 2 is rounded up to 300.
TEST(PreviewBitmap, ReductionIsTheLargestPowerOfTwoThatStillFillsThePane) {
  struct Case {
    int width, height, maxWidth, maxHeight, scale;
  } cases[] = {
      {3000, 2000, 400, 300, 4},  // rx 7.5, ry 6.67: e = 2, 750 x 500
      {1000, 1000, 600, 600, 1},  // r 1.67
      {4000, 3000, 100, 100, 8},  // e would be 5, clamped to 3
      {800, 600, 400, 300, 2},    // exactly 2
      {799, 599, 400, 300, 1},    // just under 2 in both
      {800, 599, 400, 300, 2},    // the larger ratio decides
      {6400, 100, 800, 100, 8},   // exactly 8
      {3000, 2000, 0, 0, 1},      // a pane not laid out yet
      {3000, 2000, 0, 300, 1},
      {3000, 2000, -1, -1, 1},    // full size asked for
      {3000, 2000, -1, 10, 1},
      {100, 100, 400, 300, 1},    // smaller than the pane
  };
  for (const Case& c : cases)
    EXPECT_EQ(previewScaleFor(c.width, c.height, c.maxWidth, c.maxHeight), c.scale)
        << c.width << "x" << c.height << " in " << c.maxWidth << "x" << c.maxHeight;
}

// The second argument is bytes per pixel. Five colour pixels take 15 bytes and are padded to 16,
// 51 take 153 and are padded to 156, while a row of exactly 4 bytes gets no padding.
TEST(PreviewBitmap, StrideRoundsRowsUpToFourBytes) {
  EXPECT_EQ(bitmapStride(5, 1), 8);
  EXPECT_EQ(bitmapStride(4, 1), 4);
  EXPECT_EQ(bitmapStride(5, 3), 16);
  EXPECT_EQ(bitmapStride(51, 3), 156);
  EXPECT_EQ(bitmapStride(1, 3), 4);
}

class LoadJpegBitmap : public ::testing::Test {
 protected:
  // A skip raised in SetUp also keeps the test body from running, so no body sees an empty
  // scratch_.
  void SetUp() override {
    if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
    scratch_ = scratchDir();
  }
  // Writes the generated picture as a PNM file, has cjpeg code it and returns the path of the
  // result. The checks are EXPECT because ASSERT returns without a value and cannot be used in a
  // function that returns a string; after a failure the path still comes back and the caller's own
  // load reports the rest.
  std::string make(const std::string& name, int width, int height, int channels, const std::string& options) {
    std::string source = scratch_ + "/" + name + ".pnm", jpeg = scratch_ + "/" + name + ".jpg";
    EXPECT_TRUE(writePnm(source, makeTestPicture(width, height, channels)));
    EXPECT_TRUE(runReferenceTool("cjpeg", options, source, jpeg));
    return jpeg;
  }
  std::string scratch_;
};

TEST_F(LoadJpegBitmap, ColourFileGivesA24BitBitmapReducedToFit) {
  std::string path = make("colour", 101, 80, 3, "-sample 2x2");
  BitmapHeaderBlock* header = nullptr;
  unsigned char* pixels = nullptr;
  ASSERT_TRUE(loadJpegBitmap(path.c_str(), 50, 30, &header, &pixels));  // r = 2.67: scale 2
  const BitmapInfoHeader& h = header->header;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 51);  // 101 / 2 rounded up
  // The height is 80 / 2. The reduction fills the pane rather than fitting inside it, so 51 x 40
  // is larger than the 50 x 30 asked for.
  EXPECT_EQ(h.biHeight, 40);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biClrUsed, 0u);
  // These fields must all be zero, so one sum covers them.
  EXPECT_EQ(h.biCompression + h.biSizeImage + h.biXPelsPerMeter + h.biYPelsPerMeter + h.biClrImportant, 0u);
  EXPECT_EQ(header->palette[200].red, 0) << "no palette for colour";
  // The top-left pixel of the picture is dark red-free, green-free and blue 40: B G R order.
  EXPECT_NEAR(pixels[0], 40, 12);
  EXPECT_NEAR(pixels[2], 0, 12);
  // The last row's first pixel: green 255 at the bottom (the stripes start at x = 2).
  const unsigned char* last = pixels + (size_t)bitmapStride(51, 3) * 39;
  // Rows are stored top-down, so row 39 is the bottom one. Output pixel 0 averages source columns
  // 0 and 1, which lie outside the stripes, in source rows 78 and 79, where green is 251 and 255.
  // The tolerance leaves room for coding loss.
  EXPECT_NEAR(last[1], 255, 20);
  freeJpegBitmap(header, pixels);
}

TEST_F(LoadJpegBitmap, GreyFileGivesAnEightBitBitmapWithAGreyRamp) {
  std::string path = make("grey", 5, 9, 1, "-grayscale");
  BitmapHeaderBlock* header = nullptr;
  unsigned char* pixels = nullptr;
  ASSERT_TRUE(loadJpegBitmap(path.c_str(), -1, -1, &header, &pixels));
  const BitmapInfoHeader& h = header->header;
  EXPECT_EQ(h.biWidth, 5);
  EXPECT_EQ(h.biHeight, 9);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biClrUsed, 256u);
  // Each pixel byte is an index into the palette, so entry i has to be the grey level i for a
  // sample to show as its own shade.
  for (int i : {0, 1, 127, 255}) {
    EXPECT_EQ(header->palette[i].blue, i);
    EXPECT_EQ(header->palette[i].green, i);
    EXPECT_EQ(header->palette[i].red, i);
    EXPECT_EQ(header->palette[i].reserved, 0);
  }
  freeJpegBitmap(header, pixels);
}

TEST_F(LoadJpegBitmap, FailureStillHandsBackWhatWasAllocated) {
  std::string notJpeg = scratch_ + "/not.jpg";
  ASSERT_TRUE(writeFileBytes(notJpeg, {'h', 'e', 'l', 'l', 'o'}));
  BitmapHeaderBlock* header = nullptr;
  // The address of header serves only as some non-null value and is not read through.
  unsigned char* pixels = reinterpret_cast<unsigned char*>(&header);  // must be overwritten
  EXPECT_FALSE(loadJpegBitmap(notJpeg.c_str(), 100, 100, &header, &pixels));
  ASSERT_NE(header, nullptr) << "the header block was allocated before the decode failed";
  EXPECT_EQ(header->header.biSize, 40u);
  EXPECT_EQ(pixels, nullptr);
  // The header block belongs to the caller even though the load returned false.
  freeJpegBitmap(header, pixels);
  // The same two variables are used again, so this load has to set both as well, even with no file
  // to open, before they are passed on to be freed.
  EXPECT_FALSE(loadJpegBitmap((scratch_ + "/missing.jpg").c_str(), -1, -1, &header, &pixels));
  freeJpegBitmap(header, pixels);
}

// A small file that declares 65535 x 65535 gets no bitmap at all, for the pane or at full size;
// a truncated one is decoded, and says so.
TEST_F(LoadJpegBitmap, OutcomesOfDamagedAndOversizedFiles) {
  std::vector<unsigned char> photo = readFileBytes(make("photo", 64, 48, 3, "-sample 2x2"));
  std::vector<unsigned char> oversized = photo, truncated;
  // The bound keeps i + 8, the last byte overwritten below, inside the file.
  for (size_t i = 0; i + 8 < photo.size(); ++i) {
    // After the two marker bytes of a baseline frame header come two length bytes and one
    // precision byte, so height and width occupy offsets 5 to 8. Setting all four to 0xFF declares
    // 65535 x 65535.
    if (photo[i] == 0xFF && photo[i + 1] == 0xC0)
      for (size_t k = i + 5; k < i + 9; ++k) oversized[k] = 0xFF;
    if (photo[i] == 0xFF && photo[i + 1] == 0xDA && truncated.empty())  // half the scan data
      truncated.assign(photo.begin(), photo.begin() + i + (photo.size() - i) / 2);
  }
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    int maxWidth, maxHeight;
    BitmapLoad load;
  } cases[] = {
      {"intact", photo, -1, -1, BitmapLoad::Decoded},
      {"truncated", truncated, 40, 30, BitmapLoad::Damaged},
      {"oversized, for a pane", oversized, 400, 300, BitmapLoad::ExceedsData},
      {"oversized, at full size", oversized, -1, -1, BitmapLoad::ExceedsData},
      {"not a JPEG file", {'h', 'i'}, -1, -1, BitmapLoad::NotDecodable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = scratch_ + "/case.jpg";
    ASSERT_TRUE(writeFileBytes(path, c.bytes));
    BitmapHeaderBlock* header = nullptr;
    unsigned char* pixels = nullptr;
    EXPECT_EQ(c.load, loadJpegBitmapReporting(path.c_str(), c.maxWidth, c.maxHeight, &header, &pixels));
    // A damaged file still yields pixels; the other outcomes leave the pointer null.
    bool decoded = c.load == BitmapLoad::Decoded || c.load == BitmapLoad::Damaged;
    EXPECT_EQ(decoded, pixels != nullptr);
    // The header is filled in even when the load is refused. For the 400 x 300 pane the ratio is
    // far above 8, so the scale is 8 and 65535 / 8 rounds up to 8192.
    if (c.load == BitmapLoad::ExceedsData) {
      EXPECT_EQ(c.maxWidth < 0 ? 65535 : 8192, header->header.biWidth) << "the size that was asked for";
    }
    freeJpegBitmap(header, pixels);
  }
}

}  // namespace
