// The capture date of a photograph: the EXIF reader's date judged by the calendar of the file
// times (the EXIF room checks only digits), with the file's own local time behind it.
#include "batch/capture_date.h"

#include "exif/capture_time.h"

namespace {
bool isCalendarTime(const ExifDateTime& t) {
  return t.year >= EarliestFileTimeYear && t.year <= LatestFileTimeYear && t.month >= 1 && t.month <= 12 &&
         t.day >= 1 && t.day <= DaysInMonth(t.month, t.year) && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}
}  // namespace

CaptureDateSource CaptureDateOf(const char* path, LocalFileTimeReader fileTime, void* user, CalendarTime* time) {
  ExifDateTime exif;
  if (readCaptureTime(path, isCalendarTime, &exif) != CaptureNone) {
    *time = CalendarTime{static_cast<uint16_t>(exif.year), static_cast<uint16_t>(exif.month), 0,
                         static_cast<uint16_t>(exif.day), static_cast<uint16_t>(exif.hour),
                         static_cast<uint16_t>(exif.minute), static_cast<uint16_t>(exif.second), 0};
    return CaptureDateExif;
  }
  return fileTime && fileTime(user, path, time) ? CaptureDateFileTime : CaptureDateNone;
}
