// The capture date of a photograph on Win32: the core's EXIF date with the file's last write time
// behind it, in local time with the zone's offset on that date; and whether a name is taken.
#pragma once
#include "batch/calendar_time.h"
#include "batch/capture_date.h"

// The local calendar time of the file's last write time (SystemTimeToTzSpecificLocalTime, not the
// offset in force now); false when the file cannot be opened or its time read.
bool LocalWriteTime(const char* path, CalendarTime* local);
// CaptureDateOf with LocalWriteTime behind the EXIF date.
CaptureDateSource CaptureDateWin32(const char* path, CalendarTime* time);
// Whether a file or folder of that path exists (GetFileAttributesA), as the plans ask it.
bool PathExistsWin32(void* user, const char* path);
