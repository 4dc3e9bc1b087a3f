// Image-data rows and quantization tables for display: which rows, in which order, with which
// values; IntToText; table values in natural order, zeros for a missing table.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "jpeg/image_data.h"
#include "jpeg_fixture.h"

namespace {

typedef std::vector<std::pair<unsigned, std::string>> Rows;

Rows rowsOf(JpegFile* f) {
  ImageDataRow rows[ImageDataRowMax];
  int n = imageDataRows(f, rows);
  Rows out;
  for (int i = 0; i < n; ++i) out.push_back({rows[i].labelId, imageDataRowValue(&rows[i])});
  return out;
}

TEST(IntToText, Numbers) {
  EXPECT_STREQ("0", IntToText(0));
  EXPECT_STREQ("-17", IntToText(-17));
  EXPECT_STREQ("2147483647", IntToText(INT_MAX));
  EXPECT_STREQ("-2147483648", IntToText(INT_MIN));
}

TEST(ImageDataRows, WhichRowsInWhichOrder) {
  JpegBuilder camera;  // EXIF camera file: frame rows only
  camera.soi().exif({'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}).frame(640, 480, {{1, 0x21, 0}, {2, 0x11, 1}, {3, 0x11, 1}}).eoi();
  JpegBuilder jfif;  // JFIF file with two comments: frame, JFIF and the second comment
  jfif.soi().jfif(1, 2, 1, 72, 72).segment(0xFE, {'o', 'n', 'e'}).frame(16, 8, {{1, 0x11, 0}}, 12);
  jfif.segment(0xFE, {'t', 'w', 'o'}).eoi();
  JpegBuilder progressive;  // no SOF0, no JFIF: nothing
  progressive.soi().segment(0xC2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}).eoi();
  struct Case {
    const char* what;
    Bytes file;
    Rows rows;
  } cases[] = {
      {"camera", camera.bytes, {{530, "640"}, {531, "480"}, {533, "3"}, {534, "3"}, {535, "8"}}},
      {"jfif", jfif.bytes,
       {{530, "16"}, {531, "8"}, {533, "1"}, {534, "1"}, {535, "12"}, {532, "1.2"}, {536, "1"},
        {537, "72"}, {538, "72"}, {539, "two"}}},
      {"progressive", progressive.bytes, {}},
  };
  for (const Case& c : cases) {
    ScopedJpegFile f;
    ASSERT_TRUE(readBytes(f, c.file)) << c.what;
    EXPECT_EQ(c.rows, rowsOf(f)) << c.what;
  }
}

TEST(QuantTableValues, NaturalOrderAndMissingTables) {
  Bytes wide = {0x10};  // table 0, 16-bit values 300 + k
  for (int k = 0; k < 64; ++k) wide.insert(wide.end(), {uint8_t((300 + k) >> 8), uint8_t(300 + k)});
  Bytes narrow = {0x01};  // table 1, 8-bit values 255 - k
  for (int k = 0; k < 64; ++k) narrow.push_back(uint8_t(255 - k));
  JpegBuilder b;
  b.soi().segment(0xDB, wide).segment(0xDB, narrow).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes, false, false));
  uint16_t v[64];
  ASSERT_TRUE(quantTableValues(f, 0, v));
  EXPECT_EQ(300, v[0]);
  EXPECT_EQ(301, v[1]);   // k = 1 -> (0, 1)
  EXPECT_EQ(302, v[8]);   // k = 2 -> (1, 0)
  EXPECT_EQ(363, v[63]);
  ASSERT_TRUE(quantTableValues(f, 1, v));
  EXPECT_EQ(255, v[0]);
  EXPECT_EQ(192, v[63]);
  ASSERT_TRUE(quantTableValues(f, 2, v));
  for (uint16_t x : v) EXPECT_EQ(0, x);
  EXPECT_FALSE(quantTableValues(f, 4, v));
  EXPECT_FALSE(quantTableValues(f, -1, v));
}

}  // namespace
