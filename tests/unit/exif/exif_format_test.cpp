// Value formatting of EXIF entries: one table of entries and the texts they must show, in both
// byte orders, covering every component type, suffixes, meanings, letter codes and composites.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../jpeg/jpeg_fixture.h"
#include "exif/exif_parser.h"
#include "tiff_fixture.h"

namespace {

// Each case becomes a small TIFF block in memory, goes through parseExifBlock, and is checked by
// the text of the row that comes out. The main path is a table: formatCases lists the entries,
// blockWith builds one for a given byte order, parseRows returns the rows and ValueTexts compares
// them. The other tests build their own blocks for name ids and a long value, or call
// appendValueText directly. Cases share no parser state, since parseRows uses a new ScopedJpegFile
// on every call.
typedef std::vector<std::pair<int, std::string>> Rows;

// Reads row list 0 and copies every value into a std::string, so the result stays valid after the
// local file object is gone. The error is copied out for the same reason.
Rows parseRows(const Bytes& tiff, JpegError* error = nullptr) {
  ScopedJpegFile f;
  parseExifBlock(f, tiff.data(), tiff.size());
  if (error) *error = f->error;
  Rows rows;
  for (int i = 0; i < f->rowCount[0]; ++i) rows.push_back({f->rows[0][i].nameId, f->rows[0][i].value});
  return rows;
}

// The count is written into the entry as given and is not checked against the data, so a new case
// must keep the two in step: three rationals need count 3 and 24 bytes.
struct FormatCase {
  const char* what;
  bool gps;  // the entry stands in the GPS directory
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  // A function rather than finished bytes, because the encoding depends on a builder that is made
  // only later, in blockWith. Cases with single-byte components ignore the argument, as their
  // bytes are the same in both orders.
  std::function<Bytes(const TiffBuilder&)> data;
  const char* expected;  // null: no row
};

// A number with a known meaning is followed by a dash and that meaning; one without stands alone,
// as metering mode 9 does. An SSHORT shows the meaning without the number, and gives no row when
// there is none. Latitude values 46, 3 and 1250/100 become degrees, minutes padded to 03 and
// seconds 12.5, while two values stay a plain list and a fourth follows after a comma.
std::vector<FormatCase> formatCases() {
  typedef const TiffBuilder& B;
  // Fractions are expected in single precision with up to eight significant digits: 5999/100 shows
  // as 59.990002 and 2147483648 as 2.1474836e+09. A zero denominator gives 0. The bytes \xB0 and
  // \x96 are one-byte characters, and the space after each also ends the hex escape, which would
  // otherwise take in the digits that follow.
  return {
      {"exposure time 1/250", false, 0x829A, 5, 1, [](B b) { return b.rationals({{1, 250}}); }, "0.004s"},
      {"F number 28/10", false, 0x829D, 5, 1, [](B b) { return b.rationals({{28, 10}}); }, "2.8"},
      {"focal length 58/10", false, 0x920A, 5, 1, [](B b) { return b.rationals({{58, 10}}); }, "5.8mm"},
      {"rational 1/0", false, 0x829D, 5, 1, [](B b) { return b.rationals({{1, 0}}); }, "0"},
      {"subject distance", false, 0x9206, 5, 1, [](B b) { return b.rationals({{3, 2}}); }, "1.5m"},
      {"exposure bias -1/3", false, 0x9204, 10, 1, [](B b) { return b.rationals({{0xFFFFFFFFu, 3}}); }, "-0.33333333"},
      {"srational INT_MIN/-1", false, 0x9204, 10, 1, [](B b) { return b.rationals({{0x80000000u, 0xFFFFFFFFu}}); }, "2.1474836e+09"},
      {"light source 1", false, 0x9208, 3, 1, [](B b) { return b.shorts({1}); }, "1 - Daylight"},
      {"light source 0", false, 0x9208, 3, 1, [](B b) { return b.shorts({0}); }, "0"},
      {"light source 12", false, 0x9208, 3, 1, [](B b) { return b.shorts({12}); }, "12 - Daylight fluorescent (D 5700 \x96 7100K)"},
      {"light source 255", false, 0x9208, 3, 1, [](B b) { return b.shorts({255}); }, "255 - other light source"},
      {"flash 16", false, 0x9209, 3, 1, [](B b) { return b.shorts({16}); }, "16 - Flash did not fire, compulsory flash mode"},
      {"flash 95", false, 0x9209, 3, 1, [](B b) { return b.shorts({95}); }, "95 - Flash fired, auto mode, return light detected, red-eye reduction mode"},
      {"flash of type SSHORT", false, 0x9209, 8, 1, [](B b) { return b.shorts({1}); }, "Flash did not fire"},
      {"color space 0xFFFF", false, 0xA001, 3, 1, [](B b) { return b.shorts({0xFFFF}); }, "65535 - Uncalibrated"},
      {"color space 1", false, 0xA001, 3, 1, [](B b) { return b.shorts({1}); }, "1 - sRGB"},
      {"resolution unit 2", false, 0x0128, 3, 1, [](B b) { return b.shorts({2}); }, "2 - inches"},
      {"resolution unit 3", false, 0x0128, 3, 1, [](B b) { return b.shorts({3}); }, "3 - cm"},
      {"YCbCr positioning 2", false, 0x0213, 3, 1, [](B b) { return b.shorts({2}); }, "2 - co-sitted"},
      {"exposure program 3", false, 0x8822, 3, 1, [](B b) { return b.shorts({3}); }, "3 - Aperture priority"},
      {"metering mode 5", false, 0x9207, 3, 1, [](B b) { return b.shorts({5}); }, "5 - Pattern"},
      {"metering mode 9", false, 0x9207, 3, 1, [](B b) { return b.shorts({9}); }, "9"},
      {"sensing method 2", false, 0xA217, 3, 1, [](B b) { return b.shorts({2}); }, "2 - One-chip color area sensor"},
      {"scene capture 3", false, 0xA406, 3, 1, [](B b) { return b.shorts({3}); }, "3 - Night scene"},
      {"gain control 4", false, 0xA407, 3, 1, [](B b) { return b.shorts({4}); }, "4 - High gain down"},
      {"contrast 1", false, 0xA408, 3, 1, [](B b) { return b.shorts({1}); }, "1 - Soft"},
      {"saturation 2", false, 0xA409, 3, 1, [](B b) { return b.shorts({2}); }, "2 - High saturation"},
      {"sharpness 2", false, 0xA40A, 3, 1, [](B b) { return b.shorts({2}); }, "2 - Hard"},
      {"exposure mode 2", false, 0xA402, 3, 1, [](B b) { return b.shorts({2}); }, "2 - Auto bracket"},
      {"white balance 1", false, 0xA403, 3, 1, [](B b) { return b.shorts({1}); }, "1 - Manual white balance"},
      {"distance range 3", false, 0xA40C, 3, 1, [](B b) { return b.shorts({3}); }, "3 - Distant view"},
      {"SHORT 40000 (ISO)", false, 0x8827, 3, 1, [](B b) { return b.shorts({40000}); }, "40000"},
      {"SHORT 65535 without a meaning", false, 0x0112, 3, 1, [](B b) { return b.shorts({65535}); }, "65535"},
      {"two SHORTs inline", false, 0x0212, 3, 2, [](B b) { return b.shorts({2, 1}); }, "2, 1"},
      {"LONG", false, 0xA002, 4, 1, [](B b) { return b.longs({3000000000u}); }, "3000000000"},
      {"SLONG", false, 0xA002, 9, 1, [](B b) { return b.longs({0xFFFFFFFEu}); }, "-2"},
      {"ISO BYTE", false, 0x8827, 1, 2, [](B) { return Bytes{100, 200}; }, "100, 200"},
      {"exif version", false, 0x9000, 7, 4, [](B) { return Bytes{'0', '2', '2', '0'}; }, "30, 32, 32, 30"},
      {"scene type 1", false, 0xA301, 7, 1, [](B) { return Bytes{1}; }, "01 - A directly photographed image"},
      {"Make in the value field", false, 0x010F, 2, 4, [](B) { return Bytes{'A', 'B', 'C', 0}; }, "ABC"},
      {"Model out of line", false, 0x0110, 2, 9, [](B) { return Bytes{'E', '-', '5', '0', '0', 0, 'x', 'y', 0}; }, "E-500"},
      {"ASCII without zero", false, 0x0131, 2, 6, [](B) { return Bytes{'a', 'b', 'c', 'd', 'e', 'f'}; }, "abcdef"},
      {"ASCII empty", false, 0x0131, 2, 6, [](B) { return Bytes{0, 'b', 'c', 'd', 'e', 'f'}; }, nullptr},
      {"FLOAT gives no row", false, 0x829A, 11, 1, [](B b) { return b.longs({0x3F800000}); }, nullptr},
      {"DOUBLE gives no row", false, 0x829A, 12, 1, [](B b) { return b.longs({0, 0}); }, nullptr},
      {"type 200 gives no row", false, 0x829A, 200, 1, [](B b) { return b.longs({1}); }, nullptr},
      {"SSHORT without meaning", false, 0x0112, 8, 1, [](B b) { return b.shorts({1}); }, nullptr},
      {"latitude ref N", true, 0x0001, 2, 2, [](B) { return Bytes{'N', 0}; }, "North"},
      {"latitude ref n", true, 0x0001, 2, 2, [](B) { return Bytes{'n', 0}; }, "North"},
      {"latitude ref S", true, 0x0001, 2, 2, [](B) { return Bytes{'S', 0}; }, "South"},
      {"latitude ref X", true, 0x0001, 2, 2, [](B) { return Bytes{'X', 0}; }, "X"},
      {"longitude ref w", true, 0x0003, 2, 2, [](B) { return Bytes{'w', 0}; }, "West"},
      {"destination latitude ref", true, 0x0013, 2, 2, [](B) { return Bytes{'S', 0}; }, "South"},
      {"destination longitude ref", true, 0x0015, 2, 2, [](B) { return Bytes{'E', 0}; }, "East"},
      {"image direction ref", true, 0x0010, 2, 2, [](B) { return Bytes{'M', 0}; }, "Magnetic direction"},
      {"bearing ref", true, 0x0017, 2, 2, [](B) { return Bytes{'t', 0}; }, "True direction"},
      {"GPS status V", true, 0x0009, 2, 2, [](B) { return Bytes{'V', 0}; }, "Measurement Interoperability"},
      {"measure mode 3", true, 0x000A, 2, 2, [](B) { return Bytes{'3', 0}; }, "3-dimensional measurement"},
      {"altitude ref 0", true, 0x0005, 1, 1, [](B) { return Bytes{0}; }, "Above sea"},
      {"altitude ref 1", true, 0x0005, 1, 1, [](B) { return Bytes{1}; }, "Below sea"},
      {"altitude ref 2", true, 0x0005, 1, 1, [](B) { return Bytes{2}; }, "2"},
      {"altitude", true, 0x0006, 5, 1, [](B b) { return b.rationals({{3055, 10}}); }, "305.5m"},
      {"latitude", true, 0x0002, 5, 3, [](B b) { return b.rationals({{46, 1}, {3, 1}, {1250, 100}}); }, "46\xB0 03' 12.5\""},
      {"latitude of two values", true, 0x0002, 5, 2, [](B b) { return b.rationals({{46, 1}, {3, 1}}); }, "46, 3"},
      {"longitude of four values", true, 0x0004, 5, 4, [](B b) { return b.rationals({{14, 1}, {30, 1}, {1, 4}, {9, 1}}); }, "14\xB0 30' 0.25\", 9"},
      {"destination longitude", true, 0x0016, 5, 3, [](B b) { return b.rationals({{1, 1}, {2, 1}, {3, 1}}); }, "1\xB0 02' 3\""},
      {"GPS time", true, 0x0007, 5, 3, [](B b) { return b.rationals({{9, 1}, {5, 1}, {7, 1}}); }, "9:05:7"},
      {"GPS time fraction", true, 0x0007, 5, 3, [](B b) { return b.rationals({{23, 1}, {59, 1}, {5999, 100}}); }, "23:59:59.990002"},
      {"GPS version", true, 0x0000, 1, 4, [](B) { return Bytes{2, 2, 0, 0}; }, "2.2.0.0"},
      {"GPS version as UNDEFINED", true, 0x0000, 7, 4, [](B) { return Bytes{2, 2, 0, 0}; }, "02, 02, 00, 00"},
      {"GPS date", true, 0x001D, 2, 11, [](B) { return Bytes{'2', '0', '0', '5', ':', '0', '1', ':', '0', '2', 0}; }, "2005:01:02"},
  };
}

// A GPS case needs a second directory, and the 0x8825 pointer in IFD0 is the only way to reach it.
// The pointer adds no row itself, so both kinds of case yield at most one row.
Bytes blockWith(const FormatCase& c, bool bigEndian) {
  TiffBuilder b(bigEndian);
  int dir = 0;
  if (c.gps) {
    dir = b.addDirectory();
    b.pointer(0, 0x8825, dir);
  }
  b.add(dir, c.tag, c.type, c.count, c.data(b));
  return b.build();
}

TEST(FormatExifEntry, ValueTexts) {
  for (const FormatCase& c : formatCases()) {
    for (bool big : {false, true}) {
      // Differs from the expected 0, so the check below passes only if parseRows has stored the
      // parser's result.
      JpegError error = -1;
      Rows rows = parseRows(blockWith(c, big), &error);
      // Holds for the cases without a row too: an unsupported type or an empty text is skipped,
      // not reported as an error.
      EXPECT_EQ(0, error) << c.what;
      if (!c.expected) {
        EXPECT_TRUE(rows.empty()) << c.what << (big ? " (MM)" : " (II)");
        continue;
      }
      // Must be fatal because rows[0] is read next. A failure ends the whole test, so later cases
      // are not tried.
      ASSERT_EQ(1u, rows.size()) << c.what << (big ? " (MM)" : " (II)");
      EXPECT_EQ(c.expected, rows[0].second) << c.what << (big ? " (MM)" : " (II)");
    }
  }
}

// The GPS directory is read as soon as its pointer is met, between Make and 0xA420, so its row
// comes second although the directory lies after IFD0 in the block.
TEST(FormatExifEntry, NameIds) {
  TiffBuilder b;
  int gps = b.addDirectory();
  b.ascii(0, 0x010F, "Make").pointer(0, 0x8825, gps).ascii(0, 0xA420, "id");
  b.add(gps, 0x001E, 3, 1, b.shorts({1}));
  Rows rows = parseRows(b.build());
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(8, rows[0].first);
  EXPECT_EQ(108, rows[1].first);
  EXPECT_EQ(75, rows[2].first);
}

// The calls build on one text, so their order matters. Each returns the number of characters it
// added, separator included: "b" adds 3 as ", b", and "cd" adds 2 because false leaves the
// separator out.
TEST(AppendValueText, SeparatorsAndEmptyPieces) {
  ValueText t{nullptr, 0, 0};
  // Null and empty pieces add nothing, not even a separator, so the text still counts as empty
  // when "a" arrives.
  EXPECT_EQ(0u, appendValueText(&t, nullptr, true));
  EXPECT_EQ(0u, appendValueText(&t, "", true));
  EXPECT_EQ(1u, appendValueText(&t, "a", true));  // no separator before the first piece
  EXPECT_EQ(3u, appendValueText(&t, "b", true));
  EXPECT_EQ(2u, appendValueText(&t, "cd", false));
  EXPECT_STREQ("a, bcd", t.text);
  std::string longText(5000, 'x');
  // The separator makes 5000 characters 5002, on top of the 6 already in "a, bcd".
  EXPECT_EQ(5002u, appendValueText(&t, longText.c_str(), true));
  EXPECT_EQ(6u + 5002u, t.length);
  // The text buffer is left to the caller to free.
  std::free(t.text);
}

TEST(FormatExifEntry, MakerNoteBytesAreAllShown) {
  TiffBuilder b;
  Bytes note(3000);
  // The values wrap at 256, so the bytes at 2998 and 2999 are 182 and 183, shown as b6 and b7.
  for (size_t i = 0; i < note.size(); ++i) note[i] = uint8_t(i);
  b.add(0, 0x927C, 7, uint32_t(note.size()), note);
  Rows rows = parseRows(b.build());
  ASSERT_EQ(1u, rows.size());
  // Each byte takes two hex digits and a two-character separator, which the last one lacks: 3000 x
  // 4 - 2 = 11998. A text cut at a smaller fixed size would fail here.
  EXPECT_EQ(3000u * 4 - 2, rows[0].second.size());
  EXPECT_EQ("00, 01, 02", rows[0].second.substr(0, 10));
  EXPECT_EQ("b6, b7", rows[0].second.substr(rows[0].second.size() - 6));
}

}  // namespace
