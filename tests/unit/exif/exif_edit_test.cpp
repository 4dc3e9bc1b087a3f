// The EXIF block edited in place: each change touches only its own bytes (both byte orders), and
// every form that cannot be changed in place is refused with the block unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "exif/exif_edit.h"
#include "exif/exif_thumbnail_edit.h"
#include "tiff_fixture.h"

namespace {

// The positions where two blocks of equal length differ.
std::vector<size_t> differences(const Bytes& a, const Bytes& b) {
  std::vector<size_t> at;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

// IFD0 (Orientation, DateTime, EXIF and GPS pointers), EXIF (two dates, pixel width), GPS (a
// latitude of three rationals, its reference) and IFD1 (a thumbnail of `thumbnail` bytes at the end).
struct Fixture {
  TiffBuilder tiff;
  Bytes block;
  uint32_t thumbnailAt = 0;

  explicit Fixture(bool big, uint32_t thumbnail = 0, uint16_t widthType = ExifTypeShort) : tiff(big) {
    const int exif = tiff.addDirectory(), gps = tiff.addDirectory(), ifd1 = tiff.addDirectory();
    tiff.add(0, 0x0112, ExifTypeShort, 1, tiff.shorts({6}));
    tiff.ascii(0, 0x0132, "2008:05:30 15:56:01");
    tiff.pointer(0, ExifKindExif, exif).pointer(0, ExifKindGps, gps);
    tiff.ascii(exif, 0x9003, "2008:05:30 15:56:01").ascii(exif, 0x9004, "2008:05:30 15:56:01");
    tiff.add(exif, 0xA002, widthType, 1, widthType == ExifTypeShort ? tiff.shorts({640}) : tiff.longs({640}));
    tiff.add(gps, 0x0001, ExifTypeAscii, 2, {'N', 0});
    tiff.add(gps, 0x0002, ExifTypeRational, 3, tiff.rationals({{43, 1}, {28, 1}, {281, 100}}));
    tiff.add(ifd1, 0x0201, ExifTypeLong, 1, tiff.longs({0})).add(ifd1, 0x0202, ExifTypeLong, 1, tiff.longs({thumbnail}));
    block = tiff.build();
    // IFD0's link to IFD1, and the thumbnail appended with its offset filled in.
    const uint32_t ifd0Link = 8 + 2 + 12 * 4, ifd1At = 8 + (2 + 12 * 4 + 4) + (2 + 12 * 3 + 4) + (2 + 12 * 2 + 4);
    put32At(ifd0Link, ifd1At);
    thumbnailAt = uint32_t(block.size());
    put32At(ifd1At + 2 + 8, thumbnailAt);
    for (uint32_t i = 0; i < thumbnail; ++i) block.push_back(uint8_t(0xA0 + i % 16));
  }
  void put32At(uint32_t at, uint32_t v) {
    Bytes b;
    tiff.put32(b, v);
    std::memcpy(block.data() + at, b.data(), 4);
  }
  ExifEdit open() const {
    ExifEdit edit;
    EXPECT_TRUE(openExifEdit(&edit, block));
    return edit;
  }
};

class ExifEditOrders : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Both, ExifEditOrders, ::testing::Values(false, true));

TEST_P(ExifEditOrders, FindsTheDirectories) {
  Fixture f(GetParam(), 4);
  ExifEdit edit = f.open();
  for (int d : {ExifDirIfd0, ExifDirExif, ExifDirGps, ExifDirIfd1}) EXPECT_TRUE(edit.usable[d]) << d;
  EXPECT_EQ(ExifEditAbsent, exifDirectoryState(edit, ExifDirInterop));
  uint32_t offset = 0, length = 0;
  ASSERT_TRUE(findExifThumbnail(edit, &offset, &length));
  EXPECT_EQ(f.thumbnailAt, offset);
  EXPECT_EQ(4u, length);
}

TEST_P(ExifEditOrders, SetsAShortInItsOwnTwoBytes) {
  Fixture f(GetParam());
  ExifEdit edit = f.open();
  ASSERT_EQ(ExifEditChanged, setExifShort(&edit, ExifDirIfd0, 0x0112, 1));
  const uint32_t value = 8 + 2 + 8 + (GetParam() ? 1 : 0);  // the low byte of the first field
  EXPECT_EQ(std::vector<size_t>{value}, differences(f.block, edit.block));
  EXPECT_EQ(1u, exifNumber(edit, ExifDirIfd0, 0x0112));
  EXPECT_EQ(ExifEditAbsent, setExifShort(&edit, ExifDirExif, 0x0112, 1));
  EXPECT_EQ(ExifEditRefused, setExifShort(&edit, ExifDirIfd0, 0x0132, 1));  // ASCII, not a SHORT
}

TEST_P(ExifEditOrders, ACountTooLargeForAShortBecomesALong) {
  for (uint16_t type : {ExifTypeShort, ExifTypeLong}) {
    Fixture f(GetParam(), 0, type);
    ExifEdit edit = f.open();
    ASSERT_EQ(ExifEditChanged, setExifCount(&edit, ExifDirExif, 0xA002, 70000));
    EXPECT_EQ(70000u, exifNumber(edit, ExifDirExif, 0xA002));
    ASSERT_EQ(ExifEditChanged, setExifCount(&edit, ExifDirExif, 0xA002, 480));
    EXPECT_EQ(480u, exifNumber(edit, ExifDirExif, 0xA002));
    EXPECT_EQ(f.block.size(), edit.block.size());
  }
}

TEST_P(ExifEditOrders, RewritesADateOverItsOwnCharacters) {
  Fixture f(GetParam());
  ExifEdit edit = f.open();
  char text[20];
  ASSERT_EQ(ExifEditChanged, readExifDate(edit, ExifDirExif, 0x9004, text));
  EXPECT_STREQ("2008:05:30 15:56:01", text);
  ASSERT_EQ(ExifEditChanged, writeExifDate(&edit, ExifDirExif, 0x9004, "2009:01:02 03:04:05"));
  ASSERT_EQ(ExifEditChanged, readExifDate(edit, ExifDirExif, 0x9004, text));
  EXPECT_STREQ("2009:01:02 03:04:05", text);
  const std::vector<size_t> changed = differences(f.block, edit.block);
  ASSERT_FALSE(changed.empty());
  EXPECT_LT(changed.back() - changed.front(), 19u);
  EXPECT_EQ(ExifEditAbsent, readExifDate(edit, ExifDirGps, 0x9004, text));
  EXPECT_EQ(ExifEditRefused, readExifDate(edit, ExifDirIfd0, 0x0112, text));
}

TEST(ExifEdit, RefusesDatesThatAreShortOrOutsideTheBlock) {
  TiffBuilder t;
  const int exif = t.addDirectory();
  t.pointer(0, ExifKindExif, exif).ascii(exif, 0x9003, "2008:05:30").ascii(exif, 0x9004, "2008:05:30 15:56:01");
  Bytes block = t.build();
  block.resize(block.size() - 5);  // the second date runs past the end
  ExifEdit edit;
  ASSERT_TRUE(openExifEdit(&edit, block));
  char text[20];
  EXPECT_EQ(ExifEditRefused, readExifDate(edit, ExifDirExif, 0x9003, text));
  EXPECT_EQ(ExifEditRefused, writeExifDate(&edit, ExifDirExif, 0x9004, "2009:01:02 03:04:05"));
  EXPECT_EQ(block, edit.block);
}

TEST_P(ExifEditOrders, RemovesAnEntryWithinItsDirectory) {
  Fixture f(GetParam());
  ExifEdit edit = f.open();
  ASSERT_EQ(ExifEditChanged, removeExifEntry(&edit, ExifDirIfd0, 0x0132));
  EXPECT_EQ(f.block.size(), edit.block.size());
  EXPECT_EQ(0u, findExifEntry(edit, ExifDirIfd0, 0x0132));
  // The later entries moved up, the link to IFD1 with them; everything after the directory stays.
  ExifEdit reopened;
  ASSERT_TRUE(openExifEdit(&reopened, edit.block));
  EXPECT_EQ(f.open().directory[ExifDirIfd1], reopened.directory[ExifDirIfd1]);
  EXPECT_EQ(6u, exifNumber(reopened, ExifDirIfd0, 0x0112));
  EXPECT_TRUE(reopened.usable[ExifDirExif]);
  const uint32_t directoryEnd = 8 + 2 + 12 * 4 + 4;
  for (size_t at : differences(f.block, edit.block)) EXPECT_LT(at, directoryEnd);
  EXPECT_EQ(Bytes(12, 0), Bytes(edit.block.begin() + directoryEnd - 12, edit.block.begin() + directoryEnd));
  EXPECT_EQ(ExifEditAbsent, removeExifEntry(&edit, ExifDirIfd0, 0x0132));
}

TEST_P(ExifEditOrders, RemovesTheGpsDirectoryAndBlanksItsBytes) {
  Fixture f(GetParam());
  ExifEdit edit = f.open();
  const ExifEdit before = f.open();
  const uint32_t gps = before.directory[ExifDirGps];
  uint64_t valueBegin = 0, valueEnd = 0;
  ASSERT_TRUE(exifValueRange(before, gps + 2 + 12, &valueBegin, &valueEnd));
  ASSERT_EQ(ExifEditChanged, removeExifGps(&edit));
  EXPECT_EQ(0u, findExifEntry(edit, ExifDirIfd0, ExifKindGps));
  EXPECT_EQ(Bytes(2 + 12 * 2 + 4, 0), Bytes(edit.block.begin() + gps, edit.block.begin() + gps + 2 + 12 * 2 + 4));
  EXPECT_EQ(Bytes(24, 0), Bytes(edit.block.begin() + valueBegin, edit.block.begin() + valueEnd));
  ExifEdit reopened;
  ASSERT_TRUE(openExifEdit(&reopened, edit.block));
  EXPECT_EQ(ExifEditAbsent, exifDirectoryState(reopened, ExifDirGps));
  EXPECT_TRUE(reopened.usable[ExifDirExif]);
  EXPECT_TRUE(reopened.usable[ExifDirIfd1]);
  EXPECT_EQ(ExifEditAbsent, removeExifGps(&edit));
}

TEST(ExifEdit, RefusesAGpsDirectoryThatSharesOrLeavesTheBlock) {
  // A GPS value pointing at the EXIF directory's date: blanking it would damage another value.
  Fixture shared(false);
  ExifEdit edit = shared.open();
  uint64_t dateBegin = 0, dateEnd = 0;
  ASSERT_TRUE(exifValueRange(edit, findExifEntry(edit, ExifDirExif, 0x9003), &dateBegin, &dateEnd));
  shared.put32At(findExifEntry(edit, ExifDirGps, 0x0002) + 8, uint32_t(dateBegin));
  // A GPS value beyond the block's end.
  Fixture beyond(true);
  edit = beyond.open();
  beyond.put32At(findExifEntry(edit, ExifDirGps, 0x0002) + 8, 0xFFFFFFF0u);
  // A GPS directory whose entries run past the end.
  Fixture cut(false);
  edit = cut.open();
  cut.put32At(findExifEntry(edit, ExifDirIfd0, ExifKindGps) + 8, uint32_t(cut.block.size() - 3));
  for (const Fixture* f : {&shared, &beyond, &cut}) {
    ExifEdit e = f->open();
    EXPECT_EQ(ExifEditRefused, removeExifGps(&e));
    EXPECT_EQ(f->block, e.block);
  }
}

TEST_P(ExifEditOrders, AThumbnailNotLongerStaysInPlace) {
  Fixture f(GetParam(), 40);
  ExifEdit edit = f.open();
  const Bytes smaller(30, 0x5A);
  ASSERT_EQ(ExifThumbnailInPlace, replaceExifThumbnail(&edit, smaller.data(), 30, 65527));
  ASSERT_EQ(f.block.size(), edit.block.size());
  uint32_t offset = 0, length = 0;
  ASSERT_TRUE(findExifThumbnail(edit, &offset, &length));
  EXPECT_EQ(f.thumbnailAt, offset);
  EXPECT_EQ(30u, length);
  EXPECT_EQ(smaller, Bytes(edit.block.begin() + offset, edit.block.begin() + offset + 30));
  EXPECT_EQ(Bytes(10, 0), Bytes(edit.block.begin() + offset + 30, edit.block.end()));
}

TEST_P(ExifEditOrders, ALongerThumbnailMovesToTheEnd) {
  Fixture f(GetParam(), 41);  // an odd end: the new thumbnail starts at the next even offset
  ExifEdit edit = f.open();
  const Bytes larger(50, 0x77);
  ASSERT_EQ(ExifThumbnailMoved, replaceExifThumbnail(&edit, larger.data(), 50, 65527));
  uint32_t offset = 0, length = 0;
  ASSERT_TRUE(findExifThumbnail(edit, &offset, &length));
  EXPECT_EQ(f.block.size() + 1, offset);
  EXPECT_EQ(50u, length);
  EXPECT_EQ(larger, Bytes(edit.block.begin() + offset, edit.block.end()));
  EXPECT_EQ(Bytes(41, 0), Bytes(edit.block.begin() + f.thumbnailAt, edit.block.begin() + f.thumbnailAt + 41));
  // Nothing before the old thumbnail changed but IFD1's two entries.
  const uint32_t ifd1 = edit.directory[ExifDirIfd1];
  for (size_t at : differences(f.block, edit.block))
    EXPECT_TRUE(at >= f.thumbnailAt || (at >= ifd1 + 2 && at < ifd1 + 2 + 24)) << at;
}

TEST_P(ExifEditOrders, AThumbnailThatCannotFitIsRemoved) {
  Fixture f(GetParam(), 40);
  ExifEdit edit = f.open();
  const Bytes larger(50, 0x77);
  ASSERT_EQ(ExifThumbnailRemoved, replaceExifThumbnail(&edit, larger.data(), 50, uint32_t(f.block.size() + 20)));
  EXPECT_EQ(f.block.size(), edit.block.size());
  uint32_t offset = 0, length = 0;
  EXPECT_FALSE(findExifThumbnail(edit, &offset, &length));
  EXPECT_EQ(0u, findExifEntry(edit, ExifDirIfd1, 0x0201));
  EXPECT_EQ(0u, findExifEntry(edit, ExifDirIfd1, 0x0202));
  EXPECT_EQ(Bytes(40, 0), Bytes(edit.block.begin() + f.thumbnailAt, edit.block.end()));
  EXPECT_EQ(ExifThumbnailNone, removeExifThumbnail(&edit));
}

TEST(ExifEdit, RefusesAThumbnailOverOtherData) {
  Fixture f(false, 8);
  ExifEdit edit = f.open();
  f.put32At(findExifEntry(edit, ExifDirIfd1, 0x0201) + 8, edit.directory[ExifDirGps]);  // over the GPS directory
  ExifEdit e = f.open();
  const Bytes other(4, 1);
  EXPECT_EQ(ExifThumbnailRefused, replaceExifThumbnail(&e, other.data(), 4, 65527));
  EXPECT_EQ(ExifThumbnailRefused, removeExifThumbnail(&e));
  EXPECT_EQ(f.block, e.block);
}

TEST(ExifEdit, DirectoriesOutsideTheBlockAreRefusedNotRead) {
  TiffBuilder t;
  const int exif = t.addDirectory();
  t.pointer(0, ExifKindExif, exif).ascii(exif, 0x9003, "2008:05:30 15:56:01");
  Bytes block = t.build();
  block[8 + 2 + 8] = 0xF0, block[8 + 2 + 9] = 0xFF, block[8 + 2 + 10] = 0xFF, block[8 + 2 + 11] = 0x7F;
  ExifEdit edit;
  ASSERT_TRUE(openExifEdit(&edit, block));
  EXPECT_EQ(ExifEditRefused, exifDirectoryState(edit, ExifDirExif));
  char text[20];
  EXPECT_EQ(ExifEditRefused, readExifDate(edit, ExifDirExif, 0x9003, text));
  EXPECT_EQ(ExifEditRefused, setExifShort(&edit, ExifDirExif, 0xA002, 1));
  EXPECT_FALSE(openExifEdit(&edit, Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}));  // no room for IFD0's count
}

}  // namespace

namespace {

// Found by fuzzing: the EXIF directory's count is IFD0's value being changed (a hostile block),
// so that after the change it counts entries far past the block. It is refused, never read.
TEST(ExifEdit, ADirectoryWhoseCountAChangeMovedPastTheEndIsRefused) {
  Bytes block = {'I', 'I', 42, 0, 8, 0, 0, 0,
                 2, 0,                                  // IFD0: two entries
                 0x02, 0xA0, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0,    // 0xA002 LONG 1 = 1, its value at 18
                 0x69, 0x87, 4, 0, 1, 0, 0, 0, 18, 0, 0, 0,   // the EXIF directory at 18: count 1
                 0, 0, 0, 0};                           // no IFD1
  block.resize(64, 0);
  ExifEdit edit;
  ASSERT_TRUE(openExifEdit(&edit, block));
  ASSERT_EQ(ExifEditChanged, exifDirectoryState(edit, ExifDirExif));
  ASSERT_EQ(ExifEditChanged, setExifCount(&edit, ExifDirIfd0, 0xA002, 70000));  // the count becomes 0x1170
  EXPECT_EQ(ExifEditRefused, exifDirectoryState(edit, ExifDirExif));
  EXPECT_EQ(0u, findExifEntry(edit, ExifDirExif, 0x9003));
  char text[20];
  EXPECT_EQ(ExifEditRefused, readExifDate(edit, ExifDirExif, 0x9003, text));
  std::vector<ExifRange> ranges;
  collectExifRanges(edit, ExifDirCount, &ranges);
  for (const ExifRange& r : ranges) EXPECT_LE(r.end, edit.block.size());
}

}  // namespace
