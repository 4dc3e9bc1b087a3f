// The location removed and the capture dates shifted, on real and made photographs with exiftool
// and exiv2 as the oracles: the listings before and after differ in exactly the changed values,
// no byte outside the metadata segments moves, and neither tool complains afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../jpeg/jpeg_fixture.h"
#include "batch/exif_dates.h"
#include "exif/exif_thumbnail_edit.h"
#include "exiftool_listing.h"
#include "metadata/metadata_rewrite.h"
#include "metadata/location_strip.h"

namespace {
namespace fs = std::filesystem;

// A writable copy of a corpus photograph in the test's scratch folder.
std::string scratchCopy(const std::string& relative, const std::string& name) {
  const std::string path = testScratchDir() + "/" + name;
  fs::copy_file(corpusFile(relative), path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  return path;
}

// The offset of the first SOS marker, by the segments' lengths: every byte from there on must stay.
size_t scanStart(const Bytes& b) {
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xFF && b[i + 1] != 0xDA) i += 2 + (b[i + 2] << 8 | b[i + 3]);
  return i + 4 <= b.size() && b[i] == 0xFF ? i : b.size();
}

void expectSameImageData(const Bytes& before, const Bytes& after) {
  const size_t scan = scanStart(before);
  ASSERT_LT(scan, before.size());
  ASSERT_GE(after.size(), before.size() - scan);
  EXPECT_TRUE(std::equal(before.begin() + scan, before.end(), after.end() - (before.size() - scan)));
}

void expectNoComplaints(const std::string& path) {
  EXPECT_EQ("", exiftoolWarnings(path)) << path;
  EXPECT_EQ("", exiv2Complaints(path)) << path;
}

bool isLocationLine(const std::string& line) {
  return line.rfind("[GPS]", 0) == 0 || (line.rfind("[XMP-exif]", 0) == 0 && line.compare(16, 3, "GPS") == 0);
}

class MetadataRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    QM_REQUIRE_CORPUS();
    if (!editOraclesAvailable()) GTEST_SKIP() << "exiftool and exiv2 are needed as the oracles";
  }
};

TEST_F(MetadataRewrite, RemovesTheLocationAndNothingElse) {
  // A photograph with a full GPS directory, one with only the GPS version, and one made with a
  // position in both EXIF and XMP (the packet keeps its length through its padding).
  const std::string made = scratchCopy("xmp/BlueSquare.jpg", "xmp-gps.jpg");
  ASSERT_EQ(0, runCommand("exiftool -q -overwrite_original -GPSLatitude=46.05 -GPSLatitudeRef=N -GPSLongitude=14.5 "
                          "-GPSLongitudeRef=E -XMP-exif:GPSLatitude=46.05N -XMP-exif:GPSLongitude=14.5E "
                          "-XMP-exif:GPSAltitude=295 " + shellQuoted(made)).status);
  for (const std::string& path : {scratchCopy("gps/DSCN0010.jpg", "gps.jpg"), scratchCopy("Canon_40D.jpg", "canon.jpg"), made}) {
    SCOPED_TRACE(path);
    const Bytes before = readFileBytes(path);
    const std::multiset<std::string> listed = exiftoolListing(path);
    ScopedJpegFile f;
    bool changed = false;
    ASSERT_TRUE(stripLocation(f, path.c_str(), nullptr, &changed, nullptr)) << f->error;
    EXPECT_TRUE(changed);
    const std::multiset<std::string> after = exiftoolListing(path);
    const std::vector<std::string> removed = linesMissing(listed, after);
    EXPECT_EQ(std::vector<std::string>{}, linesMissing(after, listed));
    const size_t located = size_t(std::count_if(listed.begin(), listed.end(), isLocationLine));
    EXPECT_GT(located, 0u);
    EXPECT_EQ(located, removed.size());
    for (const std::string& line : removed) EXPECT_TRUE(isLocationLine(line)) << line;
    EXPECT_EQ(0, std::count_if(after.begin(), after.end(), isLocationLine));
    const Bytes now = readFileBytes(path);
    EXPECT_EQ(before.size(), now.size());
    expectSameImageData(before, now);
    expectNoComplaints(path);
  }
}

TEST_F(MetadataRewrite, APhotographWithoutLocationIsLeftUntouched) {
  const std::string path = scratchCopy("orientation/landscape_6.jpg", "plain.jpg");
  const Bytes before = readFileBytes(path);
  const auto time = fs::last_write_time(path) - std::chrono::hours(5);
  fs::last_write_time(path, time);
  ScopedJpegFile f;
  bool changed = true;
  ASSERT_TRUE(stripLocation(f, path.c_str(), nullptr, &changed, nullptr));
  EXPECT_FALSE(changed);
  EXPECT_EQ(before, readFileBytes(path));
  EXPECT_EQ(time, fs::last_write_time(path));
  // With a destination, the destination is an identical copy.
  const std::string copy = testScratchDir() + "/copy.jpg";
  ASSERT_TRUE(stripLocation(f, path.c_str(), copy.c_str(), &changed, nullptr));
  EXPECT_EQ(before, readFileBytes(copy));
}

TEST_F(MetadataRewrite, ShiftsTheThreeDatesByTheOffset) {
  struct Case {
    const char* photo;
    const char* offset;
    const char* expected;  // exiftool's text of DateTimeOriginal and CreateDate after the shift
    const char* modified;  // and of ModifyDate (IFD0's DateTime)
  } cases[] = {
      {"Canon_40D.jpg", "+1:00", "2008:05:30 16:56:01", "2008:07:31 11:38:11"},
      {"gps/DSCN0010.jpg", "-2 0:30:15", "2008:10:20 15:58:24", "2008:10:30 20:44:52"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const std::string path = scratchCopy(c.photo, "dates.jpg");
    const Bytes before = readFileBytes(path);
    const std::multiset<std::string> listed = exiftoolListing(path);
    ExifDateChange change{false, {}, 0, 0, 0};
    ASSERT_TRUE(ParseExifShift(c.offset, &change.shiftSeconds));
    ScopedJpegFile f;
    CalendarTime capture{};
    ASSERT_TRUE(ChangeExifDatesInFile(f, path.c_str(), nullptr, change, &capture, nullptr)) << f->error;
    char text[20];
    FormatExifDate(capture, text);
    EXPECT_STREQ(c.expected, text);
    const std::multiset<std::string> after = exiftoolListing(path);
    std::vector<std::string> added = linesMissing(after, listed);
    std::sort(added.begin(), added.end());
    const std::string tail = std::string(": ") + c.expected;
    const std::vector<std::string> expected = {
        "[ExifIFD]       CreateDate                      " + tail,
        "[ExifIFD]       DateTimeOriginal                " + tail,
        "[IFD0]          ModifyDate                      : " + std::string(c.modified),
    };
    EXPECT_EQ(expected, added);
    EXPECT_EQ(3u, linesMissing(listed, after).size());
    EXPECT_EQ(before.size(), readFileBytes(path).size());
    expectSameImageData(before, readFileBytes(path));
    expectNoComplaints(path);
  }
}

TEST_F(MetadataRewrite, ADateThatWouldLeaveTheYearsIsRefused) {
  const std::string path = scratchCopy("Canon_40D.jpg", "late.jpg");
  ASSERT_EQ(0, runCommand("exiftool -q -overwrite_original -DateTimeOriginal='9999:12:31 23:30:00' " + shellQuoted(path)).status);
  const Bytes before = readFileBytes(path);
  ExifDateChange change{false, {}, 3600, 0, 0};
  ScopedJpegFile f;
  EXPECT_FALSE(ChangeExifDatesInFile(f, path.c_str(), nullptr, change, nullptr, nullptr));
  EXPECT_EQ(JpegErrorExifDate, f->error);
  EXPECT_EQ(before, readFileBytes(path));
  change.shiftSeconds = -3600;  // the other two dates may go back, this one too
  EXPECT_TRUE(ChangeExifDatesInFile(f, path.c_str(), nullptr, change, nullptr, nullptr)) << f->error;
}

// The thumbnail put in by a change: in place, moved to the grown end, or removed.
struct ThumbnailChange {
  Bytes bytes;
  uint32_t limit;
  ExifThumbnailResult result;
};

bool changeThumbnail(void* context, JpegFile*, ExifEdit* edit, bool* changed) {
  ThumbnailChange* c = static_cast<ThumbnailChange*>(context);
  c->result = replaceExifThumbnail(edit, c->bytes.data(), uint32_t(c->bytes.size()), c->limit);
  *changed = c->result != ExifThumbnailNone;
  return true;
}

TEST_F(MetadataRewrite, ReplacesTheThumbnailAsExiftoolReadsIt) {
  const std::string dir = testScratchDir();
  ASSERT_EQ(0, runCommand("convert -size 32x24 xc:red " + shellQuoted(dir + "/small.jpg")).status);
  ASSERT_EQ(0, runCommand("convert -size 160x120 gradient:blue-yellow -quality 95 " + shellQuoted(dir + "/large.jpg")).status);
  const Bytes small = readFileBytes(dir + "/small.jpg"), large = readFileBytes(dir + "/large.jpg");
  struct Case {
    const Bytes* put;
    uint32_t limit;
    ExifThumbnailResult result;
  } cases[] = {{&small, 65527, ExifThumbnailInPlace}, {&large, 65527, ExifThumbnailMoved}, {&large, 2000, ExifThumbnailRemoved}};
  for (const Case& c : cases) {
    const std::string path = scratchCopy("xmp/BlueSquare.jpg", "thumb.jpg");
    const Bytes before = readFileBytes(path);
    const std::multiset<std::string> listed = exiftoolListing(path);
    ThumbnailChange change{*c.put, c.limit, ExifThumbnailNone};
    ScopedJpegFile f;
    ASSERT_TRUE(rewriteMetadata(f, path.c_str(), nullptr, MetadataChange{changeThumbnail, nullptr, &change, MetadataWrite}));
    EXPECT_EQ(c.result, change.result);
    const std::string read = dir + "/read.jpg";
    runCommand("exiftool -b -ThumbnailImage " + shellQuoted(path) + " > " + shellQuoted(read));
    EXPECT_EQ(c.result == ExifThumbnailRemoved ? Bytes() : *c.put, readFileBytes(read));
    // Only the thumbnail's own lines differ (and the sizes of a grown file).
    for (const std::string& line : linesMissing(exiftoolListing(path), listed))
      EXPECT_TRUE(line.find("Thumbnail") != std::string::npos || line.find("FileSize") != std::string::npos) << line;
    EXPECT_EQ(c.result == ExifThumbnailMoved, readFileBytes(path).size() > before.size());
    expectSameImageData(before, readFileBytes(path));
    expectNoComplaints(path);
  }
}

}  // namespace
