// Histogram counts: the luminance rule, the channel cases, row padding, and a file that does
// not decode.
#include <gtest/gtest.h>

#include <numeric>

#include "decoder_fixtures.h"
#include "display/histogram.h"
#include "display/preview_bitmap.h"
#include "test_paths.h"

namespace {

// Checks the histogram functions on hand-made pixel arrays and on files. Each case hands its own
// Counts to the code under test, then compares single bins and the sums from total(). Every bin
// starts at 7, so a sum comes out right only if the call clears the arrays before it counts.
struct Counts {
  int32_t red[256], green[256], blue[256], luminance[256];
  Counts() {
    for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = luminance[i] = 7;  // stale data
  }
  bool compute(int width, int height, int channels, const unsigned char* pixels) {
    return computeHistogram(width, height, channels, pixels, red, green, blue, luminance);
  }
};

// The 64-bit start value makes the whole sum run in 64 bits.
int64_t total(const int32_t* a) { return std::accumulate(a, a + 256, (int64_t)0); }

TEST(Histogram, LuminanceIsTheIntegerPartOfTheWeightedSum) {
  struct Case {
    unsigned char r, g, b;
    int luminance;
  } cases[] = {
      {255, 0, 0, 76},      // 76.5
      {0, 255, 0, 150},     // 150.45
      {0, 0, 255, 28},      // 28.05
      {255, 255, 255, 255}, // exactly 255, never 254
      {0, 0, 0, 0},
      {10, 20, 30, 17},     // 3 + 11.8 + 3.3 = 18.1 -> 18? no: see below
  };
  // In integers: 300 + 1180 + 330 = 1810, and 1810 / 100 = 18, which replaces the 17 in the table.
  cases[5].luminance = (30 * 10 + 59 * 20 + 11 * 30) / 100;  // 18.1 -> 18
  for (const Case& c : cases) {
    // Samples are in blue, green, red order; the fourth byte pads the 3-byte row to 4.
    unsigned char pixel[4] = {c.b, c.g, c.r, 0};
    Counts h;
    ASSERT_TRUE(h.compute(1, 1, 3, pixel));
    EXPECT_EQ(h.luminance[c.luminance], 1) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
    EXPECT_EQ(h.red[c.r], 1);
    EXPECT_EQ(h.green[c.g], 1);
    EXPECT_EQ(h.blue[c.b], 1);
    EXPECT_EQ(total(h.luminance), 1);
  }
}

TEST(Histogram, RowPaddingIsSkippedAndChannelCountsDecideWhatIsCounted) {
  // 2 x 2 BGR: rows of 6 bytes padded to 8; the pad bytes are 0x77 and must not be counted.
  unsigned char bgr[16] = {10, 20, 30, 10, 20, 30, 0x77, 0x77, 10, 20, 30, 10, 20, 30, 0x77, 0x77};
  Counts h;
  ASSERT_TRUE(h.compute(2, 2, 3, bgr));
  EXPECT_EQ(h.blue[10], 4);
  EXPECT_EQ(h.green[20], 4);
  EXPECT_EQ(h.red[30], 4);
  // Reading rows at 6 bytes instead of 8 would start the second row on the pad bytes and count
  // 0x77 as blue.
  EXPECT_EQ(h.blue[0x77], 0);
  EXPECT_EQ(total(h.luminance), 4);

  // Grey, width 5: rows of 8 bytes; only luminance counts.
  unsigned char grey[16] = {1, 2, 3, 4, 5, 9, 9, 9, 1, 1, 1, 1, 1, 9, 9, 9};
  Counts g;
  ASSERT_TRUE(g.compute(5, 2, 1, grey));
  // One from the first row and five from the second.
  EXPECT_EQ(g.luminance[1], 6);
  EXPECT_EQ(g.luminance[9], 0);
  EXPECT_EQ(total(g.luminance), 10);
  EXPECT_EQ(total(g.red) + total(g.green) + total(g.blue), 0);

  Counts other;
  // Four channels succeed but count nothing, so all four arrays must come back zeroed.
  ASSERT_TRUE(other.compute(2, 2, 4, bgr));
  EXPECT_EQ(total(other.red) + total(other.green) + total(other.blue) + total(other.luminance), 0);

  Counts none;
  EXPECT_FALSE(none.compute(2, 2, 3, nullptr));
  EXPECT_EQ(total(none.luminance), 0) << "cleared even when pixels are missing";
}

TEST(Histogram, FromFileCountsEveryPixelAtFullSizeOrNothing) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  std::string scratch = scratchDir();
  std::string source = scratch + "/h.pnm", jpeg = scratch + "/h.jpg";
  ASSERT_TRUE(writePnm(source, makeTestPicture(33, 17, 3)));
  // With 2x2 sampling an MCU covers 16 x 16 pixels, so 33 x 17 leaves partly used MCUs at the
  // right and bottom; their surplus samples must not be counted.
  ASSERT_TRUE(runReferenceTool("cjpeg", "-sample 2x2", source, jpeg));
  Counts h;
  EXPECT_TRUE(histogramFromFile(jpeg.c_str(), h.red, h.green, h.blue, h.luminance));
  EXPECT_EQ(total(h.red), 33 * 17);
  EXPECT_EQ(total(h.luminance), 33 * 17);

  std::string bad = scratch + "/bad.jpg";
  // Start and end of image with no frame between them.
  ASSERT_TRUE(writeFileBytes(bad, {0xFF, 0xD8, 0xFF, 0xD9}));
  Counts empty;
  // A file that does not decode still returns true, with every bin zero.
  EXPECT_TRUE(histogramFromFile(bad.c_str(), empty.red, empty.green, empty.blue, empty.luminance));
  EXPECT_EQ(total(empty.red) + total(empty.green) + total(empty.blue) + total(empty.luminance), 0);
}

}  // namespace
