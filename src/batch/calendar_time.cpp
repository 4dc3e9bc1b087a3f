// Calendar arithmetic on 64-bit integers: the carries of seconds, minutes and hours are floor
// divisions, whole 400-year cycles (146097 days) are taken off the day count before the months
// are walked, so any 32-bit offset ends quickly and without overflow.
#include "batch/calendar_time.h"

namespace {

const int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int64_t DaysPer400Years = 146097;

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t daysIn(int64_t month, int64_t year) {
  return month == 2 && isLeapYear(year) ? 29 : MonthDays[month - 1];
}

// Floor division carry: value into [0, unit), the quotient added to `next`.
void carry(int64_t* value, int64_t unit, int64_t* next) {
  int64_t q = *value / unit;
  if (*value % unit < 0) --q;
  *value -= q * unit;
  *next += q;
}

// Days from 1970-01-01 to the given date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * DaysPer400Years + doe - 719468;
}

}  // namespace

int DaysInMonth(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return static_cast<int>(daysIn(month, year));
}

bool AddToCalendarTime(CalendarTime* time, int years, int months, int days, int hours, int minutes, int seconds) {
  int64_t Y = int64_t{time->year} + years, M = int64_t{time->month} + months, D = int64_t{time->day} + days;
  int64_t h = int64_t{time->hour} + hours, m = int64_t{time->minute} + minutes, s = int64_t{time->second} + seconds;
  carry(&s, 60, &m);
  carry(&m, 60, &h);
  carry(&h, 24, &D);
  M -= 1;
  carry(&M, 12, &Y);
  M += 1;
  // Whole 400-year cycles have the same number of days from any starting month.
  if (D < 1 || D > 31) {
    int64_t cycles = (D - 1) / DaysPer400Years;
    if ((D - 1) % DaysPer400Years < 0) --cycles;
    D -= cycles * DaysPer400Years;
    Y += cycles * 400;
  }
  while (D < 1) {
    if (--M < 1) {
      M = 12;
      --Y;
    }
    D += daysIn(M, Y);
  }
  while (D > daysIn(M, Y)) {
    D -= daysIn(M, Y);
    if (++M > 12) {
      M = 1;
      ++Y;
    }
  }
  if (Y < EarliestFileTimeYear || Y > LatestFileTimeYear) return false;
  time->year = static_cast<uint16_t>(Y);
  time->month = static_cast<uint16_t>(M);
  time->day = static_cast<uint16_t>(D);
  time->hour = static_cast<uint16_t>(h);
  time->minute = static_cast<uint16_t>(m);
  time->second = static_cast<uint16_t>(s);
  return true;
}

int64_t CalendarToUnixSeconds(const CalendarTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

CalendarTime CalendarFromUnixSeconds(int64_t seconds) {
  int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - (DaysPer400Years - 1)) / DaysPer400Years;
  const int64_t doe = z - era * DaysPer400Years;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
  if (weekday < 0) weekday += 7;
  CalendarTime t = {static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(weekday),
                    static_cast<uint16_t>(d), static_cast<uint16_t>(rest / 3600), static_cast<uint16_t>(rest / 60 % 60),
                    static_cast<uint16_t>(rest % 60), 0};
  return t;
}
