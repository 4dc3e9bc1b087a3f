// The capture date of a photograph: which EXIF date wins, the dates that count as none, damaged
// directories that give none, and a file walk that ends at the first scan.
#include <gtest/gtest.h>

#include <string>

#include "exif/capture_time.h"
#include "file_bytes.h"
#include "test_paths.h"
#include "tiff_fixture.h"

namespace {

enum : uint16_t { Original = 0x9003, Digitized = 0x9004, ExifPointer = 0x8769 };

// IFD0 with the pointer to an EXIF directory holding the given dates ("" leaves one out).
Bytes exifWithDates(const std::string& original, const std::string& digitized, bool big = false) {
  TiffBuilder b(big);
  const int exif = b.addDirectory();
  b.pointer(0, ExifPointer, exif);
  if (!original.empty()) b.ascii(exif, Original, original);
  if (!digitized.empty()) b.ascii(exif, Digitized, digitized);
  return b.build();
}

std::string timeText(const ExifDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

TEST(CaptureTime, TheOriginalDateWinsAndEmptyDatesCountAsNone) {
  const struct {
    const char* original;
    const char* digitized;
    CaptureSource source;
    const char* time;
  } cases[] = {
      {"2005:06:01 14:00:07", "2005:06:02 10:00:00", CaptureOriginal, "2005-06-01 14:00:07"},
      {"", "2005:06:02 10:00:00", CaptureDigitized, "2005-06-02 10:00:00"},
      {"0000:00:00 00:00:00", "2005:06:02 10:00:00", CaptureDigitized, "2005-06-02 10:00:00"},  // all zero
      {"                   ", "", CaptureNone, ""},                                               // blank
      {"2005:06:01", "", CaptureNone, ""},                                                        // too short
      {"2005:06:01 14:0x:07", "", CaptureNone, ""},
      {"2005-06-01T14:00:07", "", CaptureOriginal, "2005-06-01 14:00:07"},
  };
  for (const auto& c : cases) {
    for (bool big : {false, true}) {
      const Bytes block = exifWithDates(c.original, c.digitized, big);
      ExifDateTime t{};
      EXPECT_EQ(exifBlockCaptureTime(block.data(), block.size(), nullptr, &t), c.source) << c.original;
      if (c.source != CaptureNone) {
        EXPECT_EQ(timeText(t), c.time) << c.original;
      }
    }
  }
}

TEST(CaptureTime, TheCallersJudgementPassesToTheDigitizedDate) {
  const Bytes block = exifWithDates("2005:13:01 14:00:00", "2005:06:02 10:00:00");
  ExifDateTime t{};
  auto sensibleMonth = [](const ExifDateTime& d) { return d.month >= 1 && d.month <= 12; };
  EXPECT_EQ(exifBlockCaptureTime(block.data(), block.size(), sensibleMonth, &t), CaptureDigitized);
  EXPECT_EQ(timeText(t), "2005-06-02 10:00:00");
}

TEST(CaptureTime, DamagedDirectoriesGiveNoDate) {
  const Bytes good = exifWithDates("2005:06:01 14:00:07", "");
  ExifDateTime t{};
  // Cut anywhere before the end of the date: never a date, never a read beyond the block.
  for (size_t size = 0; size + 1 < good.size(); ++size) {
    const Bytes cut(good.begin(), good.begin() + size);
    EXPECT_EQ(exifBlockCaptureTime(cut.data(), cut.size(), nullptr, &t), CaptureNone) << size;
  }
  // The date's offset pointing far beyond the block (it would wrap 32 bits with its length).
  Bytes wrapped = good;
  const size_t dateEntry = 8 + 2 + 12 + 4 + 2;  // IFD0 (one entry), then the EXIF directory's first entry
  ASSERT_EQ(wrapped[dateEntry], 0x03);
  for (int i = 0; i < 4; ++i) wrapped[dateEntry + 8 + i] = 0xFF;
  EXPECT_EQ(exifBlockCaptureTime(wrapped.data(), wrapped.size(), nullptr, &t), CaptureNone);
  // An EXIF directory whose entry count runs past the end.
  Bytes counted = good;
  counted[8 + 2 + 12 + 4] = 0xFF;
  EXPECT_EQ(exifBlockCaptureTime(counted.data(), counted.size(), nullptr, &t), CaptureNone);
  // A date of type SHORT is no text.
  TiffBuilder b;
  const int exif = b.addDirectory();
  b.pointer(0, ExifPointer, exif).add(exif, Original, 3, 20, Bytes(40, '1'));
  const Bytes shorts = b.build();
  EXPECT_EQ(exifBlockCaptureTime(shorts.data(), shorts.size(), nullptr, &t), CaptureNone);
}

// SOI, optionally an APP1 with the block before the scan, SOS with a few data bytes, then an APP1
// with the block after the scan (a file that a walk past the scan would date), EOI.
Bytes jpegWith(const Bytes& before, const Bytes& after) {
  Bytes file = {0xFF, 0xD8};
  auto app1 = [&](const Bytes& block) {
    const size_t length = 2 + 6 + block.size();
    file.insert(file.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
    file.insert(file.end(), {'E', 'x', 'i', 'f', 0, 0});
    file.insert(file.end(), block.begin(), block.end());
  };
  file.insert(file.end(), {0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00});  // an APP0 to pass over
  if (!before.empty()) app1(before);
  file.insert(file.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0x34, 0x56});
  if (!after.empty()) app1(after);
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

TEST(CaptureTime, AFileIsReadUpToItsFirstScanOnly) {
  const std::string folder = scratchDir();
  const Bytes dated = exifWithDates("2005:06:01 14:00:07", "");
  ExifDateTime t{};
  ASSERT_TRUE(writeFileBytes(folder + "/before.jpg", jpegWith(dated, {})));
  EXPECT_EQ(readCaptureTime((folder + "/before.jpg").c_str(), nullptr, &t), CaptureOriginal);
  EXPECT_EQ(timeText(t), "2005-06-01 14:00:07");
  ASSERT_TRUE(writeFileBytes(folder + "/after.jpg", jpegWith({}, dated)));
  EXPECT_EQ(readCaptureTime((folder + "/after.jpg").c_str(), nullptr, &t), CaptureNone);
  ASSERT_TRUE(writeFileBytes(folder + "/text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(readCaptureTime((folder + "/text.jpg").c_str(), nullptr, &t), CaptureNone);
  EXPECT_EQ(readCaptureTime((folder + "/missing.jpg").c_str(), nullptr, &t), CaptureNone);
}

}  // namespace
