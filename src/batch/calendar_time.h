// Calendar arithmetic of the file-time operations: month lengths by the Gregorian rule, adding a
// signed offset of years to seconds with carries, the range a file time can hold, and the
// conversion between calendar times and seconds since 1970 (universal time, no zone).
#pragma once
#include <cstdint>

// The fields of a calendar time in the platform's order (year, month 1-12, day of week, day 1-31,
// hour, minute, second, milliseconds), so that it converts field by field.
struct CalendarTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

enum : int {
  EarliestFileTimeYear = 1601,  // file times count from 1601-01-01
  LatestFileTimeYear = 30827,   // the last whole year a file time converts to a calendar time
};

// Days of `month` (1-12) in `year`; February has 29 in a Gregorian leap year. 0 for another month.
int DaysInMonth(int month, int year);

// Adds the offsets and normalizes: seconds into minutes, minutes into hours, hours into days,
// months into years, then days across month ends (31 March plus a month is 1 May). Milliseconds
// and the day of week stay. False, with `*time` unchanged, when the result lies outside the years
// EarliestFileTimeYear to LatestFileTimeYear (a file time cannot hold it).
bool AddToCalendarTime(CalendarTime* time, int years, int months, int days, int hours, int minutes, int seconds);

// Seconds since 1970-01-01 00:00:00 of a calendar time (milliseconds ignored), and back (the
// day of week filled in, milliseconds 0). Both proleptic Gregorian, any year of a file time.
int64_t CalendarToUnixSeconds(const CalendarTime& time);
CalendarTime CalendarFromUnixSeconds(int64_t seconds);
