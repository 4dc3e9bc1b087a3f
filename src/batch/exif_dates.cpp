// The EXIF dates shifted or set: strict reading of the offset and of "YYYY:MM:DD HH:MM:SS", the
// arithmetic in seconds of the proleptic Gregorian calendar, and the rewrite of the three values.
#include "batch/exif_dates.h"

#include <cstdio>

#include "metadata/metadata_rewrite.h"

namespace {
// Reads `digits` decimal digits at *p into *value and moves past them.
bool readDigits(const char** p, int digits, int* value) {
  *value = 0;
  // The terminating zero is not a digit, so a text that is too short fails here before anything
  // past its end is read.
  for (int i = 0; i < digits; ++i, ++*p) {
    if (**p < '0' || **p > '9') return false;
    *value = *value * 10 + (**p - '0');
  }
  return true;
}

// Reads 1 to 6 digits.
bool readNumber(const char** p, int* value) {
  int n = 0;
  *value = 0;
  // The loop may take a seventh digit only so that the count below rejects it: "1234567" stops
  // with n = 7. Values stay below 10,000,000, so the int cannot overflow.
  for (; **p >= '0' && **p <= '9' && n < 7; ++*p, ++n) *value = *value * 10 + (**p - '0');
  return n >= 1 && n <= 6;
}

// Converting there and back must give the same seconds, which also rejects a moment whose year
// does not fit the calendar fields.
bool inYears(int64_t seconds) {
  const CalendarTime t = CalendarFromUnixSeconds(seconds);
  return t.year >= 1 && t.year <= 9999 && CalendarToUnixSeconds(t) == seconds;
}

// The changed date of `t`; false when it leaves the years it may have.
bool changedDate(const ExifDateChange& change, const CalendarTime& t, CalendarTime* result) {
  // The set date is taken as given, without the year check that the shifts go through.
  if (change.set) {
    *result = change.date;
    return true;
  }
  // Months and years differ in length, so they cannot be added as seconds and go through the
  // calendar fields instead.
  if (change.years || change.months) {
    // Division and remainder both truncate toward zero, so the two parts keep the sign of the
    // shift: -90000 gives -1 day and -3600 seconds.
    const int64_t days = change.shiftSeconds / 86400;
    // Keeps the cast to int below from losing bits.
    if (days > 0x7FFFFFFF || days < -0x7FFFFFFF) return false;
    *result = t;
    return AddToCalendarTime(result, change.years, change.months, int(days), 0, 0, int(change.shiftSeconds % 86400)) &&
           result->year <= 9999;
  }
  const int64_t seconds = CalendarToUnixSeconds(t) + change.shiftSeconds;
  if (!inYears(seconds)) return false;
  *result = CalendarFromUnixSeconds(seconds);
  return true;
}

struct Date {
  ExifDirectory dir;
  uint16_t tag;
};
// In the order of preference for the capture time.
const Date Dates[3] = {{ExifDirExif, 0x9003}, {ExifDirExif, 0x9004}, {ExifDirIfd0, 0x0132}};
}  // namespace

// The sign covers the whole offset: "-1 2:30" is -(26 * 3600 + 30 * 60) = -95400. Hours have no
// upper limit of 23, so "30:00" gives 108000.
bool ParseExifShift(const char* text, int64_t* seconds) {
  const char* p = text;
  int sign = 1, days = 0, hours = 0, minutes = 0, secs = 0;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  if (!readNumber(&p, &hours)) return false;
  // The number just read turns out to be days only when a space follows it.
  if (*p == ' ') {  // the days before the hours
    days = hours;
    ++p;
    if (!readNumber(&p, &hours)) return false;
  }
  if (*p++ != ':' || !readDigits(&p, 2, &minutes) || minutes > 59) return false;
  // The comma steps over the colon before the digits are read, so "1:00:" with nothing behind it
  // is refused.
  if (*p == ':' && (++p, !readDigits(&p, 2, &secs) || secs > 59)) return false;
  if (*p) return false;
  *seconds = sign * ((int64_t(days) * 24 + hours) * 3600 + minutes * 60 + secs);
  return true;
}

bool ParseExifDate(const char* text, CalendarTime* time) {
  const char* p = text;
  int y, mo, d, h, mi, s;
  // The chain stops at the first mismatch, so p never runs beyond the terminating zero.
  if (!readDigits(&p, 4, &y) || *p++ != ':' || !readDigits(&p, 2, &mo) || *p++ != ':' ||
      !readDigits(&p, 2, &d) || *p++ != ' ' || !readDigits(&p, 2, &h) || *p++ != ':' ||
      !readDigits(&p, 2, &mi) || *p++ != ':' || !readDigits(&p, 2, &s) || *p)
    return false;
  // The month is checked before DaysInMonth is called with it.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(mo, y) || h > 23 || mi > 59 || s > 59) return false;
  *time = CalendarTime{uint16_t(y), uint16_t(mo), 0, uint16_t(d), uint16_t(h), uint16_t(mi), uint16_t(s), 0};
  return true;
}

void FormatExifDate(const CalendarTime& t, char text[20]) {
  // The remainders cap each field at its printed width, so the text is exactly 19 characters and
  // fits the buffer with its zero.
  std::snprintf(text, 20, "%04u:%02u:%02u %02u:%02u:%02u", unsigned(t.year) % 10000u, t.month % 100u, t.day % 100u,
                t.hour % 100u, t.minute % 100u, t.second % 100u);
}

// Works in three passes: read all, compute all, then write. A refusal in the first two leaves the
// block untouched.
bool ChangeExifDates(JpegFile* file, ExifEdit* edit, const ExifDateChange& change, CalendarTime* capture) {
  char text[3][20];
  bool present[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    const ExifEditResult r = readExifDate(*edit, Dates[i].dir, Dates[i].tag, text[i]);
    if (r == ExifEditRefused) {
      file->error = JpegErrorExifEdit;
      return false;
    }
    present[i] = r == ExifEditChanged;
  }
  CalendarTime changed[3];
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    if (!present[i]) continue;
    CalendarTime t;
    if (!ParseExifDate(text[i], &t)) {
      file->error = JpegErrorExifDate;
      return false;
    }
    if (!changedDate(change, t, &changed[i])) {
      file->error = JpegErrorExifDate;
      return false;
    }
    // Dates is in order of preference, so the first one present supplies the capture time. It is
    // set before the later dates are checked, so it counts only when the result is true.
    if (!any && capture) *capture = changed[i];
    any = true;
  }
  if (!any) {
    file->error = JpegErrorNoExifDate;
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!present[i]) continue;
    FormatExifDate(changed[i], text[i]);
    writeExifDate(edit, Dates[i].dir, Dates[i].tag, text[i]);
  }
  return true;
}

namespace {
// Carries the arguments of ChangeExifDatesInFile through the untyped context pointer of the
// rewrite.
struct DatesContext {
  const ExifDateChange* change;
  CalendarTime* capture;
};

bool changeDates(void* context, JpegFile* file, ExifEdit* edit, bool* changed) {
  if (!edit) {
    file->error = JpegErrorNoExif;
    return false;
  }
  const DatesContext* c = static_cast<const DatesContext*>(context);
  *changed = ChangeExifDates(file, edit, *c->change, c->capture);
  return *changed;
}
}  // namespace

bool ChangeExifDatesInFile(JpegFile* file, const char* sourcePath, const char* destinationPath,
                           const ExifDateChange& change, CalendarTime* capture, SafeWriteOutcome* outcome,
                           MetadataWriteMode mode) {
  CalendarTime ignored;
  // Points at locals and arguments of this call, so it must not be used after the return.
  DatesContext context{&change, capture ? capture : &ignored};
  const MetadataChange rewrite{changeDates, nullptr, &context, mode};
  return rewriteMetadata(file, sourcePath, destinationPath, rewrite, nullptr, outcome);
}
