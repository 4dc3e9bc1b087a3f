// The capture date of a photograph for the renames and the download by day: its EXIF date of
// original (then of digitizing), else the local time of the file's last change, as the platform gives it.
#pragma once
#include "batch/calendar_time.h"

enum CaptureDateSource : int {
  CaptureDateExif,      // the EXIF DateTimeOriginal or DateTimeDigitized
  CaptureDateFileTime,  // no usable EXIF date: the file's modification time in local time
  CaptureDateNone,      // neither could be read
};

// The local calendar time of the file's modification time, from the platform (false when it
// cannot be read).
typedef bool (*LocalFileTimeReader)(void* user, const char* path, CalendarTime* local);

// The capture time of `path`: the EXIF date when the file has one that is a calendar time a file
// time can hold (a blank, all-zero or impossible date counts as none), else `fileTime`'s answer.
CaptureDateSource CaptureDateOf(const char* path, LocalFileTimeReader fileTime, void* user, CalendarTime* time);
