// The output stage's row kernels: the SSE2 and AVX2 forms against the portable ones on random
// rows of every length around the vector widths, extreme values and unaligned destinations.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decoder_fixtures.h"
#include "display/jpeg_rows.h"

namespace {

// Returns n + 32 bytes, not n: the 32 past the row are random too, so a kernel that let them
// affect its output would differ from the portable form.
std::vector<uint8_t> randomRow(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> any(0, 255), pick(0, 3);
  std::vector<uint8_t> row((size_t)n + 32);
  for (uint8_t& v : row) {
    // Half the draws are forced to 0 or 255; the other half span the full range.
    int p = pick(rng);  // extremes often, so that clamping is exercised
    v = (uint8_t)(p == 0 ? 0 : (p == 1 ? 255 : any(rng)));
  }
  return row;
}

TEST(JpegRows, UpsamplingEqualsThePortableForm) {
  // The fixed seed repeats the same rows on every run with one standard library; the
  // distribution's mapping may differ between libraries.
  std::mt19937 rng(99);
  for (int n = 2; n < 80; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> nearRow = randomRow(rng, n), farRow = randomRow(rng, n);
    // Both buffers start with the same fill and are compared whole, so a stray write past the 2 *
    // n output bytes shows up unless it happens to store 0xAA.
    std::vector<uint8_t> fast(2 * n + 32, 0xAA), portable(2 * n + 32, 0xAA);
    for (DecoderKernels kernels : testedKernelSets()) {
      const jpegdec::RowKernels& rows = jpegdec::rowKernels(kernels);
      rows.upsampleH2V2(nearRow.data(), farRow.data(), n, fast.data());
      jpegdec::upsampleRowH2V2Portable(nearRow.data(), farRow.data(), n, 0, n, portable.data());
      EXPECT_EQ(fast, portable) << "both directions, " << decoderKernelsName(kernels);
      rows.upsampleH2(nearRow.data(), n, fast.data());
      jpegdec::upsampleRowH2Portable(nearRow.data(), n, 0, n, portable.data());
      EXPECT_EQ(fast, portable) << "across, " << decoderKernelsName(kernels);
    }
    for (int bias : {1, 2}) {
      // Both buffers still hold the output of the step before, equal if its check passed, so bytes
      // this call leaves unwritten also match.
      jpegdec::upsampleRowV2(nearRow.data(), farRow.data(), n, bias, fast.data());
      jpegdec::upsampleRowV2Portable(nearRow.data(), farRow.data(), n, bias, 0, portable.data());
      EXPECT_EQ(fast, portable) << "down, bias " << bias;
    }
  }
}

TEST(JpegRows, ColourConversionEqualsThePortableFormAndLeavesTheRestAlone) {
  std::mt19937 rng(5);
  for (int w = 1; w < 70; ++w) {
    for (int offset = 0; offset < 16; offset += 5) {  // destinations at every alignment class
      SCOPED_TRACE(testing::Message() << "width " << w << ", offset " << offset);
      std::vector<uint8_t> y = randomRow(rng, w), cb = randomRow(rng, w), cr = randomRow(rng, w);
      // The slack covers the shift: at offset 15, 49 filler bytes still follow the 3 * w pixel
      // bytes. The filler on both sides is compared too.
      std::vector<uint8_t> portable(3 * w + 64, 0xAA);
      jpegdec::ycbcrRowToBgrPortable(y.data(), cb.data(), cr.data(), w, 0, portable.data() + offset);
      for (DecoderKernels kernels : testedKernelSets()) {
        // A fresh buffer for each kernel set, so that pixels left by the one before cannot hide a
        // missing write.
        std::vector<uint8_t> fast(3 * w + 64, 0xAA);
        jpegdec::rowKernels(kernels).ycbcrToBgr(y.data(), cb.data(), cr.data(), w, fast.data() + offset);
        ASSERT_EQ(fast, portable) << decoderKernelsName(kernels);
      }
    }
  }
  // Every chroma pair, at the luma extremes and in between.
  std::vector<uint8_t> y(256), cb(256), cr(256), fast(3 * 256), portable(3 * 256);
  for (int luma : {0, 100, 255}) {
    // One row holds a single Cr against all 256 Cb values, so 256 rows cover every pair for each
    // luma.
    for (int c2 = 0; c2 < 256; ++c2) {
      for (int i = 0; i < 256; ++i) {
        y[i] = (uint8_t)luma;
        cb[i] = (uint8_t)i;
        cr[i] = (uint8_t)c2;
      }
      jpegdec::ycbcrRowToBgrPortable(y.data(), cb.data(), cr.data(), 256, 0, portable.data());
      for (DecoderKernels kernels : testedKernelSets()) {
        jpegdec::rowKernels(kernels).ycbcrToBgr(y.data(), cb.data(), cr.data(), 256, fast.data());
        ASSERT_EQ(fast, portable) << "luma " << luma << ", Cr " << c2 << ", " << decoderKernelsName(kernels);
      }
    }
  }
  // Known values: grey stays grey; pure red as JFIF gives it.
  uint8_t grey[3], red[3];
  const uint8_t g = 77, c = 128, yRed = 76, cbRed = 85, crRed = 255;
  // Chroma 128 means no colour offset, so all three channels equal luma. Fixed values are checked
  // on the portable form only; the comparisons above tie the kernels to it.
  jpegdec::ycbcrRowToBgrPortable(&g, &c, &c, 1, 0, grey);
  EXPECT_EQ(grey[0], 77);
  EXPECT_EQ(grey[1], 77);
  EXPECT_EQ(grey[2], 77);
  jpegdec::ycbcrRowToBgrPortable(&yRed, &cbRed, &crRed, 1, 0, red);
  // The order is BGR. The inputs are rounded, hence the tolerance of one: red is 76 + 1.402 * 127
  // = 254.05, blue 76 - 1.772 * 43 = -0.2, clamped to 0.
  EXPECT_LE(red[0], 1);
  EXPECT_LE(red[1], 1);
  EXPECT_GE(red[2], 254);
}

}  // namespace
