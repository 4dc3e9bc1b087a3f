// Preview decoder behaviour beyond accuracy: what it refuses, what a damaged file gives, the
// target contract, and the fast inverse DCT against the portable one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "decoder_fixtures.h"
#include "display/jpeg_decoder.h"
#include "display/jpeg_decoder_internal.h"
#include "test_paths.h"

namespace {

// A small baseline file made by cjpeg from the test picture (recorded at build time under Wine).
std::vector<unsigned char> makeJpeg(const std::string& options, int width = 64, int height = 48, int channels = 3) {
  std::string scratch = scratchDir();
  std::string source = scratch + "/src.pnm", jpeg = scratch + "/out.jpg";
  if (!writePnm(source, makeTestPicture(width, height, channels))) return {};
  if (!runReferenceTool("cjpeg", options, source, jpeg)) return {};
  return readFileBytes(jpeg);
}

size_t findMarker(const std::vector<unsigned char>& b, unsigned char code) {
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == code) return i;
  return std::string::npos;
}

bool refused(const std::vector<unsigned char>& bytes) {
  JpegDecoder* d = openJpegDecoderMemory(bytes.data(), bytes.size());
  closeJpegDecoder(d);
  return d == nullptr;
}

TEST(JpegDecoder, RefusesWhatIsNotABaselineOrProgressiveHuffmanJpeg) {
  EXPECT_EQ(openJpegDecoder("/no/such/file.jpg"), nullptr);
  EXPECT_EQ(openJpegDecoder(nullptr), nullptr);
  const std::string text = "This is a text file, not a picture.";
  EXPECT_TRUE(refused(std::vector<unsigned char>(text.begin(), text.end())));
  EXPECT_TRUE(refused({0xFF, 0xD8}));                          // SOI alone
  EXPECT_TRUE(refused({0xFF, 0xD8, 0xFF, 0xD9, 0, 0}));        // no frame
  EXPECT_TRUE(refused({0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x01}));  // segment length below 2
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  std::vector<unsigned char> good = makeJpeg("-sample 2x2");
  ASSERT_FALSE(good.empty());
  EXPECT_FALSE(refused(good));
  size_t sof = findMarker(good, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  struct Patch {
    const char* what;
    size_t offset;
    unsigned char value;
  } patches[] = {
      {"lossless (SOF3)", sof + 1, 0xC3},
      {"hierarchical (SOF5)", sof + 1, 0xC5},
      {"12-bit precision", sof + 4, 12},
      {"height 0 (needs DNL)", sof + 5, 0},
      {"two components", sof + 9, 2},
      {"sampling factor 5", sof + 11, 0x51},
  };
  for (const Patch& p : patches) {
    std::vector<unsigned char> bad = good;
    bad[p.offset] = p.value;
    if (p.offset == sof + 5) bad[sof + 6] = 0;
    EXPECT_TRUE(refused(bad)) << p.what;
  }
  std::vector<unsigned char> arithmetic = makeJpeg("-arithmetic");
  if (!arithmetic.empty()) {
    EXPECT_TRUE(refused(arithmetic)) << "arithmetic coding";
  }
}

TEST(JpegDecoder, ReportsSizeChannelsAndRejectsAWrongTarget) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  std::vector<unsigned char> colour = makeJpeg("-sample 2x2", 101, 37);
  std::vector<unsigned char> grey = makeJpeg("-grayscale", 5, 3, 1);
  JpegDecoder* d = openJpegDecoderMemory(colour.data(), colour.size());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(jpegImageInfo(d).width, 101);
  EXPECT_EQ(jpegImageInfo(d).height, 37);
  EXPECT_EQ(jpegImageInfo(d).channels, 3);
  std::vector<unsigned char> buffer(4096, 0);
  JpegPixelTarget t;
  t.pixels = buffer.data();
  t.channels = 3;
  t.width = 51;  // 101 / 2 rounded up
  t.height = 19;
  EXPECT_EQ(decodeJpegImage(d, 2, t), JpegDecodeStatus::Complete);
  t.width = 50;
  EXPECT_EQ(decodeJpegImage(d, 2, t), JpegDecodeStatus::Failed) << "width not rounded up";
  t.width = 51;
  EXPECT_EQ(decodeJpegImage(d, 3, t), JpegDecodeStatus::Failed) << "scale 3";
  t.channels = 4;
  EXPECT_EQ(decodeJpegImage(d, 2, t), JpegDecodeStatus::Failed) << "four channels";
  closeJpegDecoder(d);
  d = openJpegDecoderMemory(grey.data(), grey.size());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(jpegImageInfo(d).channels, 1);
  closeJpegDecoder(d);
  EXPECT_EQ(jpegScaledSize(101, 2), 51);
  EXPECT_EQ(jpegScaledSize(7, 8), 1);
  EXPECT_EQ(jpegScaledSize(65535, 8), 8192);
}

TEST(JpegDecoder, PaddingBytesAreLeftAlone) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  std::vector<unsigned char> jpeg = makeJpeg("-sample 2x2", 5, 4);
  JpegDecoder* d = openJpegDecoderMemory(jpeg.data(), jpeg.size());
  ASSERT_NE(d, nullptr);
  std::vector<unsigned char> buffer(4 * 16, 0xA5);
  JpegPixelTarget t{buffer.data(), 5, 4, 1, 3};  // rows of 15 bytes plus one pad byte
  EXPECT_EQ(decodeJpegImage(d, 1, t), JpegDecodeStatus::Complete);
  closeJpegDecoder(d);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(buffer[y * 16 + 15], 0xA5) << "row " << y;
}

// Rows that are neutral grey (every sample 128).
int greyRowsAtBottom(const RasterImage& image) {
  int rows = 0;
  for (int y = image.height - 1; y >= 0; --y, ++rows) {
    const unsigned char* row = &image.samples[(size_t)y * image.width * image.channels];
    for (int i = 0; i < image.width * image.channels; ++i)
      if (row[i] != 128) return rows;
  }
  return rows;
}

TEST(JpegDecoder, TruncatedFileShowsTheDecodedPartAndGreyForTheRest) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  for (const char* options : {"-sample 2x2", "-progressive -sample 2x2", "-grayscale"}) {
    SCOPED_TRACE(options);
    std::vector<unsigned char> full = makeJpeg(options, 64, 64, 3);
    size_t sos = findMarker(full, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    // Keep the headers and 40% of the first scan's data.
    size_t firstScanEnd = sos + 2;
    while (firstScanEnd + 1 < full.size() && !(full[firstScanEnd] == 0xFF && full[firstScanEnd + 1] != 0 &&
                                             (full[firstScanEnd + 1] < 0xD0 || full[firstScanEnd + 1] > 0xD7)))
      ++firstScanEnd;
    std::vector<unsigned char> cut(full.begin(), full.begin() + sos + (firstScanEnd - sos) * 2 / 5);
    RasterImage whole, part;
    ASSERT_EQ(decodeBytesToRaster(full, 1, 3, &whole), JpegDecodeStatus::Complete);
    ASSERT_EQ(decodeBytesToRaster(cut, 1, 3, &part), JpegDecodeStatus::Damaged);
    EXPECT_GE(greyRowsAtBottom(part), 8) << "the missing rows are neutral grey";
    if (std::string(options).find("progressive") == std::string::npos) {
      RasterImage a = whole, b = part;
      a.height = b.height = 8;  // the first MCU row was complete
      a.samples.resize(a.width * 8 * 3);
      b.samples.resize(b.width * 8 * 3);
      EXPECT_GE(psnr(a, b), 40.0);
    }
  }
}

TEST(JpegDecoder, DamageInsideARestartIntervalStaysInsideIt) {
  if (!toolAvailable("cjpeg")) GTEST_SKIP() << "cjpeg not found";
  // 128 x 128 4:2:0: 8 MCU rows of 8 MCUs, a restart marker after every MCU row.
  std::vector<unsigned char> clean = makeJpeg("-sample 2x2 -restart 1", 128, 128);
  RasterImage good, hurt;
  ASSERT_EQ(decodeBytesToRaster(clean, 1, 3, &good), JpegDecodeStatus::Complete);
  size_t rst1 = findMarker(clean, 0xD1);
  ASSERT_NE(rst1, std::string::npos);
  struct Damage {
    const char* what;
    std::vector<unsigned char> bytes;
  } damages[] = {
      {"invalid Huffman codes", std::vector<unsigned char>(24, 0xFE)},
      {"a run of 0xFF", std::vector<unsigned char>(24, 0xFF)},
  };
  for (const Damage& dmg : damages) {
    SCOPED_TRACE(dmg.what);
    std::vector<unsigned char> bytes = clean;
    std::copy(dmg.bytes.begin(), dmg.bytes.end(), bytes.begin() + rst1 + 6);  // third MCU row
    EXPECT_EQ(decodeBytesToRaster(bytes, 1, 3, &hurt), JpegDecodeStatus::Damaged);
    ASSERT_EQ(hurt.height, 128);
    // Rows 0-30 (before the damage) and 49-127 (after the next marker) are intact; rows 31
    // and 48 take chroma from the damaged MCU row through the upsampling filter.
    for (int y : {0, 30, 49, 127}) {
      size_t row = (size_t)y * 128 * 3;
      EXPECT_EQ(0, std::memcmp(&good.samples[row], &hurt.samples[row], 128 * 3)) << "row " << y;
    }
  }
}

TEST(JpegDecoder, EighthSizeOfAGreyFileIsExactlyItsBlockMeans) {
  // At 1/8 the AC coefficients are passed over, several codes at a time; any slip desynchronises
  // the rest of the scan. Quality 100 on fine stripes gives codes longer than the lookahead
  // window and blocks that end at coefficient 63 without an end-of-block code.
  if (!toolAvailable("cjpeg") || !toolAvailable("djpeg")) GTEST_SKIP() << "cjpeg and djpeg not found";
  // Noise at quality 100 fills nearly every block up to coefficient 63.
  std::string scratch = scratchDir();
  const RasterImage noise = makeNoisePicture(203, 141, 3);
  std::string noisePath = scratch + "/noise.pgm";
  struct Case {
    const char* options;
    bool noisy;
  } cases[] = {{"-grayscale -quality 100", false}, {"-grayscale -quality 100 -restart 1", false},
               {"-grayscale -quality 60 -optimize", false}, {"-quality 100", true},
               {"-quality 100 -optimize -restart 2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << (c.noisy ? ", noise" : ", test picture"));
    std::string path = scratch + "/eighth.jpg", ref = scratch + "/eighth.pgm";
    std::vector<unsigned char> jpeg;
    if (c.noisy) {
      ASSERT_TRUE(writePnm(noisePath, noise));
      ASSERT_TRUE(runReferenceTool("cjpeg", c.options, noisePath, path));
      jpeg = readFileBytes(path);
    } else {
      jpeg = makeJpeg(c.options, 203, 141, 3);  // makes its file in the same scratch folder
      ASSERT_TRUE(writeFileBytes(path, jpeg));
    }
    ASSERT_FALSE(jpeg.empty());
    ASSERT_TRUE(runReferenceTool("djpeg", djpegOptions(8, false), path, ref));
    RasterImage theirs, ours;
    ASSERT_TRUE(readPnm(ref, &theirs));
    ASSERT_EQ(decodeBytesToRaster(jpeg, 8, 1, &ours), JpegDecodeStatus::Complete);
    EXPECT_EQ(ours.width, 26);
    EXPECT_EQ(ours.height, 18);
    EXPECT_EQ(ours.samples, theirs.samples);
  }
}

// Bits of entropy-coded data, most significant first, with 0xFF bytes stuffed (T.81 F.1.2.3).
struct ScanBits {
  std::vector<unsigned char> bytes;
  int acc = 0, used = 0;
  void put(const char* bits) {
    for (; *bits; ++bits) {
      acc = (acc << 1) | (*bits == '1');
      if (++used == 8) flush();
    }
  }
  void flush() {
    bytes.push_back((unsigned char)acc);
    if (acc == 0xFF) bytes.push_back(0x00);
    acc = used = 0;
  }
  void finish() {
    while (used) put("1");
  }
};

// A grey baseline file of one row of `blocks` blocks (every quantizer 8) with the DC table
// category 0 = "0", 1 = "10" and the AC table of the given counts (per code length) and symbols.
std::vector<unsigned char> blockRowJpeg(int blocks, const std::vector<unsigned char>& acCounts,
                                        const std::vector<unsigned char>& acSymbols, const ScanBits& scan) {
  std::vector<unsigned char> b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 67, 0x00};
  b.insert(b.end(), 64, 8);
  const unsigned char frame[] = {0xFF, 0xC0, 0x00, 11, 8, 0x00, 8, (unsigned char)(blocks * 8 >> 8),
                                 (unsigned char)(blocks * 8), 1, 1, 0x11, 0};
  b.insert(b.end(), frame, frame + sizeof frame);
  const unsigned char dc[] = {0xFF, 0xC4, 0x00, 21, 0x00, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  b.insert(b.end(), dc, dc + sizeof dc);
  const size_t acLength = 2 + 1 + 16 + acSymbols.size();
  b.insert(b.end(), {0xFF, 0xC4, (unsigned char)(acLength >> 8), (unsigned char)acLength, 0x10});
  b.insert(b.end(), acCounts.begin(), acCounts.end());
  b.insert(b.end(), 16 - acCounts.size(), 0);
  b.insert(b.end(), acSymbols.begin(), acSymbols.end());
  const unsigned char sos[] = {0xFF, 0xDA, 0x00, 8, 1, 1, 0x00, 0, 63, 0};
  b.insert(b.end(), sos, sos + sizeof sos);
  b.insert(b.end(), scan.bytes.begin(), scan.bytes.end());
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

// Two blocks with tiny AC codes: run 0 size 1 = "0", end of block = "10", sixteen zeros = "110",
// run 15 size 1 = "1110".
std::vector<unsigned char> twoBlockJpeg(const ScanBits& scan) {
  return blockRowJpeg(2, {1, 1, 1, 1}, {0x01, 0x00, 0xF0, 0xF1}, scan);
}

TEST(JpegDecoder, ABlockFilledToItsLastCoefficientEndsWithoutAnEndOfBlockCode) {
  // Block one: DC 0, then 63 coefficients of +1, so it ends at place 63 and no end-of-block
  // code follows. Block two starts with DC category 1 ("10", the same bits as the AC
  // end of block) and value +1, then its end of block. Reading "10" as block one's end of block
  // would put block two's DC out of step.
  ScanBits scan;
  scan.put("0");
  for (int k = 1; k < 64; ++k) scan.put("01");
  scan.put("10" "1" "10");
  scan.finish();
  std::vector<unsigned char> jpeg = twoBlockJpeg(scan);
  RasterImage eighth;
  ASSERT_EQ(decodeBytesToRaster(jpeg, 8, 1, &eighth), JpegDecodeStatus::Complete);
  ASSERT_EQ(eighth.width, 2);
  ASSERT_EQ(eighth.height, 1);
  EXPECT_EQ(eighth.samples[0], 128);  // DC 0
  EXPECT_EQ(eighth.samples[1], 129);  // DC 1 x 8: (8 + 4) / 8 = 1 above the middle
  for (int scale : {1, 2, 4}) {
    RasterImage image;
    EXPECT_EQ(decodeBytesToRaster(jpeg, scale, 1, &image), JpegDecodeStatus::Complete) << "1/" << scale;
    // Block two is flat at 129 at every size; block one is not.
    int n = 8 / scale;
    for (int y = 0; y < n; ++y)
      for (int x = n; x < 2 * n; ++x) EXPECT_EQ(image.samples[(size_t)y * 2 * n + x], 129) << "1/" << scale;
  }
}

// A damaged run past the last coefficient is read as common decoders read it: its magnitude bit
// is taken and lands on the last place, so block two starts in step. The file counts as damaged.
TEST(JpegDecoder, ARunPastTheLastCoefficientKeepsTheNextBlockInStep) {
  ScanBits scan;
  scan.put("0" "110" "110" "110" "1110" "1");  // block one: DC 0, k = 49, then run 15 to 64, value +1
  scan.put("10" "1" "10");                      // block two: DC +1, end of block
  scan.finish();
  std::vector<unsigned char> jpeg = twoBlockJpeg(scan);
  for (int scale : {1, 2, 4, 8}) {
    SCOPED_TRACE(scale);
    RasterImage image;
    ASSERT_EQ(decodeBytesToRaster(jpeg, scale, 1, &image), JpegDecodeStatus::Damaged);
    int n = 8 / scale;
    bool blockOneFlat = true;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) blockOneFlat = blockOneFlat && image.samples[(size_t)y * 2 * n + x] == 128;
      for (int x = n; x < 2 * n; ++x) EXPECT_EQ(image.samples[(size_t)y * 2 * n + x], 129);
    }
    if (scale == 1) EXPECT_FALSE(blockOneFlat) << "the last coefficient shows at full size";
  }
}

// Every coefficient lands on its place at every size: random blocks coded with short codes, so
// that one lookup often holds two symbols (a coefficient and the next, or its end of block), some
// ending early, some filled to place 63 without an end of block, some with runs of sixteen zeros,
// compared sample for sample with the portable transforms of the coefficients they code.
TEST(JpegDecoder, EveryCoefficientLandsOnItsPlace) {
  // AC codes by length: 2 bits the end of block; 3 run 0 sizes 1 and 2; 4 run 1 size 1 and
  // sixteen zeros; 5 to 8 runs 1 to 15 of sizes 1 and 2 (no run 15 of size 2).
  const std::vector<unsigned char> counts = {0, 1, 2, 2, 4, 8, 15, 1};
  std::vector<unsigned char> symbols = {0x00, 0x01, 0x02, 0x11, 0xF0};
  for (int rs = 0x12; rs <= 0xF1; rs += (rs & 15) == 1 ? 1 : 15) symbols.push_back((unsigned char)rs);
  ASSERT_EQ(symbols.size(), 33u);
  // Canonical codes (T.81 C.2): code of symbols[i] and its length.
  std::vector<std::string> code(256);
  unsigned next = 0;
  for (size_t len = 1, i = 0; len <= counts.size(); ++len, next <<= 1) {
    for (int n = 0; n < counts[len - 1]; ++n, ++i, ++next) {
      for (int bit = (int)len - 1; bit >= 0; --bit) code[symbols[i]] += (next >> bit) & 1 ? '1' : '0';
    }
  }
  auto magnitude = [](int value, int size) {
    std::string bits;
    const int v = value < 0 ? value + (1 << size) - 1 : value;
    for (int bit = size - 1; bit >= 0; --bit) bits += (v >> bit) & 1 ? '1' : '0';
    return bits;
  };

  const int blocks = 60;
  std::mt19937 random(35);
  std::vector<std::vector<int16_t>> coefs(blocks, std::vector<int16_t>(64, 0));  // natural order
  ScanBits scan;
  for (int b = 0; b < blocks; ++b) {
    scan.put("0");  // DC 0
    const int style = b % 4;  // 0: ends early, 1: filled to place 63, 2: long runs, 3: at random
    for (int k = 1; k <= 63;) {
      if (style == 0 && random() % 6 == 0) break;
      int run = style == 2 ? (int)(random() % 24) : (int)(random() % (style == 1 ? 2 : 5));
      if (style == 3 && random() % 9 == 0) break;
      if (run >= 16 && k + 16 <= 63) {
        scan.put(code[0xF0].c_str());
        k += 16;
        continue;
      }
      run = std::min(run % 16, 63 - k);
      const int size = run < 15 && random() % 2 ? 2 : 1;
      const int value = (size == 1 ? 1 : 2 + (int)(random() % 2)) * (random() % 2 ? 1 : -1);
      scan.put(code[run * 16 + size].c_str());
      scan.put(magnitude(value, size).c_str());
      k += run;
      coefs[b][NaturalOrder[k]] = (int16_t)value;
      ++k;
      if (k > 63) break;  // place 63 filled: no end of block follows
    }
    if (coefs[b][NaturalOrder[63]] == 0) scan.put(code[0x00].c_str());
  }
  scan.finish();
  const std::vector<unsigned char> jpeg = blockRowJpeg(blocks, counts, symbols, scan);

  uint16_t quant[64];
  std::fill(quant, quant + 64, 8);
  for (int scale : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << "1/" << scale);
    const int n = 8 / scale, width = blocks * n;
    std::vector<uint8_t> expected((size_t)width * n, 128);  // 1/8: every DC is 0
    for (int b = 0; b < blocks && n > 1; ++b) {
      uint8_t* out = expected.data() + (size_t)b * n;
      if (n == 8) jpegdec::inverseDct8x8Reference(coefs[b].data(), quant, out, width);
      else jpegdec::inverseDctReducedReference(coefs[b].data(), quant, n, out, width);
    }
    RasterImage image;
    ASSERT_EQ(decodeBytesToRaster(jpeg, scale, 1, &image), JpegDecodeStatus::Complete);
    ASSERT_EQ(image.width, width);
    EXPECT_EQ(image.samples, expected);
  }
}

// The frame must fit its data: at most 8 blocks per byte from the first scan on (every block takes
// a DC code of at least one bit). A grey 20000 x 20000 photograph (400 megapixels, 6.25 million
// blocks) is admitted from 781250 bytes on; a tiny file declaring 65535 x 65535 is refused before
// anything is decoded.
TEST(JpegDecoder, FrameMustFitTheDataThatCodesIt) {
  ScanBits scan;
  scan.put("0" "10" "0" "10");
  scan.finish();
  std::vector<unsigned char> small = twoBlockJpeg(scan);
  const size_t sof = findMarker(small, 0xC0), scanData = findMarker(small, 0xDA) + 10;
  auto withSize = [&](int width, int height, size_t dataBytes) {
    std::vector<unsigned char> b(small.begin(), small.begin() + scanData);
    b[sof + 5] = (unsigned char)(height >> 8), b[sof + 6] = (unsigned char)height;
    b[sof + 7] = (unsigned char)(width >> 8), b[sof + 8] = (unsigned char)width;
    b.resize(scanData + dataBytes - 2, 0x00);
    b.insert(b.end(), {0xFF, 0xD9});  // counted with the data
    return b;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    bool fits;
  } cases[] = {
      {"400 megapixels, data enough", withSize(20000, 20000, 781250), true},
      {"400 megapixels, one byte short", withSize(20000, 20000, 781249), false},
      {"65535 x 65535 in a small file", withSize(65535, 65535, 1100), false},
      {"two blocks", small, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JpegDecoder* d = openJpegDecoderMemory(c.bytes.data(), c.bytes.size());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c.fits, jpegImageInfo(d).fitsData);
    if (!c.fits) {  // a target of the declared size (allocated, never touched) is refused as well
      JpegPixelTarget target;
      target.channels = 1;
      target.width = jpegScaledSize(jpegImageInfo(d).width, 8);
      target.height = jpegScaledSize(jpegImageInfo(d).height, 8);
      target.padBytes = (4 - target.width % 4) % 4;
      target.pixels = (unsigned char*)std::malloc((size_t)(target.width + target.padBytes) * target.height);
      ASSERT_NE(target.pixels, nullptr);
      EXPECT_EQ(JpegDecodeStatus::Failed, decodeJpegImage(d, 8, target));
      std::free(target.pixels);
    }
    closeJpegDecoder(d);
  }
  RasterImage image;
  EXPECT_EQ(JpegDecodeStatus::Complete, decodeBytesToRaster(small, 1, 1, &image));
}

// Hostile headers are refused, and no check of them reads past the data: every file is handed
// over in a buffer of its exact size (the decoder keeps its own exact copy), so the sanitizer
// builds see any byte read beyond it.
TEST(JpegDecoder, HostileHeadersAreRefusedWithinTheData) {
  ScanBits scan;
  scan.put("0" "10" "0" "10");
  scan.finish();
  const std::vector<unsigned char> good = twoBlockJpeg(scan);
  const size_t dqt = findMarker(good, 0xDB), sof = findMarker(good, 0xC0), dht = findMarker(good, 0xC4),
               sos = findMarker(good, 0xDA);
  typedef std::vector<unsigned char> Bytes;
  auto head = [&](size_t end) { return Bytes(good.begin(), good.begin() + end); };
  auto plus = [](Bytes b, const Bytes& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  Bytes tooManySymbols = plus(head(sof), {0xFF, 0xC4, 0x01, 0x3F, 0x00});  // 300 codes of 15 and 16 bits
  tooManySymbols.insert(tooManySymbols.end(), 14, 0);
  tooManySymbols.insert(tooManySymbols.end(), {45, 255});
  tooManySymbols.insert(tooManySymbols.end(), 300, 0x07);
  tooManySymbols = plus(tooManySymbols, Bytes(good.begin() + sof, good.end()));
  // A further table numbered 4, behind the good ones; a scan selecting DC table 4.
  Bytes dqtFour = Bytes(good.begin() + dqt, good.begin() + dqt + 69);
  dqtFour[4] = 0x04;
  dqtFour = plus(plus(head(sos), dqtFour), Bytes(good.begin() + sos, good.end()));
  Bytes dhtFour = Bytes(good.begin() + dht, good.begin() + dht + 23);
  dhtFour[4] = 0x04;
  dhtFour = plus(plus(head(sos), dhtFour), Bytes(good.begin() + sos, good.end()));
  Bytes scanTableFour = good;
  scanTableFour[sos + 6] = 0x40;
  Bytes wideMcu = plus(head(sof), {0xFF, 0xC0, 0x00, 17, 8, 0x00, 64, 0x00, 64, 3, 1, 0x44, 0, 2, 0x44, 0, 3, 0x44, 0});
  wideMcu = plus(wideMcu, Bytes(good.begin() + dht, good.begin() + sos));
  wideMcu = plus(wideMcu, {0xFF, 0xDA, 0x00, 12, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0, 0x00, 0xFF, 0xD9});
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"frame header cut by the file end", plus(head(sof), {0xFF, 0xC0, 0x00, 0x02})},
      {"symbols cut by the file end", plus(head(sof), {0xFF, 0xC4, 0x00, 22, 0x00, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 1, 2, 3})},
      {"more than 256 codes", tooManySymbols},
      {"quantization table 4", dqtFour},
      {"Huffman table 4", dhtFour},
      {"scan selecting DC table 4", scanTableFour},
      {"64 blocks in an MCU", wideMcu},
      {"segment longer than the file", plus(head(sof), {0xFF, 0xEE, 0x00, 20, 'A', 'd', 'o'})},
      {"length field cut by the file end", plus(head(sof), {0xFF, 0xE0, 0x00})},
  };
  ASSERT_TRUE(!refused(good));
  for (const Case& c : cases) EXPECT_TRUE(refused(c.bytes)) << c.what;
}

// Scan data that ends in 0xFF (and no end of image) is read without a byte past the data, also
// where a restart marker is searched for.
TEST(JpegDecoder, ScanDataEndingInAnFFByte) {
  ScanBits scan;
  scan.put("0" "10");  // block one only
  scan.finish();
  std::vector<unsigned char> jpeg = twoBlockJpeg(scan);
  jpeg.resize(jpeg.size() - 2);  // no end of image
  jpeg.push_back(0xFF);
  std::vector<unsigned char> restarts = jpeg;
  const unsigned char dri[] = {0xFF, 0xDD, 0x00, 4, 0x00, 1};
  restarts.insert(restarts.begin() + findMarker(restarts, 0xDA), dri, dri + sizeof dri);
  for (const std::vector<unsigned char>* bytes : {&jpeg, &restarts}) {
    RasterImage image;
    EXPECT_EQ(JpegDecodeStatus::Damaged, decodeBytesToRaster(*bytes, 1, 1, &image)) << "block two is missing";
    EXPECT_EQ(16, image.width);
  }
}

// The full-size image averaged over scale x scale boxes (the last box of a row or column over
// the samples there are).
RasterImage boxMeans(const RasterImage& full, int scale) {
  RasterImage out{jpegScaledSize(full.width, scale), jpegScaledSize(full.height, scale), full.channels, {}};
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int ch = 0; ch < full.channels; ++ch) {
        int sum = 0, n = 0;
        for (int yy = y * scale; yy < std::min(full.height, (y + 1) * scale); ++yy)
          for (int xx = x * scale; xx < std::min(full.width, (x + 1) * scale); ++xx, ++n)
            sum += full.samples[((size_t)yy * full.width + xx) * full.channels + ch];
        out.samples.push_back((unsigned char)((sum + n / 2) / n));
      }
  return out;
}

TEST(JpegDecoder, ReducedSizesOfPhotographsAreMeansOfTheFullSize) {
  // Needs no reference tool, so it also proves the 32-bit build's Huffman, skip and reduced
  // transform paths on real files: each size comes from a different path.
  QM_REQUIRE_CORPUS();
  for (const char* name : {"exif-org/kodak-dc210.jpg", "exif-org/fujifilm-dx10.jpg", "exif-org/nikon-e950.jpg",
                           "tests/28-hex_value.jpg"}) {
    std::string path = corpusFile(name);
    for (int channels : {1, 3}) {
      SCOPED_TRACE(testing::Message() << name << ", " << channels << " channel(s)");
      RasterImage full, reduced;
      ASSERT_EQ(decodeToRaster(path, 1, channels, &full), JpegDecodeStatus::Complete);
      for (int scale : {2, 4, 8}) {
        ASSERT_EQ(decodeToRaster(path, scale, channels, &reduced), JpegDecodeStatus::Complete);
        // Grey is the luma alone; colour adds the different chroma upsampling of each size.
        EXPECT_GE(psnr(reduced, boxMeans(full, scale)), channels == 1 ? 45.0 : 36.0) << "1/" << scale;
      }
    }
  }
}

TEST(JpegDecoder, OverSubscribedHuffmanTablesAreRefused) {
  // Found by fuzzing: codes past the end of the lookup window were written before the check.
  struct Case {
    const char* what;
    uint8_t counts[16];
    bool valid;
  } cases[] = {
      {"three codes of length 1", {3}, false},
      {"two of length 1, one of length 9", {2, 0, 0, 0, 0, 0, 0, 0, 1}, false},
      {"one of length 1, 256 codes no more", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true},
      {"a complete tree of length 2", {0, 4}, true},
  };
  uint8_t symbols[256] = {};
  for (const Case& c : cases) {
    int total = 0;
    for (uint8_t n : c.counts) total += n;
    jpegdec::HuffmanTable table;
    EXPECT_EQ(jpegdec::buildHuffmanTable(&table, c.counts, symbols, total, true), c.valid) << c.what;
  }
}

TEST(JpegDecoder, FastInverseDctsEqualThePortableOnes) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> small(-60, 60), dc(-1024, 1023), q(1, 40);
  uint16_t quant[64];
  for (int i = 0; i < 64; ++i) quant[i] = (uint16_t)q(rng);
  // Rows of seven blocks as the output stage hands them over: from the DC alone to all 64
  // coefficients, every fifth block flat, so that the AVX2 pairs meet odd counts and gaps.
  const int RowBlocks = 7;
  std::vector<int16_t> row(64 * RowBlocks);
  for (int trial = 0; trial < 300; ++trial) {
    std::fill(row.begin(), row.end(), 0);
    for (int b = 0; b < RowBlocks; ++b) {
      int16_t* coef = row.data() + 64 * b;
      int used = (trial * RowBlocks + b) % 5 == 4 ? 1 : 1 + (trial * RowBlocks + b) % 64;
      coef[0] = (int16_t)(dc(rng) / quant[0]);
      for (int k = 1; k < used; ++k) coef[NaturalOrder[k]] = (int16_t)(small(rng) / (1 + k / 8));
    }
    for (int size : {8, 4, 2}) {
      const int stride = RowBlocks * size + 3;
      std::vector<uint8_t> portable(stride * size, 0xAA);
      for (int b = 0; b < RowBlocks; ++b) {
        if (size == 8) jpegdec::inverseDct8x8Reference(row.data() + 64 * b, quant, portable.data() + 8 * b, stride);
        else jpegdec::inverseDctReducedReference(row.data() + 64 * b, quant, size, portable.data() + size * b, stride);
      }
      for (DecoderKernels kernels : testedKernelSets()) {
        std::vector<uint8_t> fast(stride * size, 0xAA);
        jpegdec::inverseDctRow(row.data(), RowBlocks, quant, size, fast.data(), stride, kernels);
        ASSERT_EQ(fast, portable) << "trial " << trial << ", " << size << "x" << size << ", "
                                  << decoderKernelsName(kernels);
      }
      std::vector<uint8_t> single(stride * size, 0xAA);
      for (int b = 0; b < RowBlocks; ++b)
        jpegdec::inverseDct(row.data() + 64 * b, quant, size, single.data() + size * b, stride);
      ASSERT_EQ(single, portable) << "trial " << trial << ", " << size << "x" << size << ", one block at a time";
    }
  }
}

TEST(JpegDecoder, ReducedTransformsAreMeansOfTheFullOne) {
  // With no clipping, the 4x4 and 2x2 results are the means of 2x2 and 4x4 full-size samples.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> c(-12, 12);
  uint16_t quant[64];
  for (uint16_t& v : quant) v = 2;
  for (int trial = 0; trial < 200; ++trial) {
    int16_t coef[64];
    for (int16_t& v : coef) v = (int16_t)c(rng);
    coef[0] = 0;
    uint8_t full[64], half[16], quarter[4], eighth[1];
    jpegdec::inverseDct8x8Reference(coef, quant, full, 8);
    jpegdec::inverseDct(coef, quant, 4, half, 4);
    jpegdec::inverseDct(coef, quant, 2, quarter, 2);
    jpegdec::inverseDct(coef, quant, 1, eighth, 1);
    double all = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) all += full[y * 8 + x];
    EXPECT_NEAR(eighth[0], all / 64, 1.0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        double m = (full[16 * y + 2 * x] + full[16 * y + 2 * x + 1] + full[16 * y + 8 + 2 * x] + full[16 * y + 9 + 2 * x]) / 4.0;
        EXPECT_NEAR(half[y * 4 + x], m, 1.5);
      }
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        double m = 0;
        for (int yy = 0; yy < 4; ++yy)
          for (int xx = 0; xx < 4; ++xx) m += full[(4 * y + yy) * 8 + 4 * x + xx];
        EXPECT_NEAR(quarter[y * 2 + x], m / 16, 1.5);
      }
  }
}

TEST(JpegDecoder, KernelsAreNamedAndForcedAsAsked) {
  struct Case {
    const char* text;
    bool valid;
    DecoderKernels kernels;  // Automatic too when refused: left unchanged
    const char* name;
  } cases[] = {
      {"auto", true, DecoderKernels::Automatic, "auto"}, {"SSE2", true, DecoderKernels::Sse2, "sse2"},
      {"Avx2", true, DecoderKernels::Avx2, "avx2"},      {"avx", false, DecoderKernels::Automatic, "auto"},
      {"sse2 ", false, DecoderKernels::Automatic, "auto"}, {"", false, DecoderKernels::Automatic, "auto"},
  };
  for (const Case& c : cases) {
    DecoderKernels parsed = DecoderKernels::Automatic;
    EXPECT_EQ(parseDecoderKernels(c.text, &parsed), c.valid) << "'" << c.text << "'";
    EXPECT_EQ(parsed, c.kernels) << "'" << c.text << "'";
    EXPECT_STREQ(decoderKernelsName(parsed), c.name) << "'" << c.text << "'";
  }
  const DecoderKernels best = processorHasAvx2() ? DecoderKernels::Avx2 : DecoderKernels::Sse2;
  std::printf("[   NOTE   ] the AVX2 kernels are %s\n", processorHasAvx2() ? "tested beside the SSE2 ones"
                                                                           : "not tested: no AVX2 here");
  {
    DecoderKernelsScope forced(DecoderKernels::Sse2);
    EXPECT_EQ(decoderKernelsInUse(), DecoderKernels::Sse2);
  }
  {
    DecoderKernelsScope forced(DecoderKernels::Avx2);
    EXPECT_EQ(decoderKernelsInUse(), best) << "AVX2 where the processor has it, else SSE2";
  }
  EXPECT_EQ(decoderKernelsInUse(), best) << "the automatic choice";
}

}  // namespace
