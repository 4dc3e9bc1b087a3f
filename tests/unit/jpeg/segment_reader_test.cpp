// The marker-segment walk: open errors, frame and JFIF fields, DQT and DHT tables with their index,
// scan skipping, baseline refusal, and the hostile lengths and table numbers that must not misread.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg_fixture.h"
#include "shell/error_text.h"
#include "xmp/xmp_reader.h"

namespace {

const Bytes OneComponent = {1, 0x11, 0};

TEST(OpenJpegFile, MissingFileAndWrongHeader) {
  ScopedJpegFile f;
  EXPECT_EQ(nullptr, openJpegFile(f, (testScratchDir() + "/absent.jpg").c_str()));
  EXPECT_EQ(JpegErrorOpenImage, f->error);
  EXPECT_EQ(665u, jpegErrorText(f->error));

  std::string notJpeg = writeScratch("x.jpg", {0xFF, 0xD9, 0xFF, 0xD8});
  f->error = 0;
  EXPECT_FALSE(loadJpegFile(f, notJpeg.c_str(), true, true));
  EXPECT_EQ(JpegErrorHeader, f->error);
  EXPECT_EQ(655u, jpegErrorText(f->error));

  std::string ok = writeScratch("ok.jpg", {0xFF, 0xD8, 0xFF, 0xD9});
  JpegStream* s = openJpegFile(f, ok.c_str());
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(2, streamTell(s));  // stands after SOI
  EXPECT_EQ(4, fileLength(s));
  EXPECT_EQ(2, streamTell(s));
  closeStream(s);
}

TEST(ReadJpegSegments, FrameFieldsAndMcuCounts) {
  struct Case {
    int width, height, samplingY;
    int mcuColumns, mcuRows;
  } cases[] = {
      {1, 1, 0x11, 1, 1}, {16, 16, 0x22, 1, 1}, {17, 8, 0x22, 2, 1}, {640, 480, 0x21, 40, 60},
      {0, 0, 0x11, 1, 1},
  };
  for (const Case& c : cases) {
    ScopedJpegFile f;
    JpegBuilder b;
    b.soi().frame(c.width, c.height, {{1, uint8_t(c.samplingY), 0}, {2, 0x11, 1}, {3, 0x11, 1}}).eoi();
    ASSERT_TRUE(readBytes(f, b.bytes));
    EXPECT_EQ(1, f->hasFrame);
    EXPECT_EQ(c.width, f->width);
    EXPECT_EQ(c.height, f->height);
    EXPECT_EQ(3, f->componentCount);
    EXPECT_EQ(3, f->planeCount);
    EXPECT_EQ(8, f->precision);
    EXPECT_EQ(c.samplingY >> 4, f->maxH);
    EXPECT_EQ(c.samplingY & 15, f->maxV);
    EXPECT_EQ(c.mcuColumns, f->mcuColumns) << c.width << " " << c.samplingY;
    EXPECT_EQ(c.mcuRows, f->mcuRows) << c.height << " " << c.samplingY;
    EXPECT_EQ(2, f->components[1].id);
    EXPECT_EQ(1, f->components[2].quantTable);
    EXPECT_EQ(0, f->hasJfif);
    EXPECT_EQ(-1, f->restartInterval);
  }
}

TEST(ReadJpegSegments, FrameWithFiveComponentsOrZeroSampling) {
  JpegBuilder five;
  five.soi().frame(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}, {5, 0x11, 0}});
  five.segment(0xFE, {'o', 'k'}).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, five.bytes));  // shown as it is: five components, four slots filled
  EXPECT_EQ(5, f->componentCount);
  EXPECT_EQ(4, f->components[3].id);
  EXPECT_STREQ("ok", f->comment);  // the components after the fourth were not misread as segments
  EXPECT_FALSE(readBytes(f, five.bytes, false, false, true, true));
  EXPECT_EQ(JpegErrorBaselineOnly, f->error);

  JpegBuilder zero;
  zero.soi().frame(8, 8, {{1, 0x00, 0}}).eoi();
  ASSERT_TRUE(readBytes(f, zero.bytes));
  EXPECT_EQ(0, f->maxH);
  EXPECT_EQ(0, f->mcuColumns);  // no division by zero
  EXPECT_EQ(0, f->mcuRows);
  EXPECT_FALSE(readBytes(f, zero.bytes, false, false, true, true));
  EXPECT_EQ(JpegErrorValue, f->error);
}

TEST(ReadJpegSegments, JfifHeader) {
  struct Case {
    int major, minor;
    const char* version;
  } cases[] = {{1, 2, "1.2"}, {1, 1, "1.1"}, {2, 10, "2.10"}};
  for (const Case& c : cases) {
    ScopedJpegFile f;
    JpegBuilder b;
    b.soi().jfif(c.major, c.minor, 1, 72, 300).eoi();
    ASSERT_TRUE(readBytes(f, b.bytes));
    EXPECT_EQ(1, f->hasJfif);
    EXPECT_STREQ(c.version, f->jfifVersion);
    EXPECT_EQ(1, f->densityUnits);
    EXPECT_EQ(72, f->xDensity);
    EXPECT_EQ(300, f->yDensity);
  }
}

// An APP0 that is not JFIF (the JFIF extension, with or without the JFIF APP0 before it, motion
// JPEG's AVI1, a camera's own data) is passed over with the JFIF fields unset or kept; a JFIF APP0
// too short for its fields is refused with 657.
TEST(ReadJpegSegments, OtherApp0SegmentsArePassedOverAndAShortJfifRefused) {
  const Bytes jfxx = {'J', 'F', 'X', 'X', 0, 0x10, 0xFF, 0xD8, 0xFF, 0xD9};
  const Bytes avi1 = {'A', 'V', 'I', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // AVI1, polarity, sizes
  const Bytes ciff = {0x49, 0x49, 0x1A, 0, 0, 0, 'H', 'E', 'A', 'P', 'J', 'P', 'G', 'M'};  // CIFF header
  const struct {
    bool jfifFirst;
    Bytes app0;
  } passed[] = {{true, jfxx}, {false, jfxx}, {true, {'J', 'F', 'X', 'X', 1}}, {false, avi1}, {true, avi1},
                {false, ciff}, {false, {'J', 'F', 'I'}}, {false, {}}};
  for (size_t i = 0; i < sizeof passed / sizeof passed[0]; ++i) {
    ScopedJpegFile f;
    JpegBuilder b;
    b.soi();
    if (passed[i].jfifFirst) b.jfif(1, 2, 1, 72, 72);
    b.segment(0xE0, passed[i].app0).frame(8, 8, {{1, 0x11, 0}}).eoi();
    ASSERT_TRUE(readBytes(f, b.bytes)) << i;
    EXPECT_EQ(0, f->error) << i;
    EXPECT_EQ(passed[i].jfifFirst ? 1 : 0, f->hasJfif) << i;
    EXPECT_EQ(passed[i].jfifFirst ? 72 : 0, f->xDensity) << i;
    EXPECT_EQ(1, f->hasFrame) << i;
  }
  // "JFIF\0" with 0 to 8 of its 9 field bytes: refused, not read from the next segment.
  for (size_t fields = 0; fields < 9; ++fields) {
    Bytes shortJfif = {'J', 'F', 'I', 'F', 0};
    for (size_t k = 0; k < fields; ++k) shortJfif.push_back(1);
    ScopedJpegFile f;
    JpegBuilder b;
    b.soi().segment(0xE0, shortJfif).frame(8, 8, {{1, 0x11, 0}}).eoi();
    EXPECT_FALSE(readBytes(f, b.bytes)) << fields;
    EXPECT_EQ(JpegErrorNoJfif, f->error) << fields;
    EXPECT_EQ(657u, jpegErrorText(f->error));
  }
}

Bytes quantTable(uint8_t pqTq, int first) {
  Bytes t = {pqTq};
  for (int k = 0; k < 64; ++k) {
    if (pqTq >= 16) t.push_back(uint8_t((first + k) >> 8));
    t.push_back(uint8_t(first + k));
  }
  return t;
}

TEST(ReadJpegSegments, QuantizationTables) {
  // Two tables in one segment, then a 16-bit table 2 in a second segment.
  Bytes two = quantTable(0x00, 1);
  Bytes t1 = quantTable(0x01, 100);
  two.insert(two.end(), t1.begin(), t1.end());
  JpegBuilder b;
  b.soi().segment(0xDB, two).segment(0xDB, quantTable(0x12, 1000)).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes));
  EXPECT_EQ(1, f->quant[0].defined);
  EXPECT_EQ(1, f->quant[1].defined);
  EXPECT_EQ(1, f->quant[2].defined);
  EXPECT_EQ(0, f->quant[3].defined);
  EXPECT_EQ(6, f->quant[0].position);       // the Pq/Tq byte after SOI and the segment header
  EXPECT_EQ(6 + 65, f->quant[1].position);
  EXPECT_EQ(64, f->quant[0].count);
  EXPECT_EQ(0x12, f->quant[2].pqTq);
  // Zig-zag order: k = 0, 1, 2, 3 land at natural 0, 1, 8, 16; k = 63 at 63.
  EXPECT_EQ(1, f->quant[0].values[0]);
  EXPECT_EQ(2, f->quant[0].values[1]);
  EXPECT_EQ(3, f->quant[0].values[8]);
  EXPECT_EQ(4, f->quant[0].values[16]);
  EXPECT_EQ(64, f->quant[0].values[63]);
  EXPECT_EQ(100 + 5, f->quant[1].values[2]);  // k = 5 is natural index 2
  EXPECT_EQ(1000 + 63, f->quant[2].values[63]);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(0, f->quant[3].values[i]);
}

TEST(ReadJpegSegments, QuantTableNumberAboveThreeIsSkippedWhole) {
  // Table number 5 (64 bytes) first: its values must not be read as further Pq/Tq bytes.
  Bytes payload = quantTable(0x05, 0x01);  // values 1..64 would look like table numbers 1, 2, 3
  Bytes t0 = quantTable(0x00, 7);
  payload.insert(payload.end(), t0.begin(), t0.end());
  JpegBuilder b;
  b.soi().segment(0xDB, payload).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes));
  EXPECT_EQ(1, f->quant[0].defined);
  EXPECT_EQ(7, f->quant[0].values[0]);
  EXPECT_EQ(0, f->quant[1].defined);
  EXPECT_EQ(0, f->quant[2].defined);
  EXPECT_EQ(0, f->quant[3].defined);

  // A table cut by the end of its segment is not stored, and the next segment is still read.
  JpegBuilder cut;
  Bytes table1 = quantTable(0x01, 1);
  cut.soi().segment(0xDB, Bytes(table1.begin(), table1.begin() + 30));
  cut.segment(0xFE, {'c'}).eoi();
  ASSERT_TRUE(readBytes(f, cut.bytes));
  EXPECT_EQ(0, f->quant[1].defined);
  EXPECT_STREQ("c", f->comment);
}

TEST(ReadJpegSegments, LengthBelowTwoIsRefused) {
  // A comment, tables and other segments: their payload of length - 2 bytes would be negative.
  for (uint8_t marker : {0xE5, 0xFE, 0xDB, 0xC4, 0xE1}) {
    for (uint8_t length : {0, 1}) {
      JpegBuilder b;
      b.soi().raw({0xFF, marker, 0x00, length}).text("Exif").raw(Bytes(64, 0x41)).eoi();
      ScopedJpegFile f;
      EXPECT_FALSE(readBytes(f, b.bytes, true, true, true)) << int(marker);
      EXPECT_EQ(JpegErrorMarker, f->error) << int(marker);
    }
  }
}

// A table cut by the end of the file keeps the values that are there and zeros for the rest.
TEST(ReadJpegSegments, QuantTableCutByTheFileEnd) {
  static const int natural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  for (uint8_t pqTq : {0x00, 0x11}) {
    Bytes table = quantTable(pqTq, 1);
    JpegBuilder b;
    b.soi().raw({0xFF, 0xDB, 0x00, uint8_t(table.size() + 2)}).raw(Bytes(table.begin(), table.begin() + 21));
    ScopedJpegFile f;
    ASSERT_TRUE(readBytes(f, b.bytes));
    const QuantTable& q = f->quant[pqTq & 15];
    EXPECT_EQ(1, q.defined);
    int kept = pqTq ? 10 : 20;  // whole values among the 20 bytes after Pq/Tq
    for (int k = 0; k < 64; ++k) EXPECT_EQ(k < kept ? k + 1 : 0, q.values[natural[k]]) << int(pqTq) << " " << k;
  }
}

TEST(ReadJpegSegments, MissingMarkerByte) {
  JpegBuilder b;
  b.soi().segment(0xFE, {'a'}).raw({0x12, 0x34});
  ScopedJpegFile f;
  EXPECT_FALSE(readBytes(f, b.bytes));
  EXPECT_EQ(JpegErrorMarker, f->error);
  EXPECT_EQ(656u, jpegErrorText(f->error));
}

// The one header step that the file model and the EXIF block search both walk with.
TEST(ReadSegmentHeader, EachEndingAndTheSegmentFields) {
  struct Case {
    Bytes afterSoi;
    SegmentStep step;
    int marker, length;
    JpegError error;
  } cases[] = {
      {{}, SegmentEndOfFile, -1, -1, JpegErrorNone},
      {{0xFF}, SegmentEndOfFile, -1, -1, JpegErrorNone},
      {{0xFF, 0xFE, 0x00}, SegmentEndOfFile, 0xFE, -1, JpegErrorNone},  // cut inside the length
      {{0x12, 0xFE}, SegmentBroken, -1, -1, JpegErrorMarker},
      {{0xFF, 0xFE, 0x00, 0x01}, SegmentBroken, 0xFE, 1, JpegErrorMarker},
      {{0xFF, 0xD9}, SegmentEndOfFile, 0xD9, -1, JpegErrorNone},  // EOI at the very end
      {{0xFF, 0xD9, 0x00, 0x00}, SegmentEndOfImage, 0xD9, 0, JpegErrorNone},  // no length below 2 check
      {{0xFF, 0xFE, 0x00, 0x03, 'x'}, SegmentFound, 0xFE, 3, JpegErrorNone},
  };
  for (const Case& c : cases) {
    Bytes bytes = {0xFF, 0xD8};
    bytes.insert(bytes.end(), c.afterSoi.begin(), c.afterSoi.end());
    std::string path = writeScratch("header.jpg", bytes);
    ScopedJpegFile f;
    JpegStream* s = openJpegFile(f, path.c_str());
    ASSERT_NE(nullptr, s);
    SegmentHeader header;
    EXPECT_EQ(c.step, readSegmentHeader(f, s, &header)) << bytes.size() << " bytes";
    EXPECT_EQ(2, header.markerPosition);
    EXPECT_EQ(c.marker, header.marker);
    EXPECT_EQ(c.length, header.length);
    EXPECT_EQ(c.error, f->error);
    if (c.step == SegmentFound) EXPECT_EQ(6, streamTell(s));
    closeStream(s);
  }
}

TEST(PassScan, StopsAtTheMarkerThatEndsTheScanOrAtTheEndOfTheFile) {
  // After the SOS length: Ns = 1, one component selector pair, Ss/Se/Ah-Al, then coded data with a
  // stuffed byte and a restart marker, ended by EOI.
  const Bytes scan = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0,
                      0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD9};
  std::string path = writeScratch("scan.jpg", scan);
  ScopedJpegFile f;
  JpegStream* s = openJpegFile(f, path.c_str());
  ASSERT_NE(nullptr, s);
  SegmentHeader header;
  ASSERT_EQ(SegmentFound, readSegmentHeader(f, s, &header));
  const int64_t eoi = int64_t(scan.size()) - 2;
  EXPECT_EQ(eoi, passScan(s));
  EXPECT_EQ(eoi, streamTell(s));
  closeStream(s);

  const Bytes cut(scan.begin(), scan.end() - 2);  // the file ends inside the coded data
  path = writeScratch("cut.jpg", cut);
  s = openJpegFile(f, path.c_str());
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(SegmentFound, readSegmentHeader(f, s, &header));
  EXPECT_EQ(-1, passScan(s));
  closeStream(s);
}

TEST(ReadJpegSegments, ScanDataIsPassedOver) {
  // Stuffed 0xFF 0x00 and RST markers inside the scan, then a comment after it and EOI.
  JpegBuilder b;
  b.soi().frame(8, 8, {OneComponent}).scan({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56, 0xFF, 0x00});
  size_t comOffset = b.bytes.size();
  b.segment(0xFE, {'e', 'n', 'd'}).eoi().raw({0xFF, 0xFE, 0x00, 0x03, 'x'});
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes));
  EXPECT_STREQ("end", f->comment);  // read after the scan; nothing after EOI is read
  EXPECT_EQ(int32_t(comOffset), f->markerIndex.offsets[0xFE]);
  EXPECT_EQ(5, f->markerIndex.lengths[0xFE]);
  EXPECT_EQ(8, f->markerIndex.lengths[0xDA]);  // the SOS length field itself
  EXPECT_EQ(2 + 13, f->markerIndex.offsets[0xDA]);  // after SOI and the 13-byte SOF0
}

TEST(ReadJpegSegments, CutScanReadsLikeACompleteFile) {
  JpegBuilder b;
  b.soi().segment(0xFE, {'a'}).frame(8, 8, {OneComponent}).scan({0x12, 0x34, 0xFF, 0x00, 0x56});
  ScopedJpegFile f;
  EXPECT_TRUE(readBytes(f, b.bytes));
  EXPECT_EQ(0, f->error);
  EXPECT_EQ(1, f->hasFrame);
}

TEST(ReadJpegSegments, RestartIntervalAndComments) {
  JpegBuilder b;
  b.soi().segment(0xDD, {0x01, 0x40}).segment(0xFE, {'o', 'n', 'e'}).segment(0xFE, {'t', 'w', 'o'}).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes));
  EXPECT_EQ(320, f->restartInterval);
  EXPECT_STREQ("two", f->comment);
}

TEST(ReadJpegSegments, ProgressiveFrame) {
  JpegBuilder b;
  b.soi().segment(0xC2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}).eoi();
  ScopedJpegFile f;
  EXPECT_TRUE(readBytes(f, b.bytes));
  EXPECT_EQ(0, f->hasFrame);
  EXPECT_EQ(0, f->width);
  EXPECT_FALSE(readBytes(f, b.bytes, false, false, true, true));
  EXPECT_EQ(JpegErrorBaselineOnly, f->error);
  EXPECT_EQ(669u, jpegErrorText(f->error));

  JpegBuilder afterBaseline;  // an SOFn after an SOF0 is only skipped
  afterBaseline.soi().frame(8, 8, {OneComponent}).segment(0xC2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}).eoi();
  EXPECT_TRUE(readBytes(f, afterBaseline.bytes, false, false, true, true));
}

TEST(ReadJpegSegments, FillByteIsTakenAsMarkerCode) {
  // 0xFF 0xFF: marker 0xFF whose "length" is the next two bytes (0x00 0x02), then the comment.
  JpegBuilder b;
  b.soi().raw({0xFF, 0xFF, 0x00, 0x02}).segment(0xFE, {'k'}).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes));
  EXPECT_STREQ("k", f->comment);
  EXPECT_EQ(2, f->markerIndex.offsets[0xFF]);
}

// One DHT table: class/number byte, 16 counts, symbols.
Bytes dhtTable(uint8_t classByte, const Bytes& counts, int firstSymbol) {
  Bytes t = {classByte};
  t.insert(t.end(), counts.begin(), counts.end());
  int n = 0;
  for (uint8_t c : counts) n += c;
  for (int i = 0; i < n; ++i) t.push_back(uint8_t(firstSymbol + i));
  return t;
}
const Bytes SmallCounts = {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(ReadJpegSegments, HuffmanTablesAndIndex) {
  Bytes both = dhtTable(0x00, SmallCounts, 0);  // DC 0 -> slot 4
  Bytes ac1 = dhtTable(0x11, SmallCounts, 10);  // AC 1 -> slot 1
  both.insert(both.end(), ac1.begin(), ac1.end());
  JpegBuilder b;
  b.soi().segment(0xC4, dhtTable(0x10, SmallCounts, 5)).segment(0xC4, both).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes, false, false, true, false));
  EXPECT_EQ(2, f->dhtCount);
  EXPECT_EQ(2, f->dhtIndex.offsets[0]);
  EXPECT_EQ(2 + 20, f->dhtIndex.lengths[0]);
  EXPECT_EQ(2 + 24, f->dhtIndex.offsets[1]);
  EXPECT_EQ(0, f->dhtIndex.slots[0][0]);
  EXPECT_EQ(-1, f->dhtIndex.slots[0][1]);
  EXPECT_EQ(4, f->dhtIndex.slots[1][0]);
  EXPECT_EQ(1, f->dhtIndex.slots[1][1]);
  EXPECT_EQ(-1, f->dhtIndex.slots[1][2]);
  EXPECT_EQ(1, f->huffman[1].defined);
  EXPECT_EQ(1, f->huffman[1].segment);
  EXPECT_EQ(0x11, f->huffman[1].classByte);
  EXPECT_EQ(3, f->huffman[1].symbolCount);
  EXPECT_EQ(12, f->huffman[1].symbols[2]);
  EXPECT_NE(nullptr, f->huffman[1].lookup);
  EXPECT_EQ(0, f->huffman[2].defined);

  // Without readHuffman the index is kept but no table is read.
  ASSERT_TRUE(readBytes(f, b.bytes, false, false, false, false));
  EXPECT_EQ(2, f->dhtCount);
  EXPECT_EQ(0, f->huffman[1].defined);
}

TEST(ReadJpegSegments, HuffmanTablesThatCannotBeIndexed) {
  Bytes counts256(16, 0);
  counts256[15] = 255;
  counts256[14] = 1;  // 256 codes
  Bytes nine;
  for (int i = 0; i < 9; ++i) {
    Bytes t = dhtTable(uint8_t(i & 3), SmallCounts, 0);
    nine.insert(nine.end(), t.begin(), t.end());
  }
  JpegBuilder manyCodes, manyTables, badNumber, cut, manySegments;
  manyCodes.soi().segment(0xC4, dhtTable(0x10, counts256, 0)).eoi();
  manyTables.soi().segment(0xC4, nine).eoi();
  badNumber.soi().segment(0xC4, dhtTable(0x14, SmallCounts, 0)).eoi();
  Bytes cutTable = dhtTable(0x10, SmallCounts, 0);
  cutTable.pop_back();
  cut.soi().segment(0xC4, cutTable).eoi();
  manySegments.soi();
  for (int i = 0; i < 9; ++i) manySegments.segment(0xC4, dhtTable(0x10, SmallCounts, 0));
  manySegments.eoi();
  for (const Bytes* file : {&manyCodes.bytes, &manyTables.bytes, &badNumber.bytes, &cut.bytes,
                            &manySegments.bytes}) {
    ScopedJpegFile f;
    EXPECT_FALSE(readBytes(f, *file, false, false, true, false));
    EXPECT_EQ(JpegErrorValue, f->error);
    EXPECT_EQ(667u, jpegErrorText(f->error));
    EXPECT_TRUE(readBytes(f, *file, true, true, false, false));  // the metadata read is unaffected
    EXPECT_LE(f->dhtCount, 8);
  }
}

TEST(ReadJpegSegments, LastApp1IsIndexed) {
  Bytes xmp(XmpSignature, XmpSignature + 28);
  xmp.push_back(0);
  xmp.push_back('<');
  JpegBuilder b;
  b.soi().exif({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0});
  size_t second = b.bytes.size();
  b.segment(0xE1, xmp).eoi();
  ScopedJpegFile f;
  ASSERT_TRUE(readBytes(f, b.bytes, true, true));
  EXPECT_EQ(int32_t(second), f->markerIndex.offsets[0xE1]);
  EXPECT_EQ(int32_t(xmp.size() + 2), f->markerIndex.lengths[0xE1]);
}

TEST(ReadJpegSegments, ResetKeepsRowsAndCallerFields) {
  ScopedJpegFile f;
  f->codePage = CodePageCentralEurope;
  f->progressUser = 7;
  ASSERT_TRUE(addPropertyRow(f, 0, 3, nullptr, strdup("v")));
  JpegBuilder b;
  b.soi().frame(8, 8, {OneComponent}).segment(0xFE, {'x'}).eoi();
  ASSERT_TRUE(readBytes(f, b.bytes));
  resetJpegFile(f);
  EXPECT_EQ(0, f->hasFrame);
  EXPECT_EQ(nullptr, f->comment);
  EXPECT_EQ(-1, f->restartInterval);
  EXPECT_EQ(-1, f->dhtIndex.slots[7][7]);
  EXPECT_EQ(CodePageCentralEurope, f->codePage);
  EXPECT_EQ(7u, f->progressUser);
  EXPECT_EQ(1, f->rowCount[0]);
}

TEST(AddPropertyRow, AppendsAndOwns) {
  ScopedJpegFile f;
  EXPECT_FALSE(addPropertyRow(f, 0, 1, nullptr, nullptr));
  EXPECT_EQ(0, f->rowCount[0]);
  for (int i = 0; i < 100; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", i);
    ASSERT_TRUE(addPropertyRow(f, i % 2, uint8_t(i), i % 2 ? strdup("name") : nullptr, strdup(text)));
  }
  EXPECT_EQ(50, f->rowCount[0]);
  EXPECT_EQ(50, f->rowCount[1]);
  EXPECT_STREQ("98", f->rows[0][49].value);
  EXPECT_EQ(98, f->rows[0][49].nameId);
  EXPECT_STREQ("name", f->rows[1][0].name);
  EXPECT_EQ(nullptr, f->rows[0][0].name);
}

TEST(CopyFileRange, CopiesTheRangeAndStopsAtTheEnd) {
  Bytes content(10000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7);
  std::string src = writeScratch("src.bin", content);
  std::string dst = testScratchDir() + "/dst.bin";
  JpegStream* s = openReadStream(src.c_str());
  ASSERT_NE(nullptr, s);
  FILE* out = std::fopen(dst.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  ScopedJpegFile f;
  EXPECT_TRUE(copyFileRange(f, out, s, 5000, 4100));   // two chunks
  EXPECT_TRUE(copyFileRange(f, out, s, 9990, 100));    // only 10 bytes are left
  EXPECT_TRUE(copyFileRange(f, out, s, 20000, 10));    // beyond the end: nothing
  std::fclose(out);
  closeStream(s);
  Bytes expected(content.begin() + 5000, content.begin() + 9100);
  expected.insert(expected.end(), content.begin() + 9990, content.end());
  EXPECT_EQ(expected, readFileBytes(dst));
}

}  // namespace
