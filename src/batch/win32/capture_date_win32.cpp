// The Win32 side of the capture dates: the file's last write time through CreateFileA and
// GetFileTime, turned into local time with the offset of its own date.
#include "batch/win32/capture_date_win32.h"

#include <windows.h>

bool LocalWriteTime(const char* path, CalendarTime* local) {
  if (!path) return false;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME written;
  SYSTEMTIME universal, date;
  const bool ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToSystemTime(&written, &universal) &&
                  SystemTimeToTzSpecificLocalTime(nullptr, &universal, &date);
  CloseHandle(file);
  if (ok) {
    *local = CalendarTime{date.wYear, date.wMonth, date.wDayOfWeek, date.wDay, date.wHour, date.wMinute, date.wSecond,
                          date.wMilliseconds};
  }
  return ok;
}

namespace {
bool localWriteTime(void*, const char* path, CalendarTime* local) { return LocalWriteTime(path, local); }
}  // namespace

CaptureDateSource CaptureDateWin32(const char* path, CalendarTime* time) {
  return CaptureDateOf(path, localWriteTime, nullptr, time);
}

bool PathExistsWin32(void*, const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
