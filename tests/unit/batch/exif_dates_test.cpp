// The EXIF dates changed: the offset and date texts read strictly, the shift across days, months,
// years and leap days, and the all-or-nothing refusal of a block with a date that cannot change.
#include <gtest/gtest.h>

#include <cstring>

#include "../exif/tiff_fixture.h"
#include "../jpeg/jpeg_fixture.h"
#include "batch/exif_dates.h"

namespace {

// The texts read as an optional sign, optional days and one space, hours, two-digit minutes and
// optional two-digit seconds. The sign covers the whole offset: "-1 2:03:04" is -(86400 + 7200 +
// 180 + 4) = -93784. Hours may pass 23, so "100:00" is 360000, while minutes and seconds stop at
// 59.
TEST(ExifDates, ReadsOffsets) {
  struct Case {
    const char* text;
    bool ok;
    int64_t seconds;
  } cases[] = {
      {"+1:00", true, 3600},         {"-0:30:15", true, -1815},     {"+2 0:00", true, 2 * 86400},
      {"1:05", true, 3900},          {"-1 2:03:04", true, -93784},  {"100:00", true, 360000},
      {"", false, 0},                {"+1", false, 0},              {"1:5", false, 0},
      {"1:60", false, 0},            {"1:00:60", false, 0},         {"1:00:", false, 0},
      {"+-1:00", false, 0},          {"1:00 ", false, 0},           {"2  1:00", false, 0},
      {"1234567:00", false, 0},
  };
  for (const Case& c : cases) {
    int64_t seconds = 0;
    EXPECT_EQ(c.ok, ParseExifShift(c.text, &seconds)) << c.text;
    // The seconds are compared only after a successful read, so the zeros in the refused rows are
    // placeholders.
    if (c.ok) {
      EXPECT_EQ(c.seconds, seconds) << c.text;
    }
  }
}

// Good dates must come back unchanged from a parse and a format. The leap day of 2000 is accepted
// and that of 1900 refused, as only centuries divisible by 400 have one.
TEST(ExifDates, ReadsOnlyRealDates) {
  const char* good[] = {"2008:05:30 15:56:01", "2000:02:29 00:00:00", "0001:01:01 00:00:00", "9999:12:31 23:59:59"};
  const char* bad[] = {"0000:00:00 00:00:00", "    :  :     :  :  ", "1900:02:29 10:00:00", "2008:13:01 10:00:00",
                       "2008:05:30 24:00:00", "2008:05:30 15:56:01Z", "2008-05-30 15:56:01", "2008:05:30 15:56"};
  CalendarTime t;
  // Nineteen characters of an EXIF date and the ending zero.
  char text[20];
  for (const char* g : good) {
    ASSERT_TRUE(ParseExifDate(g, &t)) << g;
    FormatExifDate(t, text);
    EXPECT_STREQ(g, text);
  }
  for (const char* b : bad) EXPECT_FALSE(ParseExifDate(b, &t)) << b;
}

// IFD0 with DateTime and an EXIF directory with the two capture dates.
Bytes datedBlock(const char* modified, const char* original, const char* digitized) {
  TiffBuilder t;
  // The EXIF directory must exist before IFD0 can point to it, so its index is taken first.
  const int exif = t.addDirectory();
  t.ascii(0, 0x0132, modified).pointer(0, ExifKindExif, exif);
  t.ascii(exif, 0x9003, original).ascii(exif, 0x9004, digitized);
  return t.build();
}

std::string date(const ExifEdit& edit, ExifDirectory dir, uint16_t tag) {
  // Starts empty because the result of the read is not checked here; a date that was not read then
  // fails the caller's comparison.
  char text[20] = "";
  readExifDate(edit, dir, tag, text);
  return text;
}

TEST(ExifDates, ShiftsEveryDateAcrossTheCalendar) {
  ExifEdit edit;
  ASSERT_TRUE(openExifEdit(&edit, datedBlock("2008:12:31 23:30:00", "2008:02:28 23:00:00", "2008:03:01 00:59:59")));
  ScopedJpegFile file;
  CalendarTime capture{};
  // One hour is added to three dates at once: the first crosses a year end, the second enters the
  // leap day of 2008 and the third stays within its day.
  ASSERT_TRUE(ChangeExifDates(file, &edit, ExifDateChange{false, {}, 3600, 0, 0}, &capture));
  EXPECT_EQ("2009:01:01 00:30:00", date(edit, ExifDirIfd0, 0x0132));
  EXPECT_EQ("2008:02:29 00:00:00", date(edit, ExifDirExif, 0x9003));
  EXPECT_EQ("2008:03:01 01:59:59", date(edit, ExifDirExif, 0x9004));
  EXPECT_EQ(29, capture.day);  // the capture time is DateTimeOriginal's
  // Months first, as the file times are repaired: 31 January plus a month is 2 March in 2008.
  ASSERT_TRUE(openExifEdit(&edit, datedBlock("2008:01:31 10:00:00", "2008:01:31 10:00:00", "2007:12:31 23:00:00")));
  // The last field is the months. DateTimeDigitized goes from 2007:12:31 23:00 to 2008:01:31
  // 23:00, and the hour then carries it into 1 February.
  ASSERT_TRUE(ChangeExifDates(file, &edit, ExifDateChange{false, {}, 3600, 0, 1}, &capture));
  EXPECT_EQ("2008:03:02 11:00:00", date(edit, ExifDirExif, 0x9003));
  EXPECT_EQ("2008:02:01 00:00:00", date(edit, ExifDirExif, 0x9004));
  CalendarTime set;
  ASSERT_TRUE(ParseExifDate("2020:06:01 12:00:00", &set));
  // With the flag true the given time replaces all three dates, whatever the earlier shifts left
  // in them.
  ASSERT_TRUE(ChangeExifDates(file, &edit, ExifDateChange{true, set, 0, 0, 0}, &capture));
  for (auto d : {std::make_pair(ExifDirIfd0, 0x0132), {ExifDirExif, 0x9003}, {ExifDirExif, 0x9004}})
    EXPECT_EQ("2020:06:01 12:00:00", date(edit, d.first, uint16_t(d.second)));
}

// The refused date is not always the first: in "blank" and "past 9999" a good DateTime stands in
// IFD0 beside it. A text shorter than a full date gives the edit error, not the date error.
TEST(ExifDates, OneBadDateLeavesAllAsTheyWere) {
  struct Case {
    const char* name;
    Bytes block;
    int64_t shift;
    JpegError error;
  } cases[] = {
      {"blank", datedBlock("2008:12:31 23:30:00", "0000:00:00 00:00:00", "2008:03:01 00:59:59"), 60, JpegErrorExifDate},
      {"past 9999", datedBlock("2008:12:31 23:30:00", "9999:12:31 23:30:00", "2008:03:01 00:59:59"), 3600,
       JpegErrorExifDate},
      {"before year 1", datedBlock("0001:01:01 00:30:00", "2008:01:01 00:00:00", "2008:01:01 00:00:00"), -3600,
       JpegErrorExifDate},
      {"too short", datedBlock("2008:12:31", "2008:01:01 00:00:00", "2008:01:01 00:00:00"), 60, JpegErrorExifEdit},
  };
  for (const Case& c : cases) {
    ExifEdit edit;
    ASSERT_TRUE(openExifEdit(&edit, c.block));
    // A new file object for each case, so the error read below comes from this call.
    ScopedJpegFile file;
    EXPECT_FALSE(ChangeExifDates(file, &edit, ExifDateChange{false, {}, c.shift, 0, 0}, nullptr)) << c.name;
    EXPECT_EQ(c.error, file->error) << c.name;
    // Comparing the whole block also catches a good date that was changed before the bad one was
    // met.
    EXPECT_EQ(c.block, edit.block) << c.name;
  }
  TiffBuilder none;
  // A block holding only an orientation has nothing to shift, which is a failure with its own
  // error.
  none.add(0, 0x0112, ExifTypeShort, 1, none.shorts({1}));
  ExifEdit edit;
  ASSERT_TRUE(openExifEdit(&edit, none.build()));
  ScopedJpegFile file;
  EXPECT_FALSE(ChangeExifDates(file, &edit, ExifDateChange{false, {}, 60, 0, 0}, nullptr));
  EXPECT_EQ(JpegErrorNoExifDate, file->error);
}

}  // namespace
