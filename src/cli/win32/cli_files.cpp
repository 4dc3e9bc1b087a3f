// The platform part of quillmark-cli on Windows: file identities by handle, the batch operations' rename, file times through
// SetFileTime with the read-only bit cleared for the change and put back,
// TzSpecificLocalTimeToSystemTime and back for local times, and GetACP.
#include "cli/cli_files.h"

#include <windows.h>

#include "batch/win32/file_rename.h"

namespace {

const int64_t UnixEpochInFileTime = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601

bool failed(std::string* why) {
  *why = "Windows error " + std::to_string(GetLastError());
  return false;
}

// Splits 100 ns ticks since 1970 into whole seconds and milliseconds, with the milliseconds kept
// in 0..999 for times before 1970 too.
CliFileTime fromFileTime(const FILETIME& f) {
  const int64_t ticks = static_cast<int64_t>((uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime) - UnixEpochInFileTime;
  int64_t seconds = ticks / 10000000, rest = ticks % 10000000;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest. One tick before
  // 1970 gives 0 seconds and rest -1, which becomes -1 seconds and rest 9999999, that is 999 ms.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return CliFileTime{seconds, static_cast<int>(rest / 10000)};
}

FILETIME toFileTime(const CliFileTime& t) {
  // The inverse of fromFileTime, down to the millisecond. {-1, 999} gives -10000000 + 9990000 =
  // -10000 ticks, one millisecond before 1970, and adding the epoch makes it positive for times
  // from 1601 on.
  const uint64_t ticks = static_cast<uint64_t>(t.seconds * 10000000 + t.milliseconds * 10000 + UnixEpochInFileTime);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself and not its target, so a link has its own
// identity, as with lstat on Linux.
bool cliFileIdentity(const std::string& path, CliFileIdentity* identity, std::string* why) {
  // No access asked for and backup semantics: folders and read-only files open too.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(why);
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!ok) return failed(why);
  *identity = CliFileIdentity{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

bool cliRenameWithoutReplacing(const std::string& from, const std::string& to, std::string* why) {
  // failed() runs only when the rename returned false; it fills *why and supplies the false
  // result.
  return RenameWithoutReplacing(from.c_str(), to.c_str()) || failed(why);
}

bool cliReadModificationTime(const std::string& path, CliFileTime* time, std::string* why) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return failed(why);
  *time = fromFileTime(data.ftLastWriteTime);
  return true;
}

bool cliWriteModificationTime(const std::string& path, const CliFileTime& time, std::string* why) {
  // The start of 1601 in seconds from 1970, 116444736000000000 / 10000000; FILETIME cannot express
  // anything earlier. The refusal comes before the file or its attributes are touched.
  if (time.seconds < -11644473600LL) {
    *why = "the time lies before 1601";
    return false;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // When the attributes cannot be read, nothing is changed here and the open below reports the
  // reason.
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  // A file with the read-only bit cannot be opened for GENERIC_WRITE, so the bit has to go before
  // CreateFileA.
  if (readOnly) SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // With a share mode of 0 the open fails while another handle has the file open for reading or
  // writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    const FILETIME written = toFileTime(time);
    // The two null arguments leave the creation and access times as they are.
    ok = SetFileTime(file, nullptr, nullptr, &written) != 0;
  }
  // Closing the handle and restoring the attributes may replace the last error, so it is kept here
  // and set again for failed() to report why the open or SetFileTime failed.
  const DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // The attributes go back whether or not the time was written, so a failure does not leave the
  // file writable.
  if (readOnly) SetFileAttributesA(path.c_str(), attributes);
  SetLastError(error);
  return ok || failed(why);
}

CliFileTime cliCurrentTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return fromFileTime(now);
}

bool cliLocalToUniversal(const CalendarTime& local, int64_t* seconds) {
  // The third field of SYSTEMTIME is the day of the week, which the conversions ignore, so 0 will
  // do.
  SYSTEMTIME l = {local.year, local.month, 0, local.day, local.hour, local.minute, local.second, 0}, u;
  FILETIME f;
  // A null zone means the system's current time zone, and its daylight saving rule is applied for
  // the given date.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &l, &u) || !SystemTimeToFileTime(&u, &f)) return false;
  *seconds = fromFileTime(f).seconds;
  return true;
}

bool cliUniversalToLocal(int64_t seconds, CalendarTime* local) {
  const FILETIME f = toFileTime(CliFileTime{seconds, 0});
  SYSTEMTIME u, l;
  // A time before 1601 wraps in toFileTime to a value with the top bit set, which
  // FileTimeToSystemTime refuses, so the result is false and *local stays untouched.
  if (!FileTimeToSystemTime(&f, &u) || !SystemTimeToTzSpecificLocalTime(nullptr, &u, &l)) return false;
  *local = CalendarTime{l.wYear, l.wMonth, l.wDayOfWeek, l.wDay, l.wHour, l.wMinute, l.wSecond, 0};
  return true;
}

int cliAnsiCodePage() { return static_cast<int>(GetACP()); }
