// Accuracy of the preview decoder against djpeg: every corpus photograph and a table of
// synthetic files (progressive, restart intervals, grey, every common sampling, odd sizes, RGB,
// CMYK) at full size (>= 40 dB against djpeg -dct int) and at 1/2, 1/4, 1/8 (>= 35 dB against
// djpeg -scale 1/N), with the same rounded-up sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "decoder_fixtures.h"
#include "test_paths.h"

namespace {

const int DecodeScales[] = {1, 2, 4, 8};

double requiredPsnr(int scale) { return scale == 1 ? 40.0 : 35.0; }

// The first `rows` rows of an image.
RasterImage topRows(const RasterImage& image, int rows) {
  RasterImage top = image;
  top.height = std::min(rows, image.height);
  top.samples.resize((size_t)top.width * top.height * top.channels);
  return top;
}

struct Comparison {
  double psnr = -1;
  JpegDecodeStatus status = JpegDecodeStatus::Failed;
  bool sizesEqual = false;
};

// Decodes `jpeg` with both decoders at 1/scale. For a file we find damaged, only the first
// tenth of the rows is compared: past the damage the two decoders resynchronise differently.
Comparison compareWithDjpeg(const std::string& jpeg, int scale, const std::string& scratch, bool grey = false) {
  Comparison c;
  std::string refPath = scratch + "/reference.pnm";
  std::remove(refPath.c_str());
  runReferenceTool("djpeg", djpegOptions(scale, grey), jpeg, refPath);  // exits 2 on warnings, still writing
  RasterImage ref, ours;
  if (!readPnm(refPath, &ref)) return c;
  c.status = decodeToRaster(jpeg, scale, grey ? 1 : ref.channels, &ours);
  c.sizesEqual = ours.width == ref.width && ours.height == ref.height;
  if (c.status == JpegDecodeStatus::Damaged) {
    int rows = std::max(1, ref.height / 10);
    c.psnr = psnr(topRows(ours, rows), topRows(ref, rows));
  } else {
    c.psnr = psnr(ours, ref);
  }
  return c;
}

std::vector<std::string> corpusPhotographs() {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(corpusDir(), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (it->is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DecoderAccuracy, EveryCorpusPhotographMatchesDjpegAtEveryScale) {
  QM_REQUIRE_CORPUS();
  if (!toolAvailable("djpeg")) GTEST_SKIP() << "djpeg not found (install libjpeg-turbo-progs)";
  std::string scratch = scratchDir();
  double lowest[2] = {999, 999};  // full size, reduced
  std::string lowestWhere[2];
  int compared = 0;
  for (const std::string& file : corpusPhotographs()) {
    for (int scale : DecodeScales) {
      Comparison c = compareWithDjpeg(file, scale, scratch);
      if (c.status == JpegDecodeStatus::Failed && c.psnr < 0) {
        // djpeg refused it too: nothing to compare
        RasterImage ours;
        EXPECT_EQ(decodeToRaster(file, scale, 3, &ours), JpegDecodeStatus::Failed) << file;
        continue;
      }
      ++compared;
      EXPECT_NE(c.status, JpegDecodeStatus::Failed) << file << " at 1/" << scale;
      EXPECT_TRUE(c.sizesEqual) << file << " at 1/" << scale;
      EXPECT_GE(c.psnr, requiredPsnr(scale)) << file << " at 1/" << scale;
      int k = scale == 1 ? 0 : 1;
      if (c.psnr < lowest[k]) {
        lowest[k] = c.psnr;
        lowestWhere[k] = file + " at 1/" + std::to_string(scale);
      }
    }
  }
  EXPECT_GT(compared, 0);
  std::printf("lowest PSNR against djpeg: full size %.2f dB (%s), reduced %.2f dB (%s)\n", lowest[0],
              lowestWhere[0].c_str(), lowest[1], lowestWhere[1].c_str());
}

TEST(DecoderAccuracy, SyntheticFilesMatchDjpegAtEveryScale) {
  if (!toolAvailable("djpeg") || !toolAvailable("cjpeg")) GTEST_SKIP() << "djpeg and cjpeg not found";
  bool haveMagick = toolAvailable("convert");
  std::string scratch = scratchDir();
  for (const SyntheticFixture& fc : SyntheticFixtures) {
    SCOPED_TRACE(fc.name);
    std::string source = scratch + "/source.pnm", jpeg = scratch + "/fixture.jpg";
    ASSERT_TRUE(writePnm(source, makeTestPicture(fc.width, fc.height, fc.channels)));
    if (fc.cjpeg) {
      ASSERT_TRUE(runReferenceTool("cjpeg", fc.cjpeg, source, jpeg));
    } else {
      if (!haveMagick) continue;
      ASSERT_TRUE(runReferenceTool("convert", fc.magick, source, jpeg));
    }
    for (int scale : DecodeScales) {
      Comparison c = compareWithDjpeg(jpeg, scale, scratch);
      EXPECT_EQ(c.status, JpegDecodeStatus::Complete) << "1/" << scale;
      EXPECT_TRUE(c.sizesEqual) << "1/" << scale;
      EXPECT_GE(c.psnr, requiredPsnr(scale)) << "1/" << scale;
    }
    // Grey output of a colour file is its luma, as djpeg -grayscale gives it.
    if (fc.channels == 3) {
      Comparison g = compareWithDjpeg(jpeg, 1, scratch, true);
      EXPECT_GE(g.psnr, 40.0) << "grey output";
    }
  }
}

TEST(DecoderAccuracy, CmykAndYcckFilesBecomeBgr) {
  if (!toolAvailable("convert")) GTEST_SKIP() << "ImageMagick's convert not found";
  std::string scratch = scratchDir();
  std::string source = scratch + "/source.ppm", written = scratch + "/written.jpg";
  ASSERT_TRUE(writePnm(source, makeTestPicture(96, 64, 3)));
  ASSERT_TRUE(runReferenceTool("convert", "-colorspace CMYK -quality 95", source, written));
  std::vector<unsigned char> bytes = readFileBytes(written);
  size_t transformAt = adobeTransformAt(bytes);
  ASSERT_NE(transformAt, 0u) << "no Adobe segment in ImageMagick's CMYK file";
  // Adobe transform 2 is YCCK, 0 plain CMYK; the same data read both ways, each compared with
  // ImageMagick's reading of that very file.
  for (int transform : {2, 0}) {
    SCOPED_TRACE(transform == 2 ? "YCCK" : "CMYK");
    bytes[transformAt] = (unsigned char)transform;
    std::string jpeg = scratch + "/four.jpg", ref = scratch + "/four.ppm";
    ASSERT_TRUE(writeFileBytes(jpeg, bytes));
    ASSERT_TRUE(runReferenceTool("convert", "-colorspace sRGB", jpeg, ref));
    JpegDecoder* d = openJpegDecoder(jpeg.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jpegImageInfo(d).components, 4);
    EXPECT_EQ(jpegImageInfo(d).channels, 3);
    closeJpegDecoder(d);
    RasterImage expected, ours;
    ASSERT_TRUE(readPnm(ref, &expected));
    for (int scale : DecodeScales) ASSERT_EQ(decodeToRaster(jpeg, scale, 3, &ours), JpegDecodeStatus::Complete);
    ASSERT_EQ(decodeToRaster(jpeg, 1, 3, &ours), JpegDecodeStatus::Complete);
    EXPECT_GE(psnr(ours, expected), 35.0);
  }
}

}  // namespace
