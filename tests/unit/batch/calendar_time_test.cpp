// Calendar arithmetic of the time repair: carries across minutes, days, month ends, year ends
// and leap days exactly as the rule adds them (no clamping to the month's end), huge offsets
// ending quickly, results outside what a file time holds refused with the time unchanged, and
// the conversion to and from seconds since 1970.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/calendar_time.h"

namespace {

CalendarTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return CalendarTime{static_cast<uint16_t>(y), static_cast<uint16_t>(mo), 0, static_cast<uint16_t>(d),
                      static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s), 0};
}

std::string text(const CalendarTime& t) {
  char s[40];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return s;
}

TEST(CalendarTime, DaysInMonthFollowsTheGregorianRule) {
  const int expected[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(m, 2005), expected[m - 1]) << m;
  EXPECT_EQ(DaysInMonth(2, 2004), 29);
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  EXPECT_EQ(DaysInMonth(0, 2000), 0);
  EXPECT_EQ(DaysInMonth(13, 2000), 0);
}

TEST(CalendarTime, RepairOffsetsCarryAcrossEveryBoundary) {
  const struct {
    CalendarTime start;
    int y, mo, d, h, mi, s;
    const char* result;
  } cases[] = {
      {at(2004, 12, 31, 23, 30), 0, 0, 0, 1, 0, 0, "2005-01-01 00:30:00"},
      {at(2005, 3, 31), 0, -1, 0, 0, 0, 0, "2005-03-03 00:00:00"},
      {at(2004, 2, 29), 1, 0, 0, 0, 0, 0, "2005-03-01 00:00:00"},
      {at(2005, 3, 1), 0, 0, -1, 0, 0, 0, "2005-02-28 00:00:00"},
      {at(2004, 3, 1), 0, 0, -1, 0, 0, 0, "2004-02-29 00:00:00"},
      {at(2005, 6, 1, 10, 30), 0, 0, 0, 0, -90, 0, "2005-06-01 09:00:00"},
      {at(2005, 1, 1, 0, 0, 10), 0, 0, 0, 0, 0, -30, "2004-12-31 23:59:40"},
      {at(2004, 12, 15), 0, 1, 0, 0, 0, 0, "2005-01-15 00:00:00"},
      {at(2004, 11, 30), 0, 14, 0, 0, 0, 0, "2006-01-30 00:00:00"},
      {at(2005, 3, 31), 0, 1, 0, 0, 0, 0, "2005-05-01 00:00:00"},
      {at(2005, 1, 31), 0, 1, 0, 0, 0, 0, "2005-03-03 00:00:00"},
      {at(2005, 1, 1), 0, -13, 0, 0, 0, 0, "2003-12-01 00:00:00"},
      {at(2005, 1, 1), 0, 0, 365 + 365, 0, 0, 0, "2007-01-01 00:00:00"},  // 2005 and 2006 have 365 days
      {at(2005, 1, 1), 0, 0, 0, 0, 0, 86400 * 2, "2005-01-03 00:00:00"},
      // Whole 400-year cycles of days taken at once give the same date as walking the months.
      {at(2000, 1, 1), 0, 0, 146097, 0, 0, 0, "2400-01-01 00:00:00"},
      {at(2400, 3, 1), 0, 0, -146097 - 1, 0, 0, 0, "2000-02-29 00:00:00"},
      {at(2005, 6, 15, 12), 0, 0, 0, 0, 0, -2147483647 - 1, "1937-05-28 08:45:52"},
      {at(2005, 6, 15, 12), 0, 0, 0, 0, 0, 2147483647, "2073-07-03 15:14:07"},
  };
  for (const auto& c : cases) {
    CalendarTime t = c.start;
    t.milliseconds = 123;
    t.dayOfWeek = 6;
    ASSERT_TRUE(AddToCalendarTime(&t, c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.result;
    EXPECT_EQ(text(t), c.result);
    EXPECT_EQ(t.milliseconds, 123);  // milliseconds and the day of week are not touched
    EXPECT_EQ(t.dayOfWeek, 6);
  }
}

TEST(CalendarTime, TimesAFileCannotHoldAreRefusedAndLeftAlone) {
  const struct {
    int y, mo, d;
    bool fits;
  } cases[] = {
      {-405, 0, 0, false},          // 1600
      {-404, 0, 0, true},           // 1601
      {0, 0, -1, false},            // 1600-12-31 from 1601-01-01 below
      {28822, 0, 0, true},          // 30827
      {28823, 0, 0, false},         // 30828
      {2147483647, 0, 0, false},    // no 16-bit wrap to a small year
      {-2147483647 - 1, 0, 0, false},
      {0, 2147483647, 0, false},
      {0, 0, 2147483647, false},
  };
  for (const auto& c : cases) {
    CalendarTime t = c.d < 0 ? at(1601, 1, 1) : at(2005, 6, 15, 8, 9, 10);
    const CalendarTime before = t;
    EXPECT_EQ(AddToCalendarTime(&t, c.y, c.mo, c.d, 0, 0, 0), c.fits) << c.y << " " << c.mo << " " << c.d;
    if (!c.fits) {
      EXPECT_EQ(text(t), text(before));
    }
  }
}

TEST(CalendarTime, SecondsSince1970RoundTrip) {
  EXPECT_EQ(CalendarToUnixSeconds(at(1970, 1, 1)), 0);
  EXPECT_EQ(CalendarToUnixSeconds(at(2005, 6, 1, 12)), 1117627200);
  EXPECT_EQ(CalendarToUnixSeconds(at(1601, 1, 1)), -11644473600LL);
  for (int64_t s : {int64_t{0}, int64_t{1117627200}, int64_t{-11644473600LL}, int64_t{951782400}, int64_t{-1},
                    int64_t{910692730085LL}}) {
    EXPECT_EQ(CalendarToUnixSeconds(CalendarFromUnixSeconds(s)), s) << s;
  }
  CalendarTime t = CalendarFromUnixSeconds(951782400);  // 2000-02-29, a Tuesday
  EXPECT_EQ(text(t), "2000-02-29 00:00:00");
  EXPECT_EQ(t.dayOfWeek, 2);
}

}  // namespace
