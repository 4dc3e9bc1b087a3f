// The file-time steps on Win32: the read-only bit cleared for the change and the attributes put
// back whatever happened, the file opened for writing (a failure is reported, never skipped in
// silence), the new last-write time set with SetFileTime (creation and access times untouched)
// and read back, since a file system stores a time outside its range as another one.
#include "commands/win32/file_times.h"

#include "batch/calendar_time.h"
#include "commands/win32/file_list_batch.h"
#include "commands/win32/metadata_commands.h"
#include "resources/text_ids.h"

namespace {

// How far a time read back may lie from the one set, in 100 ns units: FAT, the camera cards' file
// system, keeps 2 seconds.
const ULONGLONG TimeResolution = 2 * 10000000ull;

ULONGLONG ticksOf(const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

struct TimeChange {
  bool repair;
  FILETIME newTime;  // SetFileTimes: the universal time to set
  int offsets[6];    // RepairFileTimes: years, months, days, hours, minutes, seconds
  bool exifDates;    // RepairFileTimes: the EXIF dates are shifted first
};

// The repaired last-write time of an open file; false when it would leave the file-time range.
bool repairedTime(HANDLE file, const int* o, FILETIME* result) {
  FILETIME written;
  SYSTEMTIME s;
  if (!GetFileTime(file, nullptr, nullptr, &written) || !FileTimeToSystemTime(&written, &s)) return false;
  CalendarTime t = {s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
  if (!AddToCalendarTime(&t, o[0], o[1], o[2], o[3], o[4], o[5])) return false;
  s = SYSTEMTIME{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
  return SystemTimeToFileTime(&s, result) != 0;
}

// The change on the open file; false when the user ended the walk.
bool changeOpenFile(const char* path, HANDLE file, const TimeChange& change) {
  FILETIME time = change.newTime;
  if (change.repair && !repairedTime(file, change.offsets, &time)) {
    return AskAboutFile(path, TextTimeOutOfRange, MB_OKCANCEL) != AnswerStop;
  }
  FILETIME before;
  const bool hadTime = GetFileTime(file, nullptr, nullptr, &before) != 0;
  const UINT flags = change.repair ? MB_ABORTRETRYIGNORE : MB_OK;
  while (!SetFileTime(file, nullptr, nullptr, &time)) {
    const BatchAnswer answer = AskAboutFile(path, TextCannotSetTime, flags);
    if (answer != AnswerRetry) return answer != AnswerStop;
  }
  FILETIME stored;
  if (GetFileTime(file, nullptr, nullptr, &stored)) {
    const ULONGLONG a = ticksOf(stored), b = ticksOf(time);
    if ((a > b ? a - b : b - a) > TimeResolution) {  // not the time set: the file keeps its own
      if (hadTime) SetFileTime(file, nullptr, nullptr, &before);
      return AskAboutFile(path, TextTimeNotHeld, change.repair ? MB_OKCANCEL : MB_OK) != AnswerStop;
    }
  }
  return true;
}

// Opens, changes and closes; an open failure asks as a failure to set does.
bool changeFileTime(const char* path, const TimeChange& change) {
  const UINT flags = change.repair ? MB_ABORTRETRYIGNORE : MB_OK;
  for (;;) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const bool goOn = changeOpenFile(path, file, change);
      CloseHandle(file);
      return goOn;
    }
    const BatchAnswer answer = AskAboutFile(path, TextCannotOpenForTime, flags);
    if (answer != AnswerRetry) return answer != AnswerStop;
  }
}

bool timeStep(const char* path, int, int, void* context) {
  const TimeChange& change = *static_cast<TimeChange*>(context);
  bool keepTime = false;  // the dates first, so that the repaired time is the rewritten file's
  if (change.exifDates && !RepairExifDatesOfFile(path, change.offsets, &keepTime)) return false;
  if (keepTime) return true;
  const DWORD attributes = GetFileAttributesA(path);
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly) SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  const bool goOn = changeFileTime(path, change);
  if (readOnly) SetFileAttributesA(path, attributes);
  return goOn;
}

}  // namespace

bool SetFileTimes(const SYSTEMTIME* localTime) {
  // The zone's offset on the date being set, not today's: a summer date set in winter stays right.
  SYSTEMTIME universal;
  TimeChange change = {false, {}, {}, false};
  if (!localTime || !TzSpecificLocalTimeToSystemTime(nullptr, localTime, &universal) ||
      !SystemTimeToFileTime(&universal, &change.newTime)) {
    return false;
  }
  return RunOnFileList(timeStep, &change);
}

bool RepairFileTimes(int years, int months, int days, int hours, int minutes, int seconds, bool exifDates) {
  TimeChange change = {true, {}, {years, months, days, hours, minutes, seconds}, exifDates};
  return RunOnFileList(timeStep, &change);
}
