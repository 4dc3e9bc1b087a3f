// The system side of the safe write path on Windows: a lock file made new (or an empty one taken
// over), opened without sharing and deleted on close, CREATE_NEW temporary files, SetFileTime,
// FlushFileBuffers, and MoveFileEx with replace-existing and write-through. Windows build only.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/safe_write_platform.h"

struct SafeWritePlatform {
  HANDLE lock;          // the open lock file; INVALID_HANDLE_VALUE when not locked
  bool exists;          // the target existed when it was inspected
  DWORD attributes;     // its attributes then
  FILETIME created, accessed, written;  // its times then
};

namespace {

enum : DWORD { LockPollMs = 10 };

// Attributes a replacing file takes over (read-only files are refused before this).
const DWORD KeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);

// The final path of a reparse point (a symbolic link), through the function of Windows Vista and
// later looked up at run time; "" when it cannot be had.
std::string finalPathOf(const char* path) {
  FinalPathFunction finalPath = reinterpret_cast<FinalPathFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  if (!finalPath) return "";
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  char buffer[MAX_PATH * 2];
  DWORD n = finalPath(h, buffer, sizeof buffer, 0);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buffer) return "";
  std::string result(buffer, n);
  if (result.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + result.substr(8);
  if (result.compare(0, 4, "\\\\?\\") == 0) return result.substr(4);
  return result;
}

}  // namespace

SafeWritePlatform* createSafeWritePlatform() {
  SafeWritePlatform* p = static_cast<SafeWritePlatform*>(std::calloc(1, sizeof(SafeWritePlatform)));
  if (p) p->lock = INVALID_HANDLE_VALUE;
  return p;
}

void destroySafeWritePlatform(SafeWritePlatform* platform, const char* lockPath) {
  if (!platform) return;
  unlockSafeWriteTarget(platform, lockPath);
  std::free(platform);
}

char* resolveSafeWriteTarget(const char* path, int32_t*) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::string target = finalPathOf(path);
    if (!target.empty()) return _strdup(target.c_str());
  }
  return _strdup(path);
}

SafeWriteFailure lockSafeWriteTarget(SafeWritePlatform* platform, const char* lockPath, uint32_t waitMs,
                                     int32_t* systemError) {
  const DWORD start = GetTickCount();
  for (;;) {
    // No sharing: the open itself is the lock. Deleted on close, also when the process dies.
    HANDLE h = CreateFileA(lockPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      // Another holder's lock file, or one left when the system stopped: both are empty files.
      // Anything else of that name is not ours, and opening it to delete on close would cost it.
      WIN32_FILE_ATTRIBUTE_DATA found;
      if (!GetFileAttributesExA(lockPath, GetFileExInfoStandard, &found)) {
        error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) continue;  // removed by its holder meanwhile
      } else if ((found.dwFileAttributes &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ||
                 found.nFileSizeLow != 0 || found.nFileSizeHigh != 0) {
        return SafeWriteLockTaken;
      } else {
        h = CreateFileA(lockPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (error == ERROR_FILE_NOT_FOUND) continue;
      }
    }
    if (h != INVALID_HANDLE_VALUE) {
      platform->lock = h;
      return SafeWriteOk;
    }
    // Held by another operation (sharing violation), or being deleted by one that just ended
    // (access denied while the name still exists); any other error is final.
    bool held = error == ERROR_SHARING_VIOLATION ||
                (error == ERROR_ACCESS_DENIED && GetFileAttributesA(lockPath) != INVALID_FILE_ATTRIBUTES);
    if (!held) {
      *systemError = static_cast<int32_t>(error);
      return SafeWriteFailed;
    }
    if (GetTickCount() - start >= waitMs) return SafeWriteBusy;
    Sleep(LockPollMs);
  }
}

void unlockSafeWriteTarget(SafeWritePlatform* platform, const char*) {
  if (platform->lock == INVALID_HANDLE_VALUE) return;
  CloseHandle(platform->lock);
  platform->lock = INVALID_HANDLE_VALUE;
}

SafeWriteFailure inspectSafeWriteTarget(SafeWritePlatform* platform, const char* targetPath, int32_t* systemError) {
  platform->exists = false;
  DWORD attributes = GetFileAttributesA(targetPath);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return SafeWriteOk;
    *systemError = static_cast<int32_t>(error);
    return SafeWriteFailed;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SafeWriteIsFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return SafeWriteNotRegular;
  // MoveFileEx and ReplaceFile replace a read-only file: the refusal must be explicit.
  if (attributes & FILE_ATTRIBUTE_READONLY) return SafeWriteReadOnly;
  // The times first, through a handle that only reads attributes; GetFileType after them (under
  // Wine it moves the access time).
  HANDLE h = CreateFileA(targetPath, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *systemError = static_cast<int32_t>(GetLastError());
    return SafeWriteFailed;
  }
  bool timesRead = GetFileTime(h, &platform->created, &platform->accessed, &platform->written) != 0;
  DWORD error = GetLastError();
  DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) return SafeWriteNotRegular;
  if (!timesRead) {
    *systemError = static_cast<int32_t>(error);
    return SafeWriteFailed;
  }
  // Rights that forbid writing (an access list, a share) count as read-only too.
  h = CreateFileA(targetPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return SafeWriteReadOnly;
    *systemError = static_cast<int32_t>(error);
    return SafeWriteFailed;
  }
  CloseHandle(h);
  platform->attributes = attributes;
  platform->exists = true;
  return SafeWriteOk;
}

FILE* createSafeWriteTemporary(SafeWritePlatform*, const char* path, int32_t* systemError, bool* exists) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    *exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    *systemError = static_cast<int32_t>(error);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
  FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (!stream) {
    *systemError = static_cast<int32_t>(ERROR_NOT_ENOUGH_MEMORY);
    if (fd >= 0) _close(fd);
    else CloseHandle(h);
    DeleteFileA(path);
  }
  return stream;
}

bool sealSafeWriteTemporary(SafeWritePlatform*, FILE* stream, int32_t* systemError) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!FlushFileBuffers(h)) {
    *systemError = static_cast<int32_t>(GetLastError());
    return false;
  }
  return true;
}

bool replaceSafeWriteTarget(SafeWritePlatform* platform, const char* temporaryPath, const char* targetPath,
                            int32_t* systemError) {
  if (platform->exists && (platform->attributes & KeptAttributes) &&
      !SetFileAttributesA(temporaryPath, platform->attributes & KeptAttributes)) {
    *systemError = static_cast<int32_t>(GetLastError());
    return false;
  }
  // The times last, when nothing writes to the file any more.
  if (platform->exists) {
    HANDLE h = CreateFileA(temporaryPath, FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    bool timed = h != INVALID_HANDLE_VALUE && SetFileTime(h, &platform->created, &platform->accessed, &platform->written);
    DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!timed) {
      *systemError = static_cast<int32_t>(error);
      return false;
    }
  }
  if (!MoveFileExA(temporaryPath, targetPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *systemError = static_cast<int32_t>(GetLastError());
    return false;
  }
  return true;
}

int removeStaleSafeWriteTemporaries(const char* targetPath, void (*report)(const char* path)) {
  const std::string target = targetPath;
  const size_t slash = target.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1),
                    name = slash == std::string::npos ? target : target.substr(slash + 1);
  WIN32_FIND_DATAA entry;
  HANDLE listing = FindFirstFileA((target + ".~qm*.tmp").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    // Only a plain file: never a folder or a reparse point of that name.
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ||
        !isSafeWriteTemporaryName(entry.cFileName, name.c_str()))
      continue;
    const std::string path = folder + entry.cFileName;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(path.c_str())) continue;
    ++removed;
    if (report) report(path.c_str());
  } while (FindNextFileA(listing, &entry));
  FindClose(listing);
  return removed;
}

void removeSafeWriteFile(const char* path) {
  if (!path) return;
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path);
}

int32_t lastSystemError() { return static_cast<int32_t>(GetLastError()); }

uint32_t safeWriteSeed() {
  static uint32_t calls = 0;
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return GetCurrentProcessId() * 2654435761u ^ static_cast<uint32_t>(counter.LowPart) ^ (++calls << 20);
}

const char* systemErrorText(int32_t systemError) {
  static char text[512];
  text[0] = 0;
  if (systemError == 0) return text;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(systemError), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
  text[n] = 0;
  if (n == 0) std::snprintf(text, sizeof text, "system error %ld", static_cast<long>(systemError));
  return text;
}
