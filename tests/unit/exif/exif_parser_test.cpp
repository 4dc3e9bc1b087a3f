// The EXIF directory parser: header errors, byte orders, directory kinds and row order, and the
// hostile structures (cycles, deep chains, oversized counts, values past the block) that must end
// quickly without a row or a read outside the block.
#include <gtest/gtest.h>

#include <string>

#include "../jpeg/jpeg_fixture.h"
#include "exif/exif_parser.h"
#include "shell/error_text.h"
#include "tiff_fixture.h"

namespace {

typedef std::vector<std::pair<int, std::string>> Rows;

Rows rowsOf(JpegFile* f) {
  Rows rows;
  for (int i = 0; i < f->rowCount[0]; ++i) rows.push_back({f->rows[0][i].nameId, f->rows[0][i].value});
  return rows;
}

Rows parseRows(const Bytes& tiff, JpegError* error = nullptr) {
  ScopedJpegFile f;
  parseExifBlock(f, tiff.data(), tiff.size());
  if (error) *error = f->error;
  return rowsOf(f);
}

// IFD0 with Make, the EXIF pointer, Orientation and the GPS pointer; an EXIF directory with
// exposure time and an Interoperability pointer; a GPS directory with version and latitude ref.
TiffBuilder sampleBlock(bool big) {
  TiffBuilder b(big);
  int exif = b.addDirectory();
  int gps = b.addDirectory();
  int interop = b.addDirectory();
  b.ascii(0, 0x010F, "Canon").pointer(0, 0x8769, exif).add(0, 0x0112, 3, 1, b.shorts({6}));
  b.pointer(0, 0x8825, gps).ascii(0, 0x0131, "fw 1.0");
  b.add(exif, 0x829A, 5, 1, b.rationals({{1, 60}})).pointer(exif, 0xA005, interop);
  b.add(exif, 0x0112, 3, 1, b.shorts({3}));  // IFD0 tags are looked up in the EXIF directory too
  b.add(exif, 0x0001, 2, 2, Bytes{'N', 0});   // a GPS tag outside the GPS directory: no row
  b.add(gps, 0x0000, 1, 4, Bytes{2, 2, 0, 0}).add(gps, 0x0001, 2, 2, Bytes{'N', 0});
  b.add(gps, 0x829A, 5, 1, b.rationals({{1, 2}}));  // an EXIF tag in the GPS directory: no row
  b.ascii(interop, 0x0001, "R98");
  return b;
}

TEST(ParseExifBlock, RowOrderFollowsThePointers) {
  Rows expected = {{8, "Canon"}, {24, "0.016666667s"}, {10, "3"}, {10, "6"},
                   {78, "2.2.0.0"}, {79, "North"}, {16, "fw 1.0"}};
  EXPECT_EQ(expected, parseRows(sampleBlock(false).build()));
  EXPECT_EQ(expected, parseRows(sampleBlock(true).build()));
}

TEST(ParseExifBlock, HeaderErrors) {
  struct Case {
    Bytes header;
    JpegError error;
  } cases[] = {
      {{'I', 'M', 42, 0, 8, 0, 0, 0}, JpegErrorExifHeader},
      {{'I', 'I', 0x2B, 0, 8, 0, 0, 0}, JpegErrorExifVersion},
      {{'M', 'M', 42, 0, 0, 0, 0, 8}, JpegErrorExifVersion},  // 42 in the wrong byte order
      {{'I', 'I', 42, 0, 8, 0, 0}, JpegErrorRead},
      {{'M', 'M', 0, 42, 0, 0, 0, 8}, JpegErrorNone},
  };
  for (const Case& c : cases) {
    JpegError error = -1;
    Rows rows = parseRows(c.header, &error);
    EXPECT_EQ(c.error, error);
    EXPECT_TRUE(rows.empty());
  }
}

TEST(ParseExifBlock, CyclesAndDeepChainsEndQuickly) {
  TiffBuilder cycle;
  int exif = cycle.addDirectory();
  cycle.ascii(0, 0x010F, "M").pointer(0, 0x8769, exif);
  cycle.ascii(exif, 0x0110, "X").pointer(exif, 0x8769, exif).pointer(exif, 0x8825, 0);
  EXPECT_EQ((Rows{{8, "M"}, {9, "X"}}), parseRows(cycle.build()));

  // 2000 directories, each pointing to the next and repeating a pointer back to IFD0.
  TiffBuilder chain;
  int previous = 0;
  for (int i = 0; i < 2000; ++i) {
    int next = chain.addDirectory();
    chain.ascii(previous, 0x010F, "m").pointer(previous, 0x8769, next).pointer(previous, 0x8825, 0);
    previous = next;
  }
  Rows rows = parseRows(chain.build());
  EXPECT_EQ(16u, rows.size());  // one row per directory followed, at most 16 directories
}

TEST(ParseExifBlock, OversizedOrMisplacedValuesGiveNoRow) {
  TiffBuilder b;
  b.ascii(0, 0x010F, "ok");
  Bytes tiff = b.build();
  // Add hand-made entries after the builder's IFD0 by rewriting it: entry count, then entries.
  auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return Bytes{uint8_t(tag), uint8_t(tag >> 8), uint8_t(type), uint8_t(type >> 8),
                 uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24),
                 uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  };
  Bytes block = {'I', 'I', 42, 0, 8, 0, 0, 0, 6, 0};
  for (const Bytes& e : {
           entry(0x829A, 5, 0x20000000, 8),   // count x 8 overflows 32 bits
           entry(0x927C, 7, 0xFFFFFFFF, 8),   // 4 GiB of maker note
           entry(0x0110, 2, 20, 0xFFFFFFF0),  // offset + size wraps 32 bits
           entry(0x0131, 2, 10, 200),         // value past the end of the block
           entry(0x9209, 8, 0xFFFFFFFF, 0),   // SSHORT with a huge count: one meaning, once
           entry(0x010F, 2, 4, 0x00636261),   // "abc" inline
       })
    block.insert(block.end(), e.begin(), e.end());
  block.insert(block.end(), {0, 0, 0, 0});
  Rows rows = parseRows(block);
  EXPECT_EQ((Rows{{43, "Flash did not fire"}, {8, "abc"}}), rows);
  (void)tiff;
}

TEST(ParseExifBlock, DirectoryCutByTheBlockEnd) {
  // IFD0 claims 50 entries but only two fit; the offset of a missing directory is ignored.
  Bytes block = {'I', 'I', 42, 0, 8, 0, 0, 0, 50, 0};
  Bytes make = {0x0F, 0x01, 2, 0, 2, 0, 0, 0, 'A', 0, 0, 0};
  Bytes exifPointer = {0x69, 0x87, 4, 0, 1, 0, 0, 0, 0xF0, 0xFF, 0, 0};
  block.insert(block.end(), make.begin(), make.end());
  block.insert(block.end(), exifPointer.begin(), exifPointer.end());
  block.insert(block.end(), {1, 2, 3});
  EXPECT_EQ((Rows{{8, "A"}}), parseRows(block));

  Bytes noDirectory = {'I', 'I', 42, 0, 0xFF, 0, 0, 0};
  JpegError error = -1;
  EXPECT_TRUE(parseRows(noDirectory, &error).empty());
  EXPECT_EQ(0, error);
}

TEST(ParseExifSegment, ThroughTheSegmentReader) {
  Bytes tiff = sampleBlock(true).build();
  JpegBuilder b;
  b.soi().exif(tiff).segment(0xFE, {'c'}).eoi();
  std::string path = writeScratch("exif.jpg", b.bytes);
  ScopedJpegFile f;
  ASSERT_TRUE(loadJpegFile(f, path.c_str(), true, false));
  EXPECT_EQ(7, f->rowCount[0]);
  EXPECT_STREQ("c", f->comment);
  ASSERT_TRUE(loadJpegFile(f, path.c_str(), false, false));
  EXPECT_EQ(7, f->rowCount[0]);  // rows are only appended; a read without EXIF adds none

  ScopedJpegFile g;
  ASSERT_TRUE(loadJpegFile(g, path.c_str(), true, false));
  ASSERT_TRUE(loadJpegFile(g, path.c_str(), true, false));
  EXPECT_EQ(14, g->rowCount[0]);
}

TEST(ParseExifSegment, ErrorsLeaveTheWalkGoing) {
  struct Case {
    Bytes app1;
    JpegError error;
  } cases[] = {
      {{'E', 'x', 'i', 'f', 0, 0, 'I', 'M', 42, 0, 8, 0, 0, 0}, JpegErrorExifHeader},
      {{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2B, 0, 8, 0, 0, 0}, JpegErrorExifVersion},
      {{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42}, JpegErrorRead},
      {{'E', 'x', 'i', 'f', 0, 0}, JpegErrorRead},
      {{'E', 'x', 'i', 'f'}, JpegErrorRead},
      {{'E', 'x', 'i'}, JpegErrorNone},  // too short to be EXIF: passed over
  };
  for (const Case& c : cases) {
    JpegBuilder b;
    b.soi().segment(0xE1, c.app1).segment(0xFE, {'z'}).eoi();
    ScopedJpegFile f;
    EXPECT_TRUE(readBytes(f, b.bytes));
    EXPECT_EQ(c.error, f->error);
    EXPECT_STREQ("z", f->comment);
  }
  // A file cut inside the TIFF header.
  JpegBuilder cut;
  cut.soi().segment(0xFE, {'z'}).raw({0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0});
  ScopedJpegFile f;
  EXPECT_TRUE(readBytes(f, cut.bytes));
  EXPECT_EQ(JpegErrorRead, f->error);
  EXPECT_EQ(664u, jpegErrorText(f->error));
  // A header of one byte after "Exif": the TIFF data would begin past the segment's end, in
  // the comment that follows, which must not be read as EXIF.
  JpegBuilder shortHeader;
  shortHeader.soi().segment(0xE1, {'E', 'x', 'i', 'f', 0}).segment(0xFE, Bytes(40, 'z')).eoi();
  ScopedJpegFile g;
  EXPECT_TRUE(readBytes(g, shortHeader.bytes));
  EXPECT_EQ(JpegErrorRead, g->error);
}

// A value whose offset lies inside the block but whose size runs past its end gives no row and is
// not read: the block is handed over in a buffer of its exact size for the sanitizer builds.
TEST(ParseExifBlock, ValueRunningPastTheBlockEnd) {
  const Bytes block = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                       0x7C, 0x92, 7, 0, 16, 0, 0, 0, 34, 0, 0, 0,  // maker note: 16 bytes at 34, 6 past the end
                       0x0F, 0x01, 2, 0, 6, 0, 0, 0, 38, 0, 0, 0,   // Make: the last 6 bytes
                       0, 0, 0, 0, 'A', 'B', 'C', 'D', 'E', 0};
  ASSERT_EQ(44u, block.size());
  std::vector<uint8_t>* exact = new std::vector<uint8_t>(block);
  EXPECT_EQ((Rows{{8, "ABCDE"}}), parseRows(*exact));
  delete exact;
}

}  // namespace
