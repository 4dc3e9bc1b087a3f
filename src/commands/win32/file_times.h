// The file-time operations over the file list's targets: set the last-write time to a local
// calendar time (converted with the zone's offset on that date), or repair it by a signed offset
// on the stored universal time. Read-only files get the attribute back on every path. Both
// return false only when the targets could not be collected (or the time cannot be converted).
#pragma once
#include <windows.h>

bool SetFileTimes(const SYSTEMTIME* localTime);
// With exifDates, each file's three EXIF dates are shifted first (metadata_commands.h), and a file
// whose dates cannot change keeps its time too.
bool RepairFileTimes(int years, int months, int days, int hours, int minutes, int seconds, bool exifDates = false);
