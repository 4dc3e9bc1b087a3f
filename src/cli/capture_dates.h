// The dates the command line names photographs and folders by: a file's modification time in
// local time, and its capture date (the EXIF date, else that local time).
#pragma once
#include "batch/calendar_time.h"
#include "batch/capture_date.h"

// The local calendar time of the file's modification time, with the zone's offset on that date;
// false when it cannot be read.
bool cliLocalModificationTime(const char* path, CalendarTime* local);
// CaptureDateOf with cliLocalModificationTime behind the EXIF date.
CaptureDateSource cliCaptureDate(const char* path, CalendarTime* time);
